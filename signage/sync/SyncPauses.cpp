#include "signage/sync/SyncPauses.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<int> g_pausesForTest{-1};
}  // namespace

bool syncPausesEnabled() {
  int forced = g_pausesForTest.load();
  if (forced >= 0) return forced != 0;
  const char* env = getenv("QJNBOX_FTP_PAUSES");
  return !(env && strcmp(env, "0") == 0);
}

void setSyncPausesForTest(int enabled) { g_pausesForTest = enabled; }
