#include "toolkit/device/RemountGuard.h"

#include <mutex>

#include "platform/CommandRunner.h"

namespace device {
namespace {

// The count and the commands change under one lock, so a holder that arrives
// while the last one leaves waits for "ro" and then runs "rw" again.
struct Remounts {
  std::mutex lock;
  int holders = 0;
};

Remounts& remounts() {
  static Remounts* shared = new Remounts;  // outlives every thread that writes
  return *shared;
}

}  // namespace

RemountGuard::RemountGuard() {
  Remounts& r = remounts();
  std::lock_guard<std::mutex> hold(r.lock);
  if (r.holders++ == 0) platform::runCommand("mount -o remount,rw /");
}

RemountGuard::~RemountGuard() {
  Remounts& r = remounts();
  std::lock_guard<std::mutex> hold(r.lock);
  if (--r.holders == 0) platform::runCommand("mount -o remount,ro /");
}

int remountHolders() {
  Remounts& r = remounts();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.holders;
}

}  // namespace device
