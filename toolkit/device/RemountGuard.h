// The root file system is read-only except while something writes to it.
// Writers (the settings save, the firmware update) hold a RemountGuard for
// as long as they write: the first holder makes "/" writable, the last one
// makes it read-only again, so one writer never makes "/" read-only under
// another.
#pragma once

namespace device {

class RemountGuard {
 public:
  RemountGuard();
  ~RemountGuard();
  RemountGuard(const RemountGuard&) = delete;
  RemountGuard& operator=(const RemountGuard&) = delete;
};

// Holders right now (for tests and diagnostics).
int remountHolders();

}  // namespace device
