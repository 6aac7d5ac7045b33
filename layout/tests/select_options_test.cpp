// Reading a SELECT's raw content into its options: texts, values, the
// selected marks and the longest text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/forms/TagOPTION.h"

namespace {

// Feeds raw SELECT markup to the option reader and flattens the resulting objects into plain
// vectors that can be compared in one step. read() runs the reader, copies texts, values and
// marks, then frees the options; the table tests call it once for each row. The cleaning step for
// option texts is also tested alone.
struct Read {
  std::vector<std::string> contents, values;
  std::vector<int> selected;
  long maxText = 0;
  bool anySelected = false;
};

// An empty String may have a null data pointer, which std::string must not be given.
std::string str(const String& s) { return std::string(s.data() ? s.data() : "", static_cast<size_t>(s.length())); }

Read read(const char* raw, bool rtl = false) {
  _ObList list;
  const _OptionsRead r = readSelectOptions(String(raw), rtl, nullptr, list);
  Read out;
  out.maxText = r.maxText;
  out.anySelected = r.anySelected;
  void* pos = list.m_pFirst;
  long index = 0;
  // getNext returns the option at pos and moves pos on; a null pos ends the walk. The indexes must
  // count up from 0 in list order.
  while (pos) {
    auto* o = static_cast<_TagOPTION*>(list.getNext(pos));
    EXPECT_EQ(o->m_lIndex, index++);
    out.contents.push_back(str(o->m_strContent));
    out.values.push_back(str(o->m_strValue));
    out.selected.push_back(o->m_fSelected);
  }
  while (_Object* o = list.removeHead()) delete o;
  return out;
}

using Texts = std::vector<std::string>;

// Without a value attribute the text is the value, but an empty attribute stays empty. Text after
// the closing tag is dropped, a later run of text replaces an earlier one ("A" then "B" gives
// "B"), and an option inside a comment does not count. maxText counts characters after cleaning:
// "Big apple" is 9.
TEST(SelectOptions, TextsValuesAndSelections) {
  struct Case {
    const char* raw;
    Texts contents, values;
    std::vector<int> selected;
    long maxText;
  } cases[] = {
      {"<option>A<option selected>B", {"A", "B"}, {"A", "B"}, {0, 1}, 1},
      {"<OPTION VALUE=\"x&amp;y\">Both</OPTION>", {"Both"}, {"x&y"}, {0}, 4},
      {"<option value='1'>One</option> stray <option>Two</option>after", {"One", "Two"}, {"1", "Two"}, {0, 0}, 3},
      {"<option>  Big \r\n   apple  </option>", {"Big apple"}, {"Big apple"}, {0}, 9},
      {"<option>A<b>B</b></option>", {"B"}, {"B"}, {0}, 1},
      // A blank run after the text leaves the text as it was.
      {"<option><b>Kiwi</b>\n<option>Lime", {"Kiwi", "Lime"}, {"Kiwi", "Lime"}, {0, 0}, 4},
      {"<option value=\"\">Empty value", {"Empty value"}, {""}, {0}, 11},
      {"<option>Fish &amp chips<!-- <option>no -->", {"Fish & chips"}, {"Fish & chips"}, {0}, 12},
      {"<option>Melon<option>Figs", {"Melon", "Figs"}, {"Melon", "Figs"}, {0, 0}, 5},
      {"text before <option>X", {"X"}, {"X"}, {0}, 1},
      {"<option>", {""}, {""}, {0}, 0},
      {"", {}, {}, {}, 0},
      {"<option>unclosed <b", {"unclosed"}, {"unclosed"}, {0}, 8},
  };
  for (const Case& c : cases) {
    const Read r = read(c.raw);
    EXPECT_EQ(r.contents, c.contents) << c.raw;
    EXPECT_EQ(r.values, c.values) << c.raw;
    EXPECT_EQ(r.selected, c.selected) << c.raw;
    EXPECT_EQ(r.maxText, c.maxText) << c.raw;
  }
}

// A second pass over the result would turn it into a single "<".
TEST(SelectOptions, ReferencesAreResolvedOnce) {
  // "&amp;lt;" is the text "&lt;", shown and sent as such.
  const Read r = read("<option>&amp;lt;");
  EXPECT_EQ(r.contents, Texts{"&lt;"});
  EXPECT_EQ(r.values, Texts{"&lt;"});
}

TEST(SelectOptions, RightToLeftTextsAreWrittenBackwards) {
  const Read r = read("<option>abc<option>de", true);
  EXPECT_EQ(r.contents, (Texts{"cba", "ed"}));
  EXPECT_EQ(r.maxText, 3);
}

// Line breaks vanish, so "a\r\nb" becomes "ab", while runs of blanks and tabs shrink to one space.
// References work without their semicolon.
TEST(SelectOptions, CleaningTrimsResolvesAndCollapses) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{" \t\r\n", ""},       {"  word  ", "word"},  {"a \t b", "a b"},   {"a\r\nb", "ab"},
               {"x&ampy", "x&y"},    {"a&nbspb", "a b"},     {"a    b", "a b"},  {"", ""}};
  for (const Case& c : cases) {
    // The cleaning changes the String in place, so each row gets its own.
    String t(c.in);
    normalizeOptionText(t);
    EXPECT_EQ(str(t), c.out) << c.in;
  }
}

}  // namespace
