/*
 * Ties the remote's opening and closing to the object's lifetime and publishes the newest
 * instance.
 */
#include "toolkit/input/RemoterAcceptor.h"

#include <cstdio>

#include "toolkit/input/RemoteControl.h"

RemoterAcceptor* RemoterAcceptor::m_RemoterAcceptor = nullptr;

RemoterAcceptor::RemoterAcceptor() {
  m_RemoterAcceptor = this;
  Open();
}

RemoterAcceptor::~RemoterAcceptor() {
  if (m_nHandle != 0) Close();
  // Leaves the pointer alone when a newer acceptor, built before this one died, has taken it.
  if (m_RemoterAcceptor == this) m_RemoterAcceptor = nullptr;
}

void RemoterAcceptor::Open() {
  puts("RemoterAcceptor::Open");
  if (m_nHandle != -1) return;
  m_nHandle = ir_open(nullptr);
}

void RemoterAcceptor::Close() {
  puts("RemoterAcceptor::Close");
  ir_close();
  m_nHandle = -1;
}
