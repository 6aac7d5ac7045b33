#include "webbase/markup/TagNames.h"

#include <cstdint>
#include <cstring>

#include "webbase/markup/TagNameHash.h"

namespace {

using tagnames::NameHash;
using tagnames::NameWords;
using tagnames::slotOf;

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
static_assert(tagnames::kRows == kRowsInUse + 1, "the hash holds every row in use and an empty one");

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

// The rows by a hash of their names (TagNameHash.h). The multiplier is
// chosen when the program is compiled so that no two names share a slot; a
// name that appears twice keeps its first row. Constant like the letter
// starts above.
constexpr int kLongestName = static_cast<int>(sizeof(TagRow::name)) - 1;

constexpr int nameLength(const TagRow& row) {
  int n = 0;
  while (n <= kLongestName && row.name[n] != '\0') ++n;
  return n;
}

constexpr bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The row's name with its letters in lower case; with `caseBits`, only the
// bit 0x20 of each letter.
constexpr NameWords rowWords(const TagRow& row, bool caseBits) {
  NameWords w;
  for (int k = 0; k < nameLength(row); ++k) {
    const char c = row.name[k];
    const uint64_t byte = caseBits ? (isLetter(c) ? 0x20 : 0) : static_cast<unsigned char>(c) | (isLetter(c) ? 0x20 : 0);
    if (k < 8)
      w.head |= byte << (8 * k);
    else
      w.tail |= byte << (8 * (k - 8));
  }
  return w;
}

constexpr bool sameName(const TagRow& a, const TagRow& b) {
  for (int k = 0; k <= kLongestName; ++k)
    if (a.name[k] != b.name[k]) return false;
  return true;
}

// The rows in the hash: every row but a later one of a name already seen.
struct HashedRows {
  bool in[kRowsInUse] = {};
};

constexpr HashedRows hashedRows() {
  HashedRows h{};
  for (int r = 0; r < kRowsInUse; ++r) {
    h.in[r] = true;
    for (int q = 0; q < r; ++q)
      if (sameName(kTagRows[q], kTagRows[r])) h.in[r] = false;
  }
  return h;
}

// Fills the slots with `multiplier`; false when two names meet in a slot.
constexpr bool fillSlots(NameHash& h, const HashedRows& hashed, uint64_t multiplier) {
  for (uint8_t& slot : h.slot) slot = 0;
  h.multiplier = multiplier;
  for (int r = 0; r < kRowsInUse; ++r) {
    if (!hashed.in[r]) continue;
    const NameWords lower = rowWords(kTagRows[r], false);
    const unsigned at = slotOf(lower, multiplier);
    if (h.slot[at]) return false;
    const int32_t id = kTagRows[r].id;
    h.rows[r + 1] = NameHash::Row{lower, rowWords(kTagRows[r], true), nameLength(kTagRows[r]),
                                  (id == 55 || id == 56) ? 52 : id};
    h.slot[at] = static_cast<uint8_t>(r + 1);
  }
  return true;
}

constexpr NameHash nameHash() {
  NameHash h{};
  const HashedRows hashed = hashedRows();
  // The search starts where it ended for the table above (161 steps from
  // 0x9E3779B97F4A7C15), well within what compilers evaluate; a changed
  // table searches on from here.
  uint64_t multiplier = 0x99A6FB2190568C55ull;
  while (!fillSlots(h, hashed, multiplier)) multiplier += 0x632BE59BD9B4E01Aull;  // stays odd
  return h;
}

}  // namespace

namespace tagnames {
constexpr NameHash kNameHash = nameHash();
}  // namespace tagnames

namespace {

constexpr int longestRow() {
  int longest = 0;
  for (int r = 0; r < kRowsInUse; ++r) longest = nameLength(kTagRows[r]) > longest ? nameLength(kTagRows[r]) : longest;
  return longest;
}

constexpr long kLongestRow = longestRow();

// n bytes (1 to 8) of p as a little-endian word, reading no byte past them.
inline uint64_t loadWord(const char* p, long n) {
  uint64_t w = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (n >= 4) {
    // Two loads that overlap: the common bytes are the same in both.
    uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    return first | (static_cast<uint64_t>(last) << (8 * (n - 4)));
  }
#endif
  for (long k = 0; k < n; ++k) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[k])) << (8 * k);
  return w;
}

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
  if (!name || length <= 0 || length > kLongestRow) return -1;
  NameWords key;
  key.head = loadWord(name, length < 8 ? length : 8);
  if (length > 8) key.tail = loadWord(name + 8, length - 8);
  return tagnames::idOfWords(key, length);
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
