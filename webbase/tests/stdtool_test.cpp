/*
 * Table tests for bounded text helpers: number reading and writing, byte comparison and copying,
 * token scanning and file extensions. Most take a pointer with a length, and the rows concentrate
 * on what happens when that length is zero, negative, or cuts the text short.
 */
#include "webbase/text/StdTool.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// At most n characters are read, and a NUL ends the number earlier. No characters give 0, a
// character that is not a digit of the base gives -1, and too large a value stops at INT_MAX. So
// "12a" with n = 3 is -1 in decimal but 0x12a in hex.
TEST(StdTool, NumberReaders) {
  struct Case {
    const char* text;
    long n;
    int dec, hex;
  };
  const Case cases[] = {
      {"123", 2, 12, 0x12},  {"12a", 3, -1, 0x12a}, {"", 5, 0, 0},       {"-5", 2, -1, -1},
      {"1F", 2, -1, 31},     {"1G", 2, -1, -1},     {"42", 0, 0, 0},     {"42", -3, 0, 0},
      {"7\0" "9", 3, 7, 7},  {" 1", 2, -1, -1},     {"99999999999", 11, INT_MAX, INT_MAX},
      {"FFFFFFFFF", 9, -1, INT_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StdTool::atoi(c.text, c.n), c.dec) << c.text << " " << c.n;
    EXPECT_EQ(StdTool::hextoi(c.text, c.n), c.hex) << c.text << " " << c.n;
  }
}

TEST(StdTool, Itoa10KeepsLastDigits) {
  struct Case {
    int value, width;
    const char* want;
  };
  const Case cases[] = {{7, 3, "7"}, {12345, 3, "345"}, {0, 1, "0"}, {987, 3, "987"}, {100, 5, "100"}};
  for (const auto& c : cases) {
    char out[16];
    // Filled with a visible character so that a missing terminating NUL shows up in the string
    // comparison.
    memset(out, 'x', sizeof out);
    StdTool::itoa10(c.value, out, c.width);
    EXPECT_STREQ(out, c.want) << c.value;
  }
  char untouched[4] = "abc";
  StdTool::itoa10(5, untouched, 0);
  EXPECT_STREQ(untouched, "abc");
}

TEST(StdTool, MemcmpSignedAndMemcpy) {
  EXPECT_EQ(StdTool::memcmp("abc", "abd", 3), -1);
  EXPECT_EQ(StdTool::memcmp("abd", "abc", 3), 1);
  EXPECT_EQ(StdTool::memcmp("abc", "xyz", 0), 0);
  EXPECT_EQ(StdTool::memcmp("\x80", "a", 1), -1);  // signed: 0x80 is below 'a'
  char buf[4] = "xxx";
  StdTool::memcpy(buf, "ab", 2);
  EXPECT_STREQ(buf, "abx");
  // A negative count copies nothing.
  StdTool::memcpy(buf, "zz", -1);
  EXPECT_STREQ(buf, "abx");
}

// On success pos is the token's first character and end is one past its last. Passing end back as
// pos continues the scan: "a b" gives 0 to 1, then 2 to 3, then no token.
TEST(StdTool, GetTokenWalk) {
  const char* text = "a b";
  long pos = 0, end = -1;
  EXPECT_EQ(StdTool::getToken(text, 3, " ", 1, pos, end), 1);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(end, 1);
  pos = end;
  EXPECT_EQ(StdTool::getToken(text, 3, " ", 1, pos, end), 1);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(end, 3);
  pos = end;
  EXPECT_EQ(StdTool::getToken(text, 3, " ", 1, pos, end), 0);
  EXPECT_EQ(end, 3);
}

TEST(StdTool, GetTokenEdges) {
  struct Case {
    const char* text;
    long n;
    const char* delims;
    int count;
    long pos;
    int result;
    long wantPos, wantEnd;
  };
  const Case cases[] = {
      {"  ,x,y", 6, " ,", 2, 0, 1, 3, 4},
      {"ab cd", 5, "", 0, 0, 1, 0, 5},     // no delimiters: up to n
      {"ab\0cd", 5, "", 0, 0, 1, 0, 2},    // ... or the NUL
      {"a  ", 3, " ", 1, 1, 0, 3, 3},      // only delimiters left
      {"a \0b", 4, " ", 1, 1, 0, 4, 4},    // NUL after delimiters
      {"\0ab", 3, " ", 1, 0, 0, 3, 3},     // NUL at position
      {"abc", 3, " ", 1, 7, 0, 7, 3},      // past the end reads nothing
      {"abc", 0, " ", 1, 0, 0, 0, -9},     // n <= 0 writes nothing
  };
  for (const auto& c : cases) {
    // The preset -9 shows whether the call wrote end at all.
    long pos = c.pos, end = -9;
    EXPECT_EQ(StdTool::getToken(c.text, c.n, c.delims, c.count, pos, end), c.result) << c.text;
    EXPECT_EQ(pos, c.wantPos) << c.text;
    EXPECT_EQ(end, c.wantEnd) << c.text;
  }
}

// The extension follows the last dot of the final path component, and a leading dot does not
// count. With n = 7, "image.gif" is cut after the g, giving "g"; with n = 5 the dot itself is out
// of range.
TEST(StdTool, GetFileExName) {
  struct Case {
    const char* path;
    long n;
    const char* want;  // null = none
  };
  const Case cases[] = {
      {"image.gif", -1, "gif"},  {"dir.d/readme", -1, nullptr}, {".profile", -1, nullptr},
      {"a.b\\c", -1, nullptr},   {"name.", -1, ""},             {"a/b.tar.gz", -1, "gz"},
      {"x", -1, nullptr},        {"image.gif", 5, nullptr},     {"image.gif", 7, "g"},
      {nullptr, -1, nullptr},
  };
  for (const auto& c : cases) {
    const char* got = StdTool::getFileExName(c.path, c.n);
    if (!c.want) {
      EXPECT_EQ(got, nullptr) << (c.path ? c.path : "null");
    } else {
      ASSERT_NE(got, nullptr) << c.path;
      // The result points into path and is not terminated at n, so its end is worked out from the
      // same range.
      const char* rangeEnd = c.path + (c.n < 0 ? static_cast<long>(strlen(c.path)) : c.n);
      EXPECT_EQ(std::string(got, rangeEnd), c.want) << c.path;
    }
  }
}

}  // namespace
