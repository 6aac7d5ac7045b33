// Small services of the player main that the media layer uses.
#pragma once

// The volume bar, 0..25 (the mixer volume is the bar times 4).
extern int g_nCurrentBar;

// Milliseconds from the first time to the second (seconds, microseconds).
int getTimeDiff(long firstSeconds, long firstMicros, long secondSeconds, long secondMicros);
// Names the calling thread "#" + name, at most 14 characters in all.
void tvHostApp_threadRename(const char* name);
