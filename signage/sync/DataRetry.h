// Data connections that could not be opened: the server answered 425 (its
// own ports used up, say: a server that opens a new local port for every
// active-mode connection runs out within a minute of a fast sync of small
// files) or the box could not connect to the passive-mode port. Such a
// transfer is tried again on the same session after a pause that grows
// from 1 s, doubling up to 64 s (about two minutes in all), before it fails.
#pragma once
#include <functional>
#include <string>

class _ftpClient;

// Whether the last failure of `c` was a data connection that could not be
// opened, with the control connection still in step (the failure was the
// last command's whole reply).
bool dataConnectionFailed(const _ftpClient& c);

// One per transfer (a listing or a download), so each starts from the
// short pause.
class DataConnectionRetry {
 public:
  // Sleeps up to the given number of half seconds; false when a break
  // ended the wait.
  using Wait = std::function<bool(int halfSeconds)>;

  // The sync's own wait by default (ended by the break flag).
  DataConnectionRetry();
  explicit DataConnectionRetry(Wait wait);

  // After a failed transfer step on `c` (`what` names it): true when the
  // failure was such a connection and the pause before the next try has
  // been waited; false when it was another failure, the pauses are spent
  // or a break came.
  bool pauseBeforeRetry(const _ftpClient& c, const std::string& what);

 private:
  Wait m_wait;
  int m_pauses = 0;
};
