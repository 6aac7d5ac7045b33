// The page object: its paint of the page picture in z-index order, the
// z-index values, the layout request, the parse drive and the script context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/tests/doubles/PageServicesDouble.h"
#include "document/tests/support/MarkupPage.h"
#include "document/tests/support/PageTestKit.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/markup/TagNames.h"

namespace {

// The pixel as #RRGGBB (the port keeps blue in the low byte).
uint32_t pixel(PaintPort* port, int x, int y) {
  // Swaps the lowest and third bytes, keeps the second and drops the top one: 0x302010 becomes
  // 0x102030.
  const uint32_t v = static_cast<uint32_t>(zelPaintPort_GetPixel(port, x, y));
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// Lays the page out at 640 and paints it into a 640 x 480 port.
struct Painted {
  // The page must be fully built before this runs. The port is freed with the object, so pixels
  // have to be read while it is in scope.
  explicit Painted(_HTMLPage& page) : port(zelPaintPort_Create(640, 480)) {
    page.setWidth(640);
    page.layout();
    page.drawPaintport(port, 640, 480);
  }
  ~Painted() { zelPaintPort_Destroy(port); }
  PaintPort* port;
};

TEST(Page, PaintsTheBodyColourAndAnAbsoluteDiv) {
  TestPage t;
  t.build.body("bgcolor=#102030");
  t.build.openContainer(TAG_DIV,
                        " style='position:absolute;left:40px;top:50px;width:80px;height:0;border:10px solid #FF0000'");
  t.build.close(TAG_DIV);
  t.build.finish();
  Painted p(t.page);
  EXPECT_EQ(pixel(p.port, 10, 10), 0x102030u);
  // The div starts at row 50 with a 10 pixel border and no height of its own, so row 55 lies
  // inside the red top border.
  EXPECT_EQ(pixel(p.port, 60, 55), 0xFF0000u);
}

TEST(Page, OverlappingDivsPaintInZindexOrder) {
  // Both boxes are nothing but 25 pixel borders at the same corner, so (20, 20) lies in each. Red
  // comes first in the markup: with 5 it must still cover blue at 0, and with -1 it must lie
  // beneath.
  struct Case {
    int redZ;
    uint32_t seen;
  } cases[] = {{5, 0xFF0000}, {-1, 0x0000FF}};
  for (const auto& c : cases) {
    TestPage t;
    const std::string red = " style='position:absolute;left:0;top:0;width:0;height:0;border:25px solid #FF0000;z-index:" +
                            std::to_string(c.redZ) + "'";
    t.build.openContainer(TAG_DIV, red.c_str());
    t.build.close(TAG_DIV);
    t.build.openContainer(TAG_DIV,
                          " style='position:absolute;left:0;top:0;width:0;height:0;border:25px solid #0000FF;z-index:0'");
    t.build.close(TAG_DIV);
    t.build.finish();
    Painted p(t.page);
    EXPECT_EQ(pixel(p.port, 20, 20), c.seen) << c.redZ;
  }
}

TEST(Page, ZindexValuesAreDistinctSortedAndZeroAlone) {
  // Duplicates collapse and zero joins any other value: 5, 5, 3 gives 0, 3, 5. Zero by itself
  // leaves the list empty. The list is read after layout.
  struct Case {
    std::vector<int> added;
    std::vector<long> values;
  } cases[] = {{{5, 5, 3}, {0, 3, 5}}, {{0}, {}}, {{-2, 7}, {-2, 0, 7}}};
  for (const auto& c : cases) {
    TestPage t;
    for (int z : c.added) t.page.addToZindex(z);
    t.page.setWidth(640);
    t.page.layout();
    ASSERT_EQ(t.page.nZindex(), static_cast<int>(c.values.size()));
    const long* v = t.page.pZindex();
    EXPECT_EQ(std::vector<long>(v, v + t.page.nZindex()), c.values);
  }
  const int32_t a = 3, b = -4;
  // The arguments are pointers to the values, and the result is exactly 1, -1 or 0, in ascending
  // order.
  EXPECT_EQ(compareZindex(&a, &b), 1);
  EXPECT_EQ(compareZindex(&b, &a), -1);
  EXPECT_EQ(compareZindex(&a, &a), 0);
}

TEST(Page, SameWidthLeavesTheLayoutRequest) {
  TestPage t;
  t.page.setWidth(640);
  // layout returns 1 when it did the work and clears the request; with no request pending it
  // returns 0, as the second call shows.
  EXPECT_EQ(t.page.layout(), 1);
  EXPECT_EQ(t.page.m_fNeedLayout, 0);
  t.page.setWidth(640);
  EXPECT_EQ(t.page.m_fNeedLayout, 0);
  EXPECT_EQ(t.page.layout(), 0);
  t.page.setWidth(320);
  EXPECT_EQ(t.page.m_fNeedLayout, 1);
}

TEST(Page, LayoutActsOnBodyPagesOnly) {
  TestView view;
  // Blanks alone leave the page undecided.
  _HTMLPage page(&view, String(" \r\n\t"), String("http://box/a.htm"), String());
  page.parse();
  EXPECT_EQ(page.m_nContentKind, _HTMLPage::kKindUndecided);
  page.setWidth(640);
  EXPECT_EQ(page.layout(), 0);
  long width = 640;
  // The width goes in by reference, and a page that is not a body page sets it to 0 besides
  // returning 0.
  EXPECT_EQ(page.layoutBody(0, 0, width), 0);
  EXPECT_EQ(width, 0);
}

// The page reaches its content's last row, the top margin above the
// content counted: a page with a margin is taller by it, so that its end
// can be scrolled to.
TEST(Page, TheLaidOutHeightHoldsTheTopMarginAndAllTheContent) {
  // The margin text needs its leading space, as it is joined straight onto the body tag. Each call
  // lays out a page of its own.
  auto height = [](const char* margin) {
    MarkupPage p(std::string("<html><body") + margin + "><img width=600 height=1500>x</body></html>");
    p.page.setWidth(640);
    p.page.layout();
    return p.page.m_lLayoutHeight;
  };
  const long plain = height("");
  EXPECT_GE(plain, 1500);
  // Measured against the plain page, because the text beside the picture makes the exact height
  // depend on more than the 1500 rows.
  EXPECT_EQ(height(" topmargin=150"), plain + 150);
  EXPECT_EQ(height(" marginheight=40"), plain + 40);
}

// A parser that records what reaches it.
class RecordingParser : public _HTMLParser {
 public:
  explicit RecordingParser(std::vector<std::string>* log) : m_log(log) {}
  void initParse(const String& text, _Tag* at) override {
    m_log->push_back("init " + std::string(text.data(), static_cast<size_t>(text.length())) +
                     (at && at->m_nID == 255 ? " root" : ""));
  }
  void parse() override { m_log->push_back("parse"); }
  int append(const String& text) override {
    m_log->push_back("append " + std::string(text.data(), static_cast<size_t>(text.length())));
    // Differs from the 0 that appendToParser must return when no parser is running.
    return 7;
  }

 private:
  std::vector<std::string>* m_log;
};

class RecordingPage : public _HTMLPage {
 public:
  RecordingPage() : _HTMLPage(nullptr, String("<p>"), String("http://box/"), String()) {}
  _HTMLParser* newParser() override {
    // The parser writes into the page's own log, so the entries can still be read after the page
    // has dropped the parser.
    auto* p = new RecordingParser(&log);
    // While it runs, text goes to its stream.
    running = p;
    return p;
  }
  std::vector<std::string> log;
  _HTMLParser* running = nullptr;
};

TEST(Page, ParseRunsOneParserOnTheRootAndDropsIt) {
  RecordingPage page;
  EXPECT_EQ(page.appendToParser(String("a")), 0);  // no parser runs
  page.parse();
  // The exact log also shows that the text appended before the parse was dropped, not kept for the
  // parser.
  EXPECT_EQ(page.log, (std::vector<std::string>{"init <p> root", "parse"}));
  EXPECT_EQ(page.m_parserList.m_pFirst, nullptr);
  EXPECT_EQ(page.m_nContentKind, _HTMLPage::kKindUndecided);
  EXPECT_EQ(page.appendToParser(String("b")), 0);
}

TEST(Page, TheViewsPageGetsAScriptContextReleasedAfterTheTree) {
  // The counters are shared by all tests in the program, so only the change from their starting
  // values is checked.
  const int made = page_double::contextsMade, released = page_double::contextsReleased;
  {
    TestView view;
    _HTMLPage page(&view, String(""), String("http://box/"), String());
    EXPECT_EQ(page_double::contextsMade, made + 1);
    EXPECT_EQ(page.m_hWindow, view.m_hWindow);
    // Without a view no context is made, so the end of the block releases one context for two
    // pages.
    _HTMLPage bare(nullptr, String(""), String("http://box/"), String());
    EXPECT_EQ(bare.m_pJSContext, nullptr);
  }
  EXPECT_EQ(page_double::contextsReleased, released + 1);
}

TEST(Page, MarqueeTimerPeriodAndRemovedMarquees) {
  struct Case {
    std::vector<const char*> delays;
    long ticks;
  } cases[] = {{{"scrolldelay=60", "scrolldelay=85"}, 6}, {{}, 100}};
  // Delays of 60 and 85 must give 6; a page without marquees gives 100, the value also expected
  // once removal has emptied the list.
  for (const auto& c : cases) {
    TestPage t;
    _TagBeh* div = t.build.openContainer(TAG_DIV, "", "");
    for (const char* attr : c.delays) {
      t.build.openContainer(TAG_MARQUEE, attr, "x");
      t.build.close(TAG_MARQUEE);
    }
    t.build.close(TAG_DIV);
    t.build.finish();
    EXPECT_EQ(t.page.getMarqueeTimeout(), c.ticks);
    _Tag* children = div->m_pTag->m_pChild;
    // The subtree is unhooked before removal, so the div that stays keeps no pointer to removed
    // nodes.
    div->m_pTag->m_pChild = nullptr;
    t.page.removeTagTree(children);
    EXPECT_EQ(t.page.m_tagMarqueeList.m_pFirst, nullptr);
    EXPECT_EQ(t.page.getMarqueeTimeout(), 100);
  }
}

TEST(Page, SmallAccessors) {
  TestPage t;
  EXPECT_EQ(t.page.setXctID(42), 42);
  EXPECT_EQ(t.page.getXctID(), 42);
  // No body attributes were given, so these are the values a page starts with.
  EXPECT_EQ(t.page.getBodyDefaultFontSize(), 0);
  EXPECT_EQ(t.page.getBodyDefaultAlign(), 1);
  EXPECT_FALSE(t.page.hasCtrl());
  EXPECT_EQ(t.page.isValidTag(t.page.m_pBody, 4), 0);
  EXPECT_EQ(t.page.m_strBaseURL.equals(String("http://box/page.htm")), true);
}

}  // namespace
