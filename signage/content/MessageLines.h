// The lines of a live channel's message file: 8-bit text, or UTF-8 decoded
// into 16-bit characters, split at carriage returns and line feeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class _ObList;

// A line ends at a CR or LF that does not follow a line break; a break right
// after one belongs to the next line. A leading break gives an empty first
// line.
std::vector<std::string> splitMessageLines8(const char* data, int count);

// One 16-bit character per sequence: 1 to 3 bytes decode; a longer sequence
// and a stray continuation byte give 0; a sequence cut off by the end ends
// the text.
std::u16string decodeMessageUtf8(const char* data, int count);

// As the 8-bit split, without empty lines.
std::vector<std::u16string> splitMessageLines16(const std::u16string& text);

// The lines as a new list of line records (8-bit: terminated, length -1;
// 16-bit: little-endian characters, length in bytes).
_ObList* buildMessageLines(const char* data, int count, bool utf8);
