// The flat message-port functions.
#include "toolkit/core/Message.h"
#include "toolkit/winsys/Pane.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/winsys/View.h"
#include "toolkit/winsys/WinSys.h"

namespace {

RemoteDepute* port(zelHPORT h) { return reinterpret_cast<RemoteDepute*>(h); }

void fill(tagMessage* out, Event& e) {
  out->view = reinterpret_cast<zelHVIEW>(e.pane());
  out->id = e.msg();
  out->p1 = e[0];
  out->p2 = e[1];
  out->p3 = e[2];
  out->p4 = e[3];
  // Held across both the check and the read, so the pane cannot be destroyed between them. A view
  // that died while its message waited gives a user value of 0.
  WinSysLock lock;
  out->user = Pane::IsPane(e.pane()) ? e.pane()->userValue() : 0;
}

Event toEvent(const tagMessage* msg) {
  Event e(msg->id, msg->p1, msg->p2, msg->p3, msg->p4);
  // The handle is not checked, because RemoveMessage only compares it. A view of 0 matches
  // ordinary messages of any pane, while a timer message must match exactly.
  e.pane() = reinterpret_cast<Pane*>(msg->view);
  return e;
}

}  // namespace

zelHPORT zelMsgPort_Create(intptr_t, intptr_t, intptr_t, intptr_t) {
  return reinterpret_cast<zelHPORT>(new RemoteDepute);
}

void zelMsgPort_Destroy(zelHPORT h) { delete port(h); }

void zelMsgPort_Get(zelHPORT h, tagMessage* msg) {
  Event e;
  // Waits without the window-system lock, so that other threads can go on delivering meanwhile.
  port(h)->GetMessage(e);
  fill(msg, e);
}

int zelMsgPort_Peek(zelHPORT h, tagMessage* msg, int remove) {
  Event e;
  if (!port(h)->PeekMessage(e, remove)) return 0;
  fill(msg, e);
  return 1;
}

void zelMsgPort_Send(const tagMessage* msg) {
  Event e(msg->id, msg->p1, msg->p2, msg->p3, msg->p4);
  // View 0 means every pane. This comes before the lock because BroadCast takes it afresh for each
  // pane, letting other threads in between.
  if (msg->view == 0) {
    Pane::BroadCast(e);
    return;
  }
  WinSysLock lock;
  auto* pane = reinterpret_cast<Pane*>(msg->view);
  if (Pane::IsPane(pane)) pane->Deliver(e);
}

int zelMsgPort_SendMerged(const tagMessage* msg, int keep, tagMessage* replaced) {
  if (msg->view == 0) return 0;
  Event e(msg->id, msg->p1, msg->p2, msg->p3, msg->p4);
  WinSysLock lock;
  auto* pane = reinterpret_cast<Pane*>(msg->view);
  if (!Pane::IsPane(pane)) return 0;
  // A view hands its ordinary messages to its port as they are; a widget
  // acts on them at once.
  auto* port = dynamic_cast<View*>(pane) ? dynamic_cast<RemoteDepute*>(pane->depute()) : nullptr;
  if (!port) {
    pane->Deliver(e);
    return 1;
  }
  e.pane() = pane;
  Event old;
  // A negative keep counts as 0, which turns merging off: the message is then appended. `old` is
  // filled only when one was merged.
  const RemoteDepute::Merge done = port->AddMerged(e, keep < 0 ? 0 : keep, &old);
  if (done == RemoteDepute::kMerged && replaced) {
    // The user value is left out: fill() would take the lock held here.
    *replaced = tagMessage{msg->view, old.msg(), old[0], old[1], old[2], old[3], 0};
  }
  return done;
}

void zelMsgPort_Remove(zelHPORT h, const tagMessage* msg) {
  WinSysLock lock;
  port(h)->RemoveMessage(toEvent(msg));
}
