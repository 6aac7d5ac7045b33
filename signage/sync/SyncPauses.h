// The media sync's pauses (2 s before every data connection, 3 ms after
// every received chunk, 300 us after every control-connection read) spread
// its load on the box. They are on unless the environment sets
// QJNBOX_FTP_PAUSES=0 or a test switches them off.
#pragma once
#include <cstdint>

bool syncPausesEnabled();
void setSyncPausesForTest(int enabled);  // 1 on, 0 off, -1 the environment

// How long after a transfer's first failure it is still tried again:
// three minutes, or what a test set (ms; a negative value restores the
// three minutes).
uint64_t syncRetryWindowMs();
void setSyncRetryWindowForTest(int64_t ms);

// The pause before a new session (after a failed attempt, or a data
// connection gone silent), in half seconds: 30 s, or what a test set (a
// negative value restores the 30 s).
int syncSessionPauseHalfSeconds();
void setSyncSessionPauseForTest(int halfSeconds);

// The first pause before a transfer that failed for now is tried again, in
// half seconds (each next one doubles it): 1 s, or what a test set (a
// negative value restores the 1 s).
int syncDataPauseHalfSeconds();
void setSyncDataPauseForTest(int halfSeconds);
