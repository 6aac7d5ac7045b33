/*
 * Tests a string that is a view, a start and a length, into a reference-counted Buffer_Rep.
 * Copies, substrings and viewOf share one representation, while appending text to a non-empty
 * string builds a new one, so other holders keep their text. The tests watch m_lCount for the
 * holders of one representation and Buffer_Rep::_lTotal for the representations alive. A string
 * can be empty with no representation or as an empty view of one, and both must compare equal.
 */
#include "webbase/text/String.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Copies by length, since a view may hold NULs and need not end at one. Without a representation
// data() may be null, which std::string must not be given.
std::string text(const String& s) {
  return s.data() ? std::string(s.data(), static_cast<size_t>(s.length())) : std::string();
}

// With both bounds -1 the whole text is taken; -1 as begin alone means the start, so (-1, 2) of
// "abc" is "ab". An end of -1 after a begin of 0 gives an empty string. Empty results hold no
// representation.
TEST(StringConstruction, CopyingConstructorRanges) {
  struct Case {
    const char* src;
    long begin, end;
    const char* want;
    bool hasRep;
  };
  const Case cases[] = {
      {"abc", -1, -1, "abc", true},
      {"abcdef", 2, 5, "cde", true},
      {"abc", -1, 2, "ab", true},
      {"abc", 0, -1, "", false},
      {"abc", 2, 2, "", false},
      {"", -1, -1, "", false},
      {nullptr, -1, -1, "", false},
  };
  for (const auto& c : cases) {
    String s(c.src, c.begin, c.end);
    EXPECT_EQ(text(s), c.want) << (c.src ? c.src : "null") << " " << c.begin << " " << c.end;
    EXPECT_EQ(s.getRep() != nullptr, c.hasRep) << (c.src ? c.src : "null");
    if (s.getRep()) {
      EXPECT_EQ(s.data()[s.length()], '\0');  // always NUL-terminated
      EXPECT_EQ(s.getRep()->m_lCount.load(), 1);
    }
  }
}

// With an explicit end the bytes are counted, not scanned for a NUL.
TEST(StringConstruction, EmbeddedNulIsCopiedAndNulCharHasLengthOne) {
  const char bytes[] = {'a', '\0', 'b'};
  EXPECT_EQ(String(bytes, 0, 3).length(), 3);
  EXPECT_EQ(String('\0').length(), 1);
  EXPECT_EQ(String('x').charAt(0), 'x');
}

// The last argument hands the new[] array to the string, which then frees it. The text ends at the
// first NUL or at the limit, where a NUL is written, so the array needs one byte beyond the limit:
// here limit 3 and four bytes.
TEST(StringConstruction, AdoptedStorageEndsAtNulOrLimit) {
  char* s1 = new char[6]{'a', 'b', '\0', 'c', 'd', '?'};
  String adoptedAtNul(s1, 0, 5, true);
  EXPECT_EQ(text(adoptedAtNul), "ab");
  EXPECT_EQ(adoptedAtNul.data(), s1);  // no copy

  char* s2 = new char[4]{'x', 'y', 'z', '?'};
  String adoptedAtLimit(s2, 0, 3, true);
  EXPECT_EQ(text(adoptedAtLimit), "xyz");
  EXPECT_EQ(s2[3], '\0');

  // Adopting text that turns out empty must leave the number of live representations unchanged.
  int before = Buffer_Rep::_lTotal.load();
  char* s3 = new char[2]{'\0', 'q'};
  String empty(s3, 0, 1, true);  // storage released; ASan reports a leak otherwise
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.getRep(), nullptr);
  EXPECT_EQ(Buffer_Rep::_lTotal.load(), before);
}

TEST(StringSharing, CopyAssignAndAppendKeepOthersText) {
  String a("hello");
  String b;
  b = a;
  EXPECT_EQ(b.getRep(), a.getRep());
  EXPECT_EQ(a.getRep()->m_lCount.load(), 2);
  // The representation is shared with a, so the append must not write into it. b moves to a new
  // one and a's count falls back to 1.
  b += String(" world");
  EXPECT_EQ(text(a), "hello");
  EXPECT_EQ(text(b), "hello world");
  EXPECT_NE(b.getRep(), a.getRep());
  EXPECT_EQ(a.getRep()->m_lCount.load(), 1);

  Buffer_Rep* rep = a.getRep();
  const String& same = a;
  // a is the only holder here, so releasing the old representation before taking the new one would
  // free the text being assigned.
  a = same;  // self-assignment
  EXPECT_EQ(a.getRep(), rep);
  EXPECT_EQ(text(a), "hello");
  EXPECT_EQ(rep->m_lCount.load(), 1);
}

