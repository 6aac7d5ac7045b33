// The media sync application "signage_sync_media_files": mirrors the FTP
// server's media folders into `local_path` at its start, every `interval`
// hours and whenever the control server asks (SYNC_START_NOTIFY), and tells
// the signage player (SYNC_DONE_NOTIFY) when a run has queued its updates.
#pragma once

// The application's entry (started when setting `auto_sync` is "1").
void signage_sync_media_files();

// One sync thread's work: runs until it has no interval or a break comes.
// Exposed so tests can drive a run without the window system.
int syncThreadBody(void* arg);

// One run of up to four attempts; 1 when its updates were published.
int runSyncOnce();
