// The head records (META, LINK, SCRIPT, STYLE) and the document's meta
// record with its Content-Type and refresh readers.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "layout/elements/HeadElements.h"
#include "layout/tree/MetaInfor.h"

namespace {

// Null data is replaced by "" before std::string sees it, so that unset strings can be compared
// with the empty expectations in the tables.
std::string str(const String& s) { return std::string(s.data() ? s.data() : "", static_cast<size_t>(s.length())); }

// Text without a "charset=" part leaves the earlier value alone, so "text/html" and the bare word
// "charset" both keep 6. Once the part is present, its name decides the result, even when it is
// unknown.
TEST(MetaRecord, ContentTypeGivesTheCharset) {
  struct Case {
    long before;
    const char* value;
    long charset;
  } cases[] = {
      {0, "text/html; charset=utf-8", 6},
      {0, "text/html;charset=BIG5", 1},
      {0, "   text/html ; x=gb2312 more", 2},
      {6, "text/html", 6},
      {6, "text/html; charset", 6},
      // A quoted or unknown name overwrites with 0.
      {6, "text/html; charset=\"utf-8\"", 0},
      {6, "text/html; charset=klingon", 0},
      {0, "", 0},
  };
  for (const auto& c : cases) {
    _MetaInfor meta;
    // The value is set before parsing so that "left alone" and "overwritten with 0" can be told
    // apart. Starting from 0, both would look the same.
    meta.m_nCharset = c.before;
    meta.parseContentType(String(c.value));
    EXPECT_EQ(meta.m_nCharset, c.charset) << c.value;
  }
}

// Seconds are -1 when the delay is not plain digits ending at the semicolon or the end of the
// text, though leading spaces are allowed. A bad delay does not stop the URL from being read in
// "+5; url=x", but ";url=x" gives neither. The URL is kept as written, with its quotes and with
// the space after the equals sign.
TEST(MetaRecord, RefreshGivesDelayAndTarget) {
  struct Case {
    const char* value;
    long seconds;
    const char* url;
  } cases[] = {
      {"5; URL=next.htm", 5, "next.htm"},
      {"5;url='a.htm'", 5, "'a.htm'"},
      {"0", 0, ""},
      {"  7", 7, ""},
      {"5 ;", -1, ""},
      {"+5; url=x", -1, "x"},
      {"", -1, ""},
      {";url=x", -1, ""},
      {"99999999999; url = x", INT_MAX, " x"},
  };
  for (const auto& c : cases) {
    _MetaInfor meta;
    EXPECT_EQ(meta.m_pRefresh, nullptr);
    meta.parseRefresh(String(c.value));
    // Even an empty value makes the record. The check is an ASSERT because the lines below
    // dereference the pointer.
    ASSERT_NE(meta.m_pRefresh, nullptr) << c.value;
    EXPECT_EQ(meta.m_pRefresh->m_lSeconds, c.seconds) << c.value;
    EXPECT_EQ(str(meta.m_pRefresh->m_strURL), c.url) << c.value;
  }
  // The record is made once; the strings are the record's own.
  _MetaInfor meta;
  meta.parseRefresh(String("1; url=a"));
  // A plain pointer is kept only for comparison, and the document's meta record still owns the
  // object. A second parse must refill that object, so its address stays the same while the
  // seconds change from 1 to 2.
  const _RefreshInfor* first = meta.m_pRefresh.get();
  meta.parseRefresh(String("2"));
  EXPECT_EQ(meta.m_pRefresh.get(), first);
  EXPECT_EQ(meta.m_pRefresh->m_lSeconds, 2);
  meta.m_pKeepConnecting = std::make_unique<String>("keep");
}

// The kind is 2 when http-equiv is present and 0 otherwise. A charset inside content is merely
// stored as text here and leaves m_nCharset at 0. The charset attribute itself sets the number,
// and decoding the content text is the separate job of parseContentType.
TEST(HeadRecords, MetaReadsItsThreeNames) {
  struct Case {
    const char* attr;
    long kind;
    const char* httpEquiv;
    const char* content;
    long charset;
  } cases[] = {
      {"HTTP-EQUIV=refresh CONTENT='5; URL=next.htm'", 2, "refresh", "5; URL=next.htm", 0},
      {"http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"", 2, "Content-Type",
       "text/html; charset=utf-8", 0},
      {"CHARSET=utf-8", 0, "", "", 6},
      {"charset=klingon", 0, "", "", 0},
      {"name=description content=x", 0, "", "x", 0},
      // Ignored names: their values are never read as names.
      {"drawfocus='http-equiv=x' REMOTE-CONTROL=\"charset=utf-8\"", 0, "", "", 0},
      {"", 0, "", "", 0},
  };
  for (const auto& c : cases) {
    _TagMeta meta;
    meta.parseAttribute(String(c.attr));
    EXPECT_EQ(meta.m_nKind, c.kind) << c.attr;
    EXPECT_EQ(str(meta.m_strHttpEquiv), c.httpEquiv) << c.attr;
    EXPECT_EQ(str(meta.m_strContent), c.content) << c.attr;
    EXPECT_EQ(meta.m_nCharset, c.charset) << c.attr;
  }
}

// The flag tells that href was written, whatever the link is for, so an icon link has 1 and an
// empty URL. The URL and the written text are filled when rel is stylesheet or type is text/css,
// both compared without regard to case.
TEST(HeadRecords, OnlyAStyleSheetLinkGetsItsUrl) {
  struct Case {
    const char* attr;
    int hasHref;
    const char* url;
    const char* written;
  } cases[] = {
      // Resolved against the page: the URL's text names its scheme in capitals.
      {"rel=STYLESHEET href=s.css", 1, "HTTP://box/s.css", "s.css"},
      {"type=TEXT/CSS href='a&amp;b.css'", 1, "HTTP://box/a&b.css", "a&b.css"},
      {"rel=stylesheet href=http://other/x.css", 1, "HTTP://other/x.css", "http://other/x.css"},
      {"rel=stylesheet href=flash_env:css_url", 1, "HTTP://box/flash_env:css_url", "flash_env:css_url"},
      {"rel=icon href=i.ico", 1, "", ""},
      {"rel=stylesheet", 0, "", ""},
      {"rel=stylesheet href=''", 1, "", ""},
      {"title='href=x' rel=stylesheet", 0, "", ""},
  };
  for (const auto& c : cases) {
    _TagLink link;
    // The second argument is the page's address. Its last path part is dropped when a relative
    // href is resolved, so s.css lands beside page.htm.
    link.parseAttribute(String(c.attr), String("http://box/page.htm"));
    EXPECT_EQ(link.m_fHasHref, c.hasHref) << c.attr;
    EXPECT_EQ(str(link.m_url.getHref()), c.url) << c.attr;
    EXPECT_EQ(str(link.m_strHref), c.written) << c.attr;
  }
  _TagLink link;
  // The type alone qualifies this link, since its rel is "alternate". The remaining attributes are
  // stored as written.
  link.parseAttribute(String("rel=alternate type=text/css title=Big media=screen href=b.css"), String("http://box/"));
  EXPECT_EQ(str(link.m_strRel), "alternate");
  EXPECT_EQ(str(link.m_strType), "text/css");
  EXPECT_EQ(str(link.m_strTitle), "Big");
  EXPECT_EQ(str(link.m_strMedia), "screen");
  EXPECT_EQ(str(link.m_url.getHref()), "HTTP://box/b.css");
}

TEST(HeadRecords, ScriptAndStyleTakeTheirNames) {
  _TagScript script;
  // The trailing defer has no value and must not disturb the names read before it.
  script.parseAttribute(String("SRC=a.js type=text/javascript language=JavaScript defer"));
  EXPECT_EQ(str(script.m_strSrc), "a.js");
  EXPECT_EQ(str(script.m_strType), "text/javascript");
  EXPECT_EQ(str(script.m_strLanguage), "JavaScript");
  _TagScript titled;
  titled.parseAttribute(String("title='src=x.js'"));
  // The quoted title contains "src=", which has to stay part of the title's value.
  EXPECT_TRUE(titled.m_strSrc.isEmpty());
  _TagStyle style;
  style.parseAttribute(String("media=screen TYPE=text/css"));
  EXPECT_EQ(str(style.m_strType), "text/css");
}

// Nothing is resolved here: "../up/" stays relative. The two flags record presence separately from
// the text, so a caller can tell whether href or target was written at all.
TEST(HeadRecords, BaseKeepsWhatIsWritten) {
  struct Case {
    const char* attr;
    int hasHref, hasTarget;
    const char* href;
    const char* target;
  } cases[] = {
      {"href=../up/ target=_top", 1, 1, "../up/", "_top"},
      {"HREF='http://o/x/'", 1, 0, "http://o/x/", ""},
      {"target=main", 0, 1, "", "main"},
      {"title='href=x'", 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    _TagBase base;
    base.parseAttribute(String(c.attr));
    EXPECT_EQ(base.m_fHasHref, c.hasHref) << c.attr;
    EXPECT_EQ(base.m_fHasTarget, c.hasTarget) << c.attr;
    EXPECT_EQ(str(base.m_strHref), c.href) << c.attr;
    EXPECT_EQ(str(base.m_strTarget), c.target) << c.attr;
  }
}

}  // namespace