// A move hands the view over without a counter change and leaves the
// source empty; moving into a string drops what it held.
TEST(StringSharing, MovesTakeTheViewAndEmptyTheSource) {
  String whole("0123456789");
  Buffer_Rep* rep = whole.getRep();
  String moved(whole.subString(2, 5));
  // Two holders: whole and the substring now in moved.
  EXPECT_EQ(rep->m_lCount.load(), 2);
  String target("old");
  const int before = Buffer_Rep::_lTotal.load();
  target = std::move(moved);
  EXPECT_EQ(Buffer_Rep::_lTotal.load(), before - 1);  // "old" is gone
  EXPECT_EQ(text(target), "234");
  EXPECT_EQ(target.getRep(), rep);
  EXPECT_EQ(rep->m_lCount.load(), 2);
  EXPECT_TRUE(moved.isEmpty());
  EXPECT_EQ(moved.getRep(), nullptr);
  String& self = target;
  // Moving a string into itself must not empty it as a source.
  target = std::move(self);
  EXPECT_EQ(text(target), "234");
  EXPECT_EQ(rep->m_lCount.load(), 2);
}

TEST(StringSharing, AppendEdgeCases) {
  String full("abc");
  Buffer_Rep* rep = full.getRep();
  // Appending nothing keeps the representation, and appending to an empty string shares the
  // other's instead of copying it.
  full += String();
  EXPECT_EQ(full.getRep(), rep);
  EXPECT_EQ(text(full), "abc");

  String empty;
  empty += full;
  EXPECT_EQ(empty.getRep(), rep);

  // Appending to a narrowed view copies only the view's bytes.
  String view = String("0123456789").subString(2, 5);
  view += String("x");
  EXPECT_EQ(text(view), "234x");
  EXPECT_EQ(view.data()[view.length()], '\0');
}

TEST(StringSharing, LastCopyDestroyedDecreasesTotal) {
  // Other strings may be alive in the process, so the test compares with the starting total. Two
  // copies add only one representation.
  int before = Buffer_Rep::_lTotal.load();
  {
    String a("x");
    String b(a);
    EXPECT_EQ(Buffer_Rep::_lTotal.load(), before + 1);
  }
  EXPECT_EQ(Buffer_Rep::_lTotal.load(), before);
}

TEST(StringSharing, CopiesAcrossThreadsKeepCountExact) {
  String shared("shared text");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&shared] {
      // Each round takes and drops two references, one by copy construction and one by assignment.
      // If an update were lost between threads, the final count would not return to 1.
      for (int i = 0; i < 20000; ++i) {
        String copy(shared);
        String other;
        other = copy;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared.getRep()->m_lCount.load(), 1);
}

TEST(StringView, SubStringClampsToBounds) {
  String s("abcdef");
  EXPECT_EQ(text(s.subString(1, 3)), "bc");
  EXPECT_EQ(text(s.subString(4, 100)), "ef");
  EXPECT_EQ(text(s.subString(10, 20)), "");
  // The second range counts from the first view: (1, 4) is "bcd", and (1, 10) of that, cut at its
  // end, is "cd".
  EXPECT_EQ(text(s.subString(1, 4).subString(1, 10)), "cd");
  EXPECT_EQ(s.subString(1, 3).getRep(), s.getRep());
}

// A view moved within the representation it already shares keeps the
// count; any other base is taken like subString.
TEST(StringView, ViewOfMovesBoundsWithinOneRepresentation) {
  // Bounds count from the base passed in, not from where the view stood: a view starting at 1 and
  // moved to (2, 5) reads "234". Values outside the base are clamped, and (6, 4) gives an empty
  // view that still holds the representation.
  String page("0123456789");
  String other("abc");
  struct Case {
    const char* start;  // "page", "other", "none"
    long from, to;
    const char* want;
  } cases[] = {
      {"page", 2, 5, "234"},  {"page", 8, 20, "89"}, {"page", -3, 2, "01"},
      {"page", 6, 4, ""},     {"other", 1, 4, "123"}, {"none", 0, 10, "0123456789"},
  };
  for (const Case& c : cases) {
    String view = std::string(c.start) == "page" ? page.subString(1, 9)
                  : std::string(c.start) == "other" ? other
                                                    : String();
    // Taken after view exists, so a view of page is already counted and must add nothing, while
    // one coming from other or from nothing adds one.
    const int before = page.getRep()->m_lCount.load();
    view.viewOf(page, c.from, c.to);
    EXPECT_EQ(text(view), c.want) << c.start << " " << c.from << " " << c.to;
    EXPECT_EQ(view.getRep(), page.getRep());
    EXPECT_EQ(page.getRep()->m_lCount.load(), before + (std::string(c.start) == "page" ? 0 : 1)) << c.start;
  }
  // The views are gone, so each base is again its text's only holder; a reference to other not
  // released by viewOf would show here.
  EXPECT_EQ(page.getRep()->m_lCount.load(), 1);
  EXPECT_EQ(other.getRep()->m_lCount.load(), 1);
  // Its own base: bounds within its own view.
  String self = page.subString(2, 8);
  // self reads "234567", so (1, 3) gives "34". The base is the object being changed, so its old
  // bounds must be used before they are overwritten.
  self.viewOf(self, 1, 3);
  EXPECT_EQ(text(self), "34");
  String empty;
  empty.viewOf(String(), 0, 5);
  EXPECT_EQ(empty.getRep(), nullptr);
}

