/*
 * Checks how request header slots are joined into one block and copied on assignment, and how
 * response headers are looked up by name and a Location value is unescaped. Each test builds its
 * own header object, fills it through setSlot or the add helper, and compares results as
 * std::string. The text helper turns a String with no data into an empty string, so the two
 * compare equal.
 */
#include <gtest/gtest.h>

#include <string>

#include "webbase/net/HTTPHeader.h"

namespace {

std::string text(const String& s) {
  return s.data() ? std::string(s.data(), static_cast<size_t>(s.length())) : std::string();
}

TEST(RequestHeader, FullHeaderHasTheNonEmptySlotsInSlotOrder) {
  _HTTPReqHeader h;
  EXPECT_EQ(text(h.getFullHeader()), "");
  h.setSlot(8, String("Host: a"));
  h.setSlot(5, String("Referer: r"));
  h.setSlot(7, String(""));
  EXPECT_EQ(text(h.getFullHeader()), "Referer: r\r\nHost: a\r\n");
  h.clear();
}

TEST(RequestHeader, AssignmentMakesIndependentCopies) {
  _HTTPReqHeader a, b;
  a.setSlot(6, String("User-Agent: one"));
  b.setSlot(2, String("Old: x"));
  b = a;
  // Slot 2 was filled only in b, so a null here means assignment drops the target's old slots
  // rather than merging both sets.
  EXPECT_EQ(b.m_pSlot[2], nullptr);
  b.setSlot(6, String("User-Agent: two"));
  EXPECT_EQ(text(*a.m_pSlot[6]), "User-Agent: one");
  EXPECT_EQ(text(*b.m_pSlot[6]), "User-Agent: two");
  a.clear();
  b.clear();
}

void add(_HTTPResponseHeader& h, const char* name, const char* value) {
  auto* line = new tagStructOfHeader();
  line->name = String(name);
  line->value = String(value);
  h.insHeader(line);
}

TEST(ResponseHeader, AnyHeaderJoinsNewestFirstIgnoringCase) {
  _HTTPResponseHeader h;
  h.insHeader(nullptr);
  EXPECT_EQ(text(h.getAnyHeader(String("X"))), "");
  add(h, "Vary", "a");
  add(h, "Other", "z");
  add(h, "VARY", "b");
  EXPECT_EQ(text(h.getAnyHeader(String("vary"))), "b, a");
  EXPECT_EQ(text(h.getAnyHeader(String("Missing"))), "");
}

// An escape is decoded only if two hex digits follow the percent sign and no '?' came earlier:
// /x%41 gives /xA, while /a%2 and /a%zz1 stay as sent.
TEST(ResponseHeader, LocationDecodesEscapesOnlyBeforeTheQuery) {
  struct Case {
    const char* value;
    const char* expected;
  } cases[] = {
      {"/a%20b/c", "/a b/c"},     {"/a%20b?x=%41", "/a b?x=%41"}, {"/p?q=%41", "/p?q=%41"},
      {"/a%2", "/a%2"},           {"/a%zz1", "/a%zz1"},           {"/x%41", "/xA"},
      {"/a%4?b", "/a%4?b"},       {"plain", "plain"},
  };
  for (const auto& c : cases) {
    _HTTPResponseHeader h;
    add(h, "Location", c.value);
    EXPECT_EQ(text(h.getLocationHeader()), c.expected) << c.value;
  }
  _HTTPResponseHeader none;
  EXPECT_EQ(text(none.getLocationHeader()), "");
}

TEST(ResponseHeader, HexValue) {
  EXPECT_EQ(hex_value('0'), 0);
  EXPECT_EQ(hex_value('9'), 9);
  EXPECT_EQ(hex_value('a'), 10);
  EXPECT_EQ(hex_value('F'), 15);
  EXPECT_EQ(hex_value('g'), -1);
  EXPECT_EQ(hex_value('%'), -1);
}

}  // namespace
