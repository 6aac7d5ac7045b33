/*
 * Supplies the pause lengths and the retry window of the sync, each a fixed default unless a test
 * has forced another value. A negative override means none, so 0 can be forced and -1 brings the
 * default back.
 */
#include "signage/sync/SyncPauses.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<int> g_pausesForTest{-1};
constexpr uint64_t kRetryWindowMs = 180 * 1000;
std::atomic<int64_t> g_retryWindowForTest{-1};
// Counted in half seconds: 60 is 30 s, and the 2 of the data pause is 1 s.
constexpr int kSessionPauseHalfSeconds = 60;
std::atomic<int> g_sessionPauseForTest{-1};
constexpr int kDataPauseHalfSeconds = 2;
std::atomic<int> g_dataPauseForTest{-1};
}  // namespace

bool syncPausesEnabled() {
  int forced = g_pausesForTest.load();
  if (forced >= 0) return forced != 0;
  // Asked only when no test value is forced. Just the exact text "0" turns pauses off; an unset or
  // empty variable leaves them on.
  const char* env = getenv("QJNBOX_FTP_PAUSES");
  return !(env && strcmp(env, "0") == 0);
}

void setSyncPausesForTest(int enabled) { g_pausesForTest = enabled; }

uint64_t syncRetryWindowMs() {
  const int64_t forced = g_retryWindowForTest.load();
  return forced >= 0 ? static_cast<uint64_t>(forced) : kRetryWindowMs;
}

void setSyncRetryWindowForTest(int64_t ms) { g_retryWindowForTest = ms; }

int syncSessionPauseHalfSeconds() {
  const int forced = g_sessionPauseForTest.load();
  return forced >= 0 ? forced : kSessionPauseHalfSeconds;
}

void setSyncSessionPauseForTest(int halfSeconds) { g_sessionPauseForTest = halfSeconds; }

int syncDataPauseHalfSeconds() {
  const int forced = g_dataPauseForTest.load();
  return forced >= 0 ? forced : kDataPauseHalfSeconds;
}

void setSyncDataPauseForTest(int halfSeconds) { g_dataPauseForTest = halfSeconds; }
