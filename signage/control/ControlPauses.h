// The control client's pause of 5 s: before it calls a server again after
// a failed connect or a close (the pause doubling from there while the
// server keeps closing at once), and the rest window of a settings text
// (`kSaveRestWaitMs`). A test's box may shorten it with
// QJNBOX_CONTROL_PAUSE_MS, a number of milliseconds from 1 to 5000; the box
// itself always waits the 5 s.
#pragma once

namespace control {

int controlPauseMs();

}  // namespace control
