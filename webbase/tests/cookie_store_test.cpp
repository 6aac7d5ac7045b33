/*
 * Checks which cookies are sent back for a URL, in what order and until when, by storing them with
 * setCookie and reading the joined text from getCookie. The store is shared by the whole process,
 * so the fixture empties it around each of its tests. The date and text helpers are called
 * directly and need no fixture.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "webbase/net/CookieStore.h"

namespace {

// A String without storage has null data(), which must not reach the std::string constructor, so
// it becomes empty text.
std::string text(const String& s) {
  return s.data() ? std::string(s.data(), static_cast<size_t>(s.length())) : std::string();
}

class Cookies : public testing::Test {
 protected:
  Cookies() { clearCookie(); }
  ~Cookies() override { clearCookie(); }
  static void set(const std::string& url, const std::string& value) {
    setCookie(_URL(String(url.c_str())), String(value.c_str()));
  }
  static std::string get(const std::string& url) { return text(getCookie(_URL(String(url.c_str())))); }
};

// s=1 gets the path /shop from its URL, and matching is by plain characters, so /shopping gets it
// too. t=2 is sent for /shop/y/z.htm but not for /shop/x.htm, which fits a comparison with the
// request's directory without its final slash.
TEST_F(Cookies, PathDefaultsAndPrefixMatching) {
  set("http://h/shop/cart.htm", "s=1");
  set("http://h/shop/", "t=2; path=/shop/");
  struct Case {
    const char* url;
    const char* expected;
  } cases[] = {
      {"http://h/shop/x.htm", "s=1"},       {"http://h/shop/y/z.htm", "t=2; s=1"},
      {"http://h/shopping/list.htm", "s=1"}, {"http://h/index.htm", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(get(c.url), c.expected) << c.url;
}

TEST_F(Cookies, DomainsMatchOnADotBoundary) {
  set("http://www.abc/a/x", "id=7;path=/a;domain=abc");
  set("http://www.abc/a/x", "other=1; domain=evil");  // not the setter's domain
  struct Case {
    const char* url;
    const char* expected;
  } cases[] = {
      {"http://abc/a/b/page.htm", "id=7"},  {"http://y.abc/a/b/page.htm", "id=7"},
      {"http://ABC/a/b/page.htm", "id=7"},  {"http://xabc/a/b/page.htm", ""},
      {"http://abcd/a/b/page.htm", ""},     {"http://evil/a/b/page.htm", ""},
      {"http://abc/b/page.htm", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(get(c.url), c.expected) << c.url;
}

TEST_F(Cookies, ReplacesByNameAndListsNewestFirst) {
  set("http://h/x", "a=1");
  set("http://h/x", "a=2");
  set("http://h/x", "b=1");
  EXPECT_EQ(get("http://h/y"), "b=1; a=2");
  String d("h"), p("/"), pair("b=1"), e("");
  EXPECT_EQ(addCookieToTable(d, p, pair, e), 0);  // identical: unchanged
  set("http://H/x", "c=3");                        // same domain entry, case ignored
  EXPECT_EQ(get("http://h/y"), "c=3; b=1; a=2");
  EXPECT_EQ(text(CookieTable->m_Domain), "H");
  // No second entry exists, so h and H share one.
  EXPECT_EQ(CookieTable->m_pNext, nullptr);
}

// Writes the dashed form with a four-digit year, which convertTime is tested on below.
std::string expiryText(time_t t) {
  tm g{};
  gmtime_r(&t, &g);
  char buf[64];
  strftime(buf, sizeof buf, "%a, %d-%b-%Y %H:%M:%S GMT", &g);
  return buf;
}

TEST_F(Cookies, ExpiredCookiesDisappear) {
  // Read once so that both offsets start from the same moment.
  const time_t now = platform::wallTime();
  set("http://h/x", "past=1; expires=" + expiryText(now - 2));
  set("http://h/x", "future=1; expires=" + expiryText(now + 3600));
  set("http://h/x", "old=1; expires=Thu, 01-Jan-70 00:00:00 GMT");
  set("http://h/x", "late=1; expires=Fri, 01-Jan-60 00:00:00 GMT");  // 2060
  EXPECT_EQ(get("http://h/x"), "late=1; future=1");
  // An identical pair keeps its earlier expiry.
  set("http://h/x", "future=1; expires=" + expiryText(now - 3600));
  EXPECT_EQ(get("http://h/x"), "late=1; future=1");
}

// Months count from 0, as in tm. A missing time reads as 00:00:00 and an unknown month name as
// January.
TEST(CookieDates, ConvertTimeReadsTheUsualForms) {
  struct Case {
    const char* text;
    int year, mon, mday, hour, min, sec;
  } cases[] = {
      {"Wed, 21 Oct 2015 07:28:09 GMT", 2015, 9, 21, 7, 28, 9},
      {"Wednesday, 21-Oct-15 07:28:09 GMT", 2015, 9, 21, 7, 28, 9},
      {"Thu, 01-Jan-1970 00:00:00 GMT", 1970, 0, 1, 0, 0, 0},
      {"Sun, 06-Nov-94 08:49:37 GMT", 1994, 10, 6, 8, 49, 37},
      {"Mon, 05 dec 2033", 2033, 11, 5, 0, 0, 0},
      {"Mon, 05 Foo 2033 01:02:03", 2033, 0, 5, 1, 2, 3},
  };
  for (const auto& c : cases) {
    tm t{};
    std::string s = c.text;
    convertTime(s.data(), static_cast<int>(s.size()), &t);
    EXPECT_EQ(std::vector<int>({t.tm_year + 1900, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec}),
              std::vector<int>({c.year, c.mon, c.mday, c.hour, c.min, c.sec}))
        << c.text;
  }
}

// The result is 1 when the first time is the later one and 0 when both are equal.
TEST(CookieDates, DiffTmComparesDownToTheSecond) {
  tm now{};
  now.tm_year = 120;
  now.tm_mon = 5;
  now.tm_mday = 10;
  now.tm_hour = 12;
  tm e = now;
  EXPECT_EQ(diff_tm(now, e), 0);
  // Gives 11:59:59, one second before now, so hour, minute and second all differ.
  e.tm_sec = -1 + 60;
  e.tm_min = -1 + 60;
  e.tm_hour = 11;
  EXPECT_EQ(diff_tm(now, e), 1);
  e = now;
  e.tm_year = 119;
  // December is later than June, but the earlier year must decide first.
  e.tm_mon = 11;
  EXPECT_EQ(diff_tm(now, e), 1);
}

TEST(CookieText, PrefixAndPostfix) {
  EXPECT_EQ(isPrefix(String("/A"), String("/a/b")), 1);
  EXPECT_EQ(isPrefix(String(""), String("/a")), 0);  // no storage
  // A prefix longer than the text cannot match.
  EXPECT_EQ(isPrefix(String("/a/b/c"), String("/a")), 0);
  // Accepts xabc without a dot, so this check alone does not give the domain rule tested above.
  EXPECT_EQ(isPostfix(String("ABC"), String("xabc")), 1);
  EXPECT_EQ(isPostfix(String("abd"), String("xabc")), 0);
}

}  // namespace
