// The remote-control device. Opening selects the remote's protocol and makes
// a new event buffer; the handle stays -1 (the protocol device is closed
// again at once), so every Open opens again.
#pragma once
#include <cstdint>

#include "toolkit/winsys/WinSys.h"

class RemoterAcceptor : public RemoterDevice {
 public:
  RemoterAcceptor();
  ~RemoterAcceptor() override;
  RemoterAcceptor(const RemoterAcceptor&) = delete;
  RemoterAcceptor& operator=(const RemoterAcceptor&) = delete;

  void Open() override;
  void Close() override;
  int32_t get_handle() const { return m_nHandle; }

  static RemoterAcceptor* m_RemoterAcceptor;

 private:
  int32_t m_nHandle = -1;
};
