// The resume record: the EPG time, the creation time, the file being played
// and the position reached, in the first readable flash partition from
// "/dev/mtd6", else in "/media/disk/log/resume.log".
#pragma once
#include <cstdint>

// Loads the record and chooses where it lives; the position, 0 when none.
// `filename` must hold 1025 bytes.
int64_t tvHostApp_media_get_log(int* epgTime, int* createTime, char* filename);
void tvHostApp_media_log_create(int epgTime, int createTime);
// Refuses (-1) a file name longer than 1024 characters.
int tvHostApp_media_log_filename(const char* filename, int64_t position);
int tvHostApp_media_log_position(int64_t position);
// 0 off, 1 flash, 2 file.
int tvHostApp_media_log_mode();
void tvHostApp_resetResumeRecordForTest();
