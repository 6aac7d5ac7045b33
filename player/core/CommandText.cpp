#include "player/core/CommandText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

const char* skipBlanks(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// Copies the characters up to one of `stops` (or the end), keeping at most
// size - 1 of them; the rest of an over-long value is passed over, so it is
// never read as the next option. Returns where the value ended.
const char* copyValue(const char* p, char* out, size_t size, const char* stops) {
  size_t n = 0;
  for (; *p && !strchr(stops, *p); ++p)
    if (n + 1 < size) out[n++] = *p;
  out[n] = '\0';
  return p;
}

// The option word exactly, not a longer word that starts with it.
bool isOption(const char* p, const char* name) {
  const size_t len = strlen(name);
  return strncmp(p, name, len) == 0 && (p[len] == ' ' || p[len] == '\0');
}

// An option's value: the next word, unless that word is itself an option.
const char* optionValue(const char* p, size_t nameLength, char* out, size_t size, const char* stops) {
  p = skipBlanks(p + nameLength);
  if (*p == '-') {
    out[0] = '\0';
    return p;
  }
  return copyValue(p, out, size, stops);
}

}  // namespace

int zelMPLAY_split_command_text(char* text, std::vector<char*>& words) {
  words.clear();
  if (!text) return 0;
  char* p = text;
  while (*p) {
    while (*p == ' ') ++p;
    words.push_back(p);
    while (*p && *p != ' ') ++p;
    if (*p == ' ') *p++ = '\0';
  }
  return static_cast<int>(words.size());
}

void zelMPLAY_parse_url_command(const char* text, char* url, char* port, char* filename) {
  if (!url || !port || !filename) return;
  url[0] = port[0] = filename[0] = '\0';
  if (!text) return;
  const char* p = skipBlanks(text);
  if (*p && *p != '-') {
    p = copyValue(p, url, kCommandUrlSize, " ");
    printf("got -http_url %s\n", url);
  }
  for (;;) {
    p = skipBlanks(p);
    if (isOption(p, "-port")) {
      p = optionValue(p, strlen("-port"), port, kCommandPortSize, " ");
      printf("got  -port %s\n", port);
    } else if (isOption(p, "-filename")) {
      p = optionValue(p, strlen("-filename"), filename, kCommandFilenameSize, " \"");
      if (*p == '"') ++p;
      printf("got  -filename %s\n", filename);
    } else {
      return;
    }
  }
}

int zelMPLAY_parse_option_number(const char* text, const char* option, int optionLength, char* digits) {
  if (!digits) return 0;
  digits[0] = '\0';
  if (!text || !option || optionLength <= 0) return 0;
  const size_t len = std::min(static_cast<size_t>(optionLength), strlen(option));
  if (text[0] != '-' || strncmp(text, option, len) != 0) return 0;
  const char* p = skipBlanks(text + len);
  size_t n = 0;
  while (n + 1 < kCommandDigitsSize && isdigit(static_cast<unsigned char>(p[n]))) {
    digits[n] = p[n];
    ++n;
  }
  digits[n] = '\0';
  printf("got %s is %s\n", option, digits);
  return 1;
}

int zelMPLAY_parse_word_and_option(const char* text, const char* option, char* word, char* digits) {
  if (!word || !digits) return 0;
  word[0] = digits[0] = '\0';
  if (!text || !option) return 0;
  const char* p = skipBlanks(text);
  if (*p && *p != '-') {
    p = copyValue(p, word, kCommandWordSize, " ");
    printf("got is %s\n", word);
  }
  return zelMPLAY_parse_option_number(skipBlanks(p), option, static_cast<int>(strlen(option)), digits);
}
