// Command texts given as one line: the in-place word splitter and the readers
// of a URL with its "-port" and "-filename" options and of a word followed by
// a numeric option. Out buffers are fixed: each reader fills at most the
// sizes below and always ends them with a NUL.
#pragma once
#include <cstddef>
#include <vector>

constexpr size_t kCommandUrlSize = 128;       // 127 characters
constexpr size_t kCommandPortSize = 6;        // 5 characters
constexpr size_t kCommandFilenameSize = 255;  // 254 characters
constexpr size_t kCommandWordSize = 128;      // 127 characters
constexpr size_t kCommandDigitsSize = 6;      // 5 digits

// Splits `text` in place at blanks into `words` (cleared first); the number
// of words, 0 for a null text. A line ending in two or more blanks yields a
// final empty word, one trailing blank none.
int zelMPLAY_split_command_text(char* text, std::vector<char*>& words);

// Reads "<url> -port <p> -filename <name>" (options in any order, each
// optional); stops at any other option. Out buffers of the sizes above.
void zelMPLAY_parse_url_command(const char* text, char* url, char* port, char* filename);

// When `text` starts with "-" and with the first `optionLength` characters
// of `option`: skips blanks and copies up to 5 leading digits into `digits`;
// 1 then, else 0 with `digits` empty.
int zelMPLAY_parse_option_number(const char* text, const char* option, int optionLength, char* digits);

// Copies a leading word that is not an option into `word`, then reads
// `option` from the rest as zelMPLAY_parse_option_number does.
int zelMPLAY_parse_word_and_option(const char* text, const char* option, char* word, char* digits);
