// Stand-ins for the player's playback code that the media layer calls, until
// the player's playback issues provide it: nothing plays yet, so there is
// nothing to release or stop.
#include "player/MediaLayerCalls.h"

void ip_prerollRelease() {}
void media_playAfterPreRoll() {}
void media_killStartupThread() {}
int menuApp_stopAllVideo(int) { return 0; }
