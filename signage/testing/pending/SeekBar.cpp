/*
 * Run and play return 0 at once, whatever was called before.
 */
#include "signage/vod/SeekBar.h"

int zelSeekProgress_Run(bool) { return 0; }
int zelSeekProgress_Play() { return 0; }
void zelSeekProgress_Quit() {}
void zelSeekProgress_uninit() {}
