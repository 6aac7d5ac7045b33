/*
 * Decides whether a failed FTP transfer deserves another try on the same session and, if it does,
 * waits before that try. The two entry points sort the failure by the client's last reply and
 * error codes and share one private pause. That pause keeps two limits: a count of pauses, which
 * progress sets back to zero, and a time window counted from the first failure, which progress
 * does not move.
 */
#include "signage/sync/DataRetry.h"

#include <cstdio>
#include <utility>

#include "platform/Clock.h"
#include "signage/sync/FtpClient.h"
#include "signage/sync/SyncPauses.h"
#include "signage/sync/SyncState.h"

namespace {

// 1, 2, 4, ... 64 s from the first pause of 1 s (syncDataPauseHalfSeconds):
// 127 s in all, more than the minute a server's used ports take to come free.
constexpr int kMaxPauses = 7;
// The client's error for a passive-mode connection that failed.
constexpr long kConnectFailed = 6001;

}  // namespace

bool dataConnectionFailed(const _ftpClient& c) {
  if (c.lastReplyCode() == 425) return true;
  // PASV was answered (227) and its port could not be reached.
  return c.lastReplyCode() == 227 && c.lastErrorCode() == kConnectFailed;
}

bool transferFailedForNow(const _ftpClient& c) {
  const long code = c.lastReplyCode();
  return code >= 400 && code < 500 && code != 421 && code != 425;
}

DataConnectionRetry::DataConnectionRetry() : DataConnectionRetry(syncWait) {}

DataConnectionRetry::DataConnectionRetry(Wait wait)
    : DataConnectionRetry(std::move(wait), platform::monotonicMs, syncRetryWindowMs()) {}

DataConnectionRetry::DataConnectionRetry(Wait wait, Clock clock, uint64_t windowMs)
    : m_wait(std::move(wait)), m_clock(std::move(clock)), m_windowMs(windowMs) {}

bool DataConnectionRetry::pauseBeforeRetry(const _ftpClient& c, const std::string& what) {
  const bool notOpened = dataConnectionFailed(c);
  if (!notOpened && !transferFailedForNow(c)) return false;
  return pause(c, what, notOpened);
}

bool DataConnectionRetry::pauseAfterShortTransfer(const _ftpClient& c, const std::string& what) {
  return pause(c, what, false);
}

bool DataConnectionRetry::pause(const _ftpClient& c, const std::string& what, bool notOpened) {
  const uint64_t now = m_clock();
  if (!m_failed) {
    m_failed = true;
    m_firstFailureMs = now;
  }
  // At the first failure the difference is 0. The window is checked before the wait, so a pause
  // begun just inside it may end after it.
  if (now - m_firstFailureMs >= m_windowMs) {
    printf("transfer of %s still failing %llu s after its first failure: giving up\n", what.c_str(),
           static_cast<unsigned long long>((now - m_firstFailureMs) / 1000));
    fflush(stdout);
    return false;
  }
  // This check comes before the shift below and keeps its exponent at 6 or less. After seven
  // pauses the eighth try has failed, hence the + 1 in the message.
  if (m_pauses >= kMaxPauses) {
    printf(notOpened ? "data connection for %s not opened after %d tries: giving up\n"
                     : "transfer of %s failed %d times running: giving up\n",
           what.c_str(), m_pauses + 1);
    fflush(stdout);
    return false;
  }
  // With a base of 2 half seconds, the first pause is 2 << 0 = 2 (1 s) and the seventh 2 << 6 =
  // 128 (64 s).
  const int halfSeconds = syncDataPauseHalfSeconds() << m_pauses;
  ++m_pauses;
  if (notOpened)
    printf("data connection for %s not opened (%s): try %d in %d s\n", what.c_str(),
           c.lastReplyCode() == 425 ? "425" : "cannot connect", m_pauses + 1, halfSeconds / 2);
  else
    printf("transfer of %s failed for now (%ld): try %d in %d s\n", what.c_str(), c.lastReplyCode(),
           m_pauses + 1, halfSeconds / 2);
  fflush(stdout);
  return m_wait(halfSeconds);
}
