// The PID search of transport-stream files: service information, a
// recording's "info.pvr", or a guess from the PES kinds.
#pragma once

// The audio name of an ".aac" file from its first bytes: "AACADIF",
// "AACLATM" or "AACADTS".
const char* media_aacAudioName(const char* file);
// The format of an AAC stream's first 4 bytes: 1 ADIF, 2 LATM, 0 other.
int phStbAacDetect_Format(const unsigned char* head, int size);
