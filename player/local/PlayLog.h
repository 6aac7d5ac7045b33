// The play log: one text file per day under "/media/disk/log", one line per
// playback event.
#pragma once

// Status indexes: 0 "Fail.", 1 started, 2 ended, 3 stopped, 4 a growing
// recording restarted.
int tvHostApp_log_playlist_file(const char* text, int status);
// 1 when the log folder exists or could be made (decided once).
int tvHostApp_media_fLogPathExist();
// Forgets the decisions and the open log (tests).
void tvHostApp_resetPlayLogForTest();
