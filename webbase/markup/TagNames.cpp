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
constexpr TagRow kTagRows[84] = {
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

// The rows of each first letter and name length, in table order (so the
// first row of a name still wins): a name is compared with the one or two
// rows of its own length instead of every row of its letter. Constant like
// the letter starts above.
constexpr int kLongestName = static_cast<int>(sizeof(TagRow::name)) - 1;
constexpr int kBuckets = 26 * (kLongestName + 1);

struct LengthBuckets {
  uint8_t start[kBuckets + 1];
  uint8_t rows[kRowsInUse];
};

constexpr int nameLength(const TagRow& row) {
  int n = 0;
  while (n <= kLongestName && row.name[n] != '\0') ++n;
  return n;
}

constexpr int bucketOf(int letter, int length) { return letter * (kLongestName + 1) + length; }

constexpr LengthBuckets lengthBuckets() {
  LengthBuckets b{};
  int counts[kBuckets] = {};
  for (int r = 0; r < kRowsInUse; ++r) ++counts[bucketOf(kTagRows[r].name[0] - 'A', nameLength(kTagRows[r]))];
  for (int i = 0; i < kBuckets; ++i) b.start[i + 1] = static_cast<uint8_t>(b.start[i] + counts[i]);
  int filled[kBuckets] = {};
  for (int r = 0; r < kRowsInUse; ++r) {
    const int i = bucketOf(kTagRows[r].name[0] - 'A', nameLength(kTagRows[r]));
    b.rows[b.start[i] + filled[i]++] = static_cast<uint8_t>(r);
  }
  return b;
}

constexpr LengthBuckets kLengthBuckets = lengthBuckets();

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
  if (length > kLongestName) return -1;
  const int bucket = bucketOf(first - 'A', static_cast<int>(length));
  for (int i = kLengthBuckets.start[bucket]; i < kLengthBuckets.start[bucket + 1]; ++i) {
    const TagRow& row = kTagRows[kLengthBuckets.rows[i]];
    long k = 1;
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
