// Transfers that failed for now, with the session still in step: a data
// connection that could not be opened (the server answered 425, its own
// ports used up, say: a server that opens a new local port for every
// active-mode connection runs out within a minute of a fast sync of small
// files; or the box could not connect to the passive-mode port), or a
// transfer the server broke off or could not serve at the moment (426 and
// the other transient replies of RFC 959). Such a transfer is tried again on
// the same session after a pause that grows from 1 s, doubling up to 64 s
// (about two minutes in all), before it fails; a download resumes where it
// was cut, and one that got further starts again from the short pause. A
// server that keeps cutting a transfer a little further each time is not
// followed for ever: three minutes after its first failure the transfer
// fails (the next attempt resumes it).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class _ftpClient;

// Whether the last failure of `c` was a data connection that could not be
// opened, with the control connection still in step (the failure was the
// last command's whole reply).
bool dataConnectionFailed(const _ftpClient& c);

// Whether the last failure of `c` was a transient reply of the server
// (4yz: the transfer broken off, the file busy, a local error, no room)
// other than 421, which ends the session, and the 425 above.
bool transferFailedForNow(const _ftpClient& c);

// One per transfer (a listing or a download), so each starts from the
// short pause.
class DataConnectionRetry {
 public:
  // Sleeps up to the given number of half seconds; false when a break
  // ended the wait.
  using Wait = std::function<bool(int halfSeconds)>;
  // Milliseconds of a monotonic clock.
  using Clock = std::function<uint64_t()>;

  // The sync's own wait, the box's monotonic clock and the sync's window
  // by default (the wait ended by the break flag).
  DataConnectionRetry();
  explicit DataConnectionRetry(Wait wait);
  DataConnectionRetry(Wait wait, Clock clock, uint64_t windowMs);

  // After a failed transfer step on `c` (`what` names it): true when the
  // failure was one of those above and the pause before the next try has
  // been waited; false when it was another failure, the pauses are spent
  // or a break came.
  bool pauseBeforeRetry(const _ftpClient& c, const std::string& what);
  // The same after a transfer the server ended as done (226) short of the
  // file's size: a cut, whatever the reply says.
  bool pauseAfterShortTransfer(const _ftpClient& c, const std::string& what);

  // The transfer got further than before: a server that keeps cutting a
  // download short, but not at once, is followed to its end from the
  // short pause.
  void progressed() { m_pauses = 0; }

 private:
  bool pause(const _ftpClient& c, const std::string& what, bool notOpened);

  Wait m_wait;
  Clock m_clock;
  uint64_t m_windowMs;
  int m_pauses = 0;
  bool m_failed = false;
  uint64_t m_firstFailureMs = 0;
};
