#include "webbase/markup/TagNames.h"

#include <cstdint>
#include <cstring>

namespace {

struct TagRow {
  char name[12];
  int32_t id;
};

// Grouped by first letter, letters in alphabetical order; the last row is
// empty.
const TagRow kTagRows[84] = {
    {"A", 16}, {"ADDRESS", 68}, {"APPLET", 23}, {"AREA", 78},
    {"B", 29}, {"BASE", 7}, {"BASEFONT", 85}, {"BDO", 43}, {"BGSOUND", 26}, {"BIG", 30},
    {"BLOCKQUOTE", 65}, {"BODY", 2}, {"BR", 19},
    {"CAPTION", 69}, {"CENTER", 64}, {"CITE", 91}, {"CODE", 87},
    {"DD", 59}, {"DEL", 31}, {"DFN", 86}, {"DIR", 55}, {"DIV", 63}, {"DL", 54}, {"DT", 58},
    {"EM", 41}, {"EMBED", 22},
    {"FONT", 18}, {"FORM", 73}, {"FRAME", 81}, {"FRAMESET", 80},
    {"H1", 46}, {"H2", 47}, {"H3", 48}, {"H4", 49}, {"H5", 50}, {"H6", 51}, {"HEAD", 4}, {"HR", 66},
    {"I", 28}, {"IFRAME", 21}, {"IMG", 17}, {"INPUT", 74}, {"INS", 32}, {"ISINDEX", 6},
    {"KBD", 89},
    {"LI", 57}, {"LINK", 12},
    {"MAP", 20}, {"MENU", 56}, {"META", 11}, {"MARQUEE", 24},
    {"NOBR", 33}, {"NOEMBED", 84}, {"NOFRAMES", 83}, {"NOSCRIPT", 82},
    {"OBJECT", 25}, {"OL", 53}, {"OPTION", 77},
    {"P", 61}, {"PARAM", 79}, {"PRE", 62},
    {"S", 36}, {"SAMP", 88}, {"SCRIPT", 15}, {"SELECT", 75}, {"SMALL", 34}, {"STRIKE", 35},
    {"STRONG", 42}, {"STYLE", 10}, {"SPAN", 44}, {"SUB", 37}, {"SUP", 38},
    {"TABLE", 67}, {"TD", 72}, {"TEXTAREA", 76}, {"TH", 71}, {"TITLE", 5}, {"TR", 70}, {"TT", 40},
    {"U", 39}, {"UL", 52},
    {"VAR", 90}, {"VIDEO", 27},
    {"", 0},
};

constexpr int kRowsPerLetter[26] = {4, 9, 4, 7, 2, 4, 0, 8, 6, 0, 1, 2, 4,
                                4, 3, 3, 0, 0, 11, 7, 2, 2, 0, 0, 0, 0};

constexpr int kRowsInUse = 83;

struct LetterStarts {
  int at[26];
};

constexpr LetterStarts runningSums() {
  LetterStarts s{};
  for (int l = 1; l < 26; ++l) s.at[l] = s.at[l - 1] + kRowsPerLetter[l - 1];
  return s;
}

// Constant-initialised, so a reader that resolves a name before the browser
// has run initPaser still finds the right rows; initPaser recomputes the
// same values.
LetterStarts g_letterStart = runningSums();

inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

int initPaser() {
  int start = 0;
  for (int l = 0; l < 26; ++l) {
    // Writing only what differs keeps a late call from racing readers.
    if (g_letterStart.at[l] != start) g_letterStart.at[l] = start;
    start += kRowsPerLetter[l];
  }
  return kRowsInUse;
}

int tagName2ID(const char* name, long length) {
  if (!name || length <= 0) return -1;
  const char first = upper(name[0]);
  if (first < 'A' || first > 'Z') return -1;
  const int letter = first - 'A';
  const int from = g_letterStart.at[letter];
  for (int r = from; r < from + kRowsPerLetter[letter]; ++r) {
    const TagRow& row = kTagRows[r];
    // Names are NUL-padded: the row's name has exactly `length` bytes.
    if (length >= static_cast<long>(sizeof row.name) || row.name[length] != '\0' || row.name[length - 1] == '\0')
      continue;
    long k = 0;
    while (k < length && upper(name[k]) == row.name[k]) ++k;
    if (k < length) continue;
    return (row.id == 55 || row.id == 56) ? 52 : row.id;
  }
  return -1;
}

const char* tagID2Name(int id) {
  switch (id) {
    case 100: return "<!-- ..->";
    case 101: return "<% ..%>";
    case 102: return "<? ..?>";
    case -1: return "TAG_UNKNOW";
    default: break;
  }
  for (int r = 0; r < kRowsInUse; ++r)
    if (kTagRows[r].id == id) return kTagRows[r].name;
  return "TAG_NODEFINE";
}
