// Seeking in a running video-on-demand stream, for the applications' seek
// bar and keys.
#pragma once

// Nonzero while a seekable QJTCP video-on-demand stream plays.
int tvHostAqp_supportSeek();
// Total length of the running stream in seconds.
int tvHostApp_getTotalTime();
// Playback position in whole seconds.
int tvHostApp_getCurTime();
// 1 when the seek-pause command was posted, else 0.
int tvHostApp_SeekPause_Command();
// 1 when the stream paused for the seek, 0 when its end came first.
int tvHostApp_SeekPause_WaitOK();
// Seeks a stream paused for a seek and plays on.
void tvHostApp_SeekTo(int seconds);
