// The command lines of the player main, one per kind of job. Each is built as
// an argument vector: a blank, "-h" or any option word inside a file name or
// URL stays one word of data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "player/core/HTTPChannelList.h"

using PlayerArgs = std::vector<std::string>;

// The words shown in diagnostics: the value after "-password" as "***".
std::string playerArgsText(const PlayerArgs& args);

// A URL job's words up to its login and window, or false when the kind has
// no command (5 to 9, others) or the URL cannot be parsed.
bool buildUrlArgs(int kind, const char* url, PlayerArgs& out);
PlayerArgs buildFileArgs(int displayMode, const char* filename, int x, int y, int w, int h);
PlayerArgs buildHttpListArgs(int displayMode, int index, int x, int y, int w, int h);

// Build, print and run the player main; the result of the player main, or 0
// when nothing ran.
int zelMPLAY_mono_open(int displayMode, const char* filename, int x, int y, int w, int h, int64_t startPos,
                       int playLog);
int zelMPLAY_mono_open_http_list(int displayMode, HTTPChannelList* list, int index, int x, int y, int w, int h);
// sendLogin false: no "-id", "-password" or "-mac" (a link the box does not
// trust).
int zelMPLAY_mono_open_url(int displayMode, int kind, const char* url, int x, int y, int w, int h,
                           bool sendLogin = true);
