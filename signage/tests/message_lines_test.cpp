// Message lines of live channels: the 8-bit split, UTF-8 decoding, the 16-bit
// split and the line records handed to the channel state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "signage/content/MessageLines.h"
#include "signage/documents/ChannelRecords.h"
#include "webbase/text/ObList.h"

namespace {

// One row of the 8-bit split table. The input is passed on as data() plus size(), so its end comes
// from the length and not from a terminator.
struct SplitCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;
};

// One LF right after a break is swallowed, a CR is not. In "A\r\n\r\nB" the first CR ends "A", its
// LF is swallowed, the second CR opens the next line and the second LF ends it, which gives "A",
// "\r", "B".
TEST(MessageLines, EightBitSplit) {
  const SplitCase cases[] = {
      {"CR LF endings", "A\r\nB\r\n", {"A", "B"}},
      {"LF endings", "A\r\nB\n", {"A", "B"}},
      {"last line without ending", "A\nB", {"A", "B"}},
      {"leading break gives an empty first line", "\nA", {"", "A"}},
      {"second CR starts the next line", "A\r\rB", {"A", "\rB"}},
      {"CR alone ends a line", "A\rB", {"A", "B"}},
      {"empty line between is skipped", "A\n\nB", {"A", "B"}},
      // The CR after a break belongs to the next line, the LF after it ends it.
      {"blank CR LF line keeps its CR", "A\r\n\r\nB", {"A", "\r", "B"}},
      {"only breaks", "\r\n\r\n", {"", "\r"}},
      {"one line", "Hello", {"Hello"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(splitMessageLines8(c.input.data(), static_cast<int>(c.input.size())), c.lines) << c.name;
}

struct Utf8Case {
  const char* name;
  std::string input;
  std::u16string decoded;
};

// Damaged input has two outcomes: a stray continuation byte or a whole four-byte sequence becomes
// a single 0 unit and decoding goes on, while a sequence cut off by the end of the input adds
// nothing.
TEST(MessageLines, Utf8Decoding) {
  // E4 B8 AD gives 4 << 12 | 0x38 << 6 | 0x2D = 0x4E2D. Literals are split before A and B because
  // these are hex digits and would be read as part of the escape.
  const Utf8Case cases[] = {
      {"ASCII", "Ab", u"Ab"},
      {"three bytes", "\xE4\xB8\xAD", std::u16string(1, char16_t(0x4E2D))},
      {"two bytes", "\xC3\xA9", std::u16string(1, char16_t(0xE9))},
      {"stray continuation", "A\x80" "B", std::u16string({u'A', 0, u'B'})},
      {"four-byte sequence is one 0", "\xF0\x9F\x98\x80" "A", std::u16string({0, u'A'})},
      {"cut three-byte sequence ends the text", "A\xE4\xB8", u"A"},
      {"cut two-byte sequence ends the text", "A\xC3", u"A"},
      {"cut four-byte sequence ends the text", "A\xF0\x9F", u"A"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decodeMessageUtf8(c.input.data(), static_cast<int>(c.input.size())), c.decoded) << c.name;
}

// Unlike the 8-bit split, a leading break yields no empty first line here. A second CR still
// starts the next line, hence "\rC".
TEST(MessageLines, SixteenBitSplitHasNoEmptyLines) {
  EXPECT_EQ(splitMessageLines16(u"\nA\n\nB\r\rC"), (std::vector<std::u16string>{u"A", u"B", u"\rC"}));
  EXPECT_TRUE(splitMessageLines16(u"\r\n").empty());
}

// Collects the records in list order. The pointers still belong to the list and are dead after
// freeLines.
std::vector<_RSSChannelTitle*> titles(_ObList* list) {
  std::vector<_RSSChannelTitle*> out;
  // getNext moves pos on; a null pos ends the walk, so an empty list gives an empty vector.
  void* pos = list->m_pFirst;
  while (pos) out.push_back(static_cast<_RSSChannelTitle*>(list->getNext(pos)));
  return out;
}

// The records go first, while the list can still reach them, then the list itself.
void freeLines(_ObList* list) {
  deleteListObjects(list);
  delete list;
}

TEST(MessageLines, EightBitRecordsAreTerminatedTexts) {
  const std::string file = "one\r\ntwo\r\n";
  _ObList* list = buildMessageLines(file.data(), static_cast<int>(file.size()), false);
  auto t = titles(list);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_STREQ(t[0]->m_pszText, "one");
  // A length of -1 marks a zero-terminated text; the UTF-8 records below carry a byte count
  // instead.
  EXPECT_EQ(t[0]->m_nLength, -1);
  EXPECT_STREQ(t[1]->m_pszText, "two");
  freeLines(list);
}

TEST(MessageLines, Utf8RecordsAreLittleEndianCharacters) {
  const std::string file = "\xE4\xB8\xAD" "A\n\nB";
  _ObList* list = buildMessageLines(file.data(), static_cast<int>(file.size()), true);
  auto t = titles(list);
  ASSERT_EQ(t.size(), 2u);
  // Two characters of two bytes each: 0x4E2D is stored as 2D 4E and 'A' as 41 00. The zero byte
  // inside the text is why memcmp is used and not a string compare.
  ASSERT_EQ(t[0]->m_nLength, 4);
  EXPECT_EQ(std::memcmp(t[0]->m_pszText, "\x2D\x4E" "A\0", 4), 0);
  ASSERT_EQ(t[1]->m_nLength, 2);
  EXPECT_EQ(std::memcmp(t[1]->m_pszText, "B\0", 2), 0);
  freeLines(list);
}

}  // namespace
