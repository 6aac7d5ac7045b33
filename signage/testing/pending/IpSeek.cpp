/*
 * Every query and command answers 0 at once, the wait included, and a seek does nothing.
 */
#include "player/core/SeekCalls.h"

int tvHostAqp_supportSeek() { return 0; }
int tvHostApp_getTotalTime() { return 0; }
int tvHostApp_getCurTime() { return 0; }
int tvHostApp_SeekPause_Command() { return 0; }
int tvHostApp_SeekPause_WaitOK() { return 0; }
void tvHostApp_SeekTo(int) {}
