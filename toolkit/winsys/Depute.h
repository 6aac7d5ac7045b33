// What a pane hands its messages to: an application's message port
// (RemoteDepute) or, for the desktop, the application shell.
#pragma once
#include "toolkit/core/Event.h"

class Depute {
 public:
  Depute() = default;
  virtual ~Depute() = default;
  Depute(const Depute&) = delete;
  Depute& operator=(const Depute&) = delete;

  virtual void Deliver(const Event&) {}
  // Drops queued messages that match the event (see RemoteDepute).
  virtual void RemoveMessage(const Event&) {}
};
