// The built-in player main and its command loop.
#pragma once
#include <cstdint>

#include "player/core/HTTPChannelList.h"

// Runs one job to its end on the player thread: 1 when its playback
// started, 0 when it played nothing (a stream that could not be opened or
// held no programme, a file that is no clip).
int tvHostApp_qjnbox(int argc, char** argv, int64_t startPos, int playLog, HTTPChannelList* list);
// Reads the options into the player state (steps of the player main before
// the command loop); false when "-h" asked for the usage text.
bool tvHostApp_readOptions(int argc, char** argv);
// False when the playback could not start (the loop never ran).
bool tvHostApp_commandLoop(int playLog, int64_t startPos);

int tvHostApp_get_errorno();
void tvHostApp_set_errorno(int value);
void tvHostApp_set_buffering_osd(int value);
// 1 when the path names an existing file that is not a directory.
int tvHostApp_fileExists(const char* path);
int64_t tvHostApp_fileSize(const char* path);

// Channels of IP playback: 8 no IP playback, 10 a stream without channels.
int menuApp_channelChange(int channel);
int menuApp_channelUp();
int menuApp_channelDown();
