// Functions the media layer (display and providers) calls in the player's
// playback code: IP playback, local playback and the command loop's stop.
// Until those parts of the player exist, the executable links inert
// stand-ins (app/standin/) and the unit tests recording doubles
// (player/tests/support/).
#pragma once

// The pre-roll has ended: IP playback may feed at full pace.
void ip_prerollRelease();
// The pre-roll has ended: local playback starts its presentation and ends its
// start-up thread.
void media_playAfterPreRoll();
void media_killStartupThread();
// Stops IP or local playback; 0 at once when `which` is nonzero.
int menuApp_stopAllVideo(int which);
