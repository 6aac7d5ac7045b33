// The seek bar of a seekable video-on-demand stream.
#pragma once

int zelSeekProgress_Run(bool forward);
int zelSeekProgress_Play();
void zelSeekProgress_Quit();
void zelSeekProgress_uninit();