TEST(StringCompare, Table) {
  const std::string b0b0a = "\xB0\xB0" "a";
  const std::string b0b0A = "\xB0\xB0" "A";
  struct Case {
    std::string a, b;
    int equals, ignoreCase;
  };
  const Case cases[] = {
      {"Content-Type", "CONTENT-TYPE", 0, 1},
      {"abc", "abc", 1, 1},
      {"abc", "abcd", 0, 0},
      {"\xB0" "a", "\xB0" "A", 0, 0},  // second half of a double-byte character
      {b0b0a, b0b0A, 0, 0},            // every byte after the first high one is exact
      {"\xB0\xB0", "\xB0\xB0", 1, 1},
      {"a\xB0" "b", "A\xB0" "b", 0, 1},  // the first byte of the pair still folds
      {"\xE0", "\xC0", 0, 0},           // only ASCII letters fold
      {"[", "{", 0, 0},
      {"", "", 1, 1},
  };
  for (const auto& c : cases) {
    String a(c.a.c_str(), 0, static_cast<long>(c.a.size()));
    String b(c.b.c_str(), 0, static_cast<long>(c.b.size()));
    EXPECT_EQ(a.equals(b), c.equals) << c.a << " / " << c.b;
    EXPECT_EQ(a.equalsIgnoreCase(b), c.ignoreCase) << c.a << " / " << c.b;
  }
  // Empty strings are equal whatever their representation.
  String noRep;
  // Holds a representation but no characters, unlike noRep, which has neither.
  String emptyView = String("abc").subString(1, 1);
  ASSERT_NE(emptyView.getRep(), nullptr);
  EXPECT_EQ(noRep.equals(emptyView), 1);
  EXPECT_EQ(emptyView.equalsIgnoreCase(noRep), 1);
}

// Tests whether the string begins with the first n bytes of text, folding case as in the table
// above. A string shorter than n fails, n = 0 matches even an empty string, and null text with n =
// 1 does not match.
TEST(StringCompare, NequalsIgnoreCase) {
  struct Case {
    const char* s;
    const char* text;
    long n;
    int want;
  };
  const Case cases[] = {
      {"http/1.0 200", "HTTP", 4, 1}, {"htt", "HTTP", 4, 0},    {"ftp/", "HTTP", 4, 0},
      {"", "x", 0, 1},                {"abc", nullptr, 1, 0},   {"abc", "zzz", 0, 1},
      {"\xB0" "a", "\xB0" "A", 2, 0}, {"abc", "ABCDEF", 3, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(String(c.s).nequalsIgnoreCase(c.text, c.n), c.want) << c.s << " " << c.n;
  EXPECT_EQ(String().nequalsIgnoreCase("x", 1), 0);
  // A NUL inside text does not stop the comparison.
  const char withNul[] = {'a', '\0', 'b'};
  EXPECT_EQ(String(withNul, 0, 3).nequalsIgnoreCase(withNul, 3), 1);
}

// The slashes stand at 1 and 3. indexOf searches forward from the given place and treats a
// negative one as 0; lastIndexOf searches backward from it and takes a negative or too large one
// as the end. From 2 they therefore give 3 and 1.
TEST(StringSearch, IndexOfAndLastIndexOf) {
  String s("a/b/c");
  struct Case {
    char ch;
    long from;
    int32_t first, last;
  };
  const Case cases[] = {
      {'/', -5, 1, 3}, {'/', 0, 1, -1}, {'/', 2, 3, 1},  {'/', 5, -1, 3},
      {'/', 1000, -1, 3}, {'c', 4, 4, 4},  {'z', 0, -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(s.indexOf(c.ch, c.from), c.first) << c.ch << " " << c.from;
    EXPECT_EQ(s.lastIndexOf(c.ch, c.from), c.last) << c.ch << " " << c.from;
  }
  EXPECT_EQ(String("x").lastIndexOf('x', 0), 0);
  EXPECT_EQ(String().indexOf('x'), -1);
  EXPECT_EQ(String().lastIndexOf('x'), -1);
  // Positions are relative to the view, and the search stays inside it.
  String view = String("xx/yy/zz").subString(3, 5);
  // The view is "yy", with a slash just outside each end, so a search that ran over either bound
  // would find one.
  EXPECT_EQ(view.indexOf('/'), -1);
  EXPECT_EQ(view.lastIndexOf('/', 100), -1);
  EXPECT_EQ(String("xx/yy/zz").subString(1, 8).indexOf('/'), 1);
}

}  // namespace
