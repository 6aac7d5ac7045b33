// Frameset pages: the grid of the rows and cols lists, the frameset reader,
// the frame tree with its views, targets and history copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/frames/FrameGrid.h"
#include "document/frames/FrameInfo.h"
#include "document/tests/doubles/FrameServicesDouble.h"
#include "document/tests/support/MarkupPage.h"
#include "layout/frames/FrameElements.h"

namespace {

using Rect = std::vector<long>;

// Builds a frameset without markup by writing the entries straight into its slots. An empty list
// leaves the slots as constructed and counts as one row or column, which the default lists case
// relies on.
_TagFrameSet listsOf(std::vector<int32_t> rows, std::vector<int32_t> cols) {
  _TagFrameSet set(nullptr);
  for (size_t i = 0; i < rows.size(); ++i) set.m_lRowSizes[i] = rows[i];
  for (size_t i = 0; i < cols.size(); ++i) set.m_lColSizes[i] = cols[i];
  set.m_nRowCount = rows.empty() ? 1 : static_cast<int32_t>(rows.size());
  set.m_nColCount = cols.empty() ? 1 : static_cast<int32_t>(cols.size());
  return set;
}

// Turns each cell into left, top, right, bottom, so that whole grids compare with one equality.
// The order of the cells is kept and is part of what is checked: the 2 x 2 case expects the top
// row from left to right, then the bottom row.
std::vector<Rect> rects(const std::vector<FrameCell>& cells) {
  std::vector<Rect> out;
  for (const FrameCell& c : cells) out.push_back({c.left, c.top, c.right, c.bottom});
  return out;
}

// Marks a slot whose text gave no size. In the other slots a positive number is a length in pixels
// and a small negative one a percentage, so -25 stands for 25%.
constexpr int32_t E = kFrameSizeEmpty;
// The weight of a plain star. A weight is stored as the base minus its number, so 2* is the base
// minus 2, and a width of 300 over * and 2* splits into 100 and 200.
constexpr int32_t W1 = kFrameWeightBase - 1;

// Sizes are cut to whole pixels and the last cell runs to the edge: three stars in 100 take 33, 33
// and 34. Fixed sizes that do not fit shrink in proportion: 200 and 200 in 300 become 150 each,
// and the star after them gets an empty cell at the edge.
TEST(FrameGrid, ListsDivideTheFramesetAndStayInsideIt) {
  struct Case {
    const char* what;
    std::vector<int32_t> rows, cols;
    long w, h;
    std::vector<Rect> cells;
  } cases[] = {
      {"rows 50% 50%", {-50, -50}, {}, 640, 480, {{0, 0, 640, 240}, {0, 240, 640, 480}}},
      {"cols 100 *", {}, {100, W1}, 640, 100, {{0, 0, 100, 100}, {100, 0, 640, 100}}},
      {"cols 100 25% 75%: the last ends at the edge", {}, {100, -25, -75}, 640, 10,
       {{0, 0, 100, 10}, {100, 0, 234, 10}, {234, 0, 640, 10}}},
      {"cols 200 200 * shrink", {}, {200, 200, W1}, 300, 10, {{0, 0, 150, 10}, {150, 0, 300, 10}, {300, 0, 300, 10}}},
      {"cols * 2*", {}, {W1, kFrameWeightBase - 2}, 300, 10, {{0, 0, 100, 10}, {100, 0, 300, 10}}},
      {"cols * * * in 100", {}, {W1, W1, W1}, 100, 10, {{0, 0, 33, 10}, {33, 0, 66, 10}, {66, 0, 100, 10}}},
      {"rows 95 50% 50% in 100", {95, -50, -50}, {}, 10, 100, {{0, 0, 10, 95}, {0, 95, 10, 97}, {0, 97, 10, 100}}},
      {"rows 1 100% shrink like columns", {1, -100}, {}, 10, 640, {{0, 0, 10, 1}, {0, 1, 10, 640}}},
      {"cols 1 100%", {}, {1, -100}, 640, 10, {{0, 0, 1, 10}, {1, 0, 640, 10}}},
      {"cols abc,50%: an empty slot takes 0", {}, {E, -50}, 640, 10, {{0, 0, 0, 10}, {0, 0, 640, 10}}},
      {"a weight over a negative rest takes 0", {}, {600, -50, W1}, 600, 10,
       {{0, 0, 600, 10}, {600, 0, 600, 10}, {600, 0, 600, 10}}},
      {"percentages shrink into the rest", {}, {500, -80, W1}, 600, 10,
       {{0, 0, 500, 10}, {500, 0, 596, 10}, {596, 0, 600, 10}}},
      {"default lists: one cell", {}, {}, 640, 480, {{0, 0, 640, 480}}},
      {"zero width", {}, {W1, W1}, 0, 5, {{0, 0, 0, 5}, {0, 0, 0, 5}}},
      {"one pixel", {}, {W1, W1}, 1, 1, {{0, 0, 0, 1}, {0, 0, 1, 1}}},
      {"2 x 2", {-50, -50}, {-50, -50}, 100, 60,
       {{0, 0, 50, 30}, {50, 0, 100, 30}, {0, 30, 50, 60}, {50, 30, 100, 60}}},
  };
  for (const Case& c : cases) {
    // The origin is 0,0 here, so the expected edges are plain running sums of the sizes. A grid
    // with another origin is covered by the nested frameset test.
    const _TagFrameSet set = listsOf(c.rows, c.cols);
    EXPECT_EQ(rects(frameGrid(set, 0, 0, c.w, c.h)), c.cells) << c.what;
  }
}

// The base class builds the page first, then the body resets the frame double. A second FramePage
// made later in a test would therefore wipe what the test had put into the double.
struct FramePage : MarkupPage {
  explicit FramePage(const std::string& markup, const char* url = "HTTP://box/f.htm") : MarkupPage(markup, url) {
    frame_double::reset();
  }
  // Walks the root's direct children only, so a nested frameset counts as one cell. The result is
  // null when there is no frame tree or when it has fewer cells, and loops over the cells rely on
  // that for an empty tree.
  _FrameInfo* cell(int i) {
    _FrameInfo* n = page.m_pFrameRoot ? page.m_pFrameRoot->m_pChild : nullptr;
    for (; n && i > 0; --i) n = n->m_pNext;
    return n;
  }
  static Rect rect(const _FrameInfo* n) { return {n->m_lLeft, n->m_lTop, n->m_lRight, n->m_lBottom}; }
  // Keeps a missing source apart from an empty one: the first reads "(none)", the second is an
  // empty string.
  static std::string src(const _FrameInfo* n) { return n->m_szSrc ? *n->m_szSrc : "(none)"; }
};

// A second page alive beside a FramePage (one font scope at a time).
struct BarePage {
  // Parses at once but leaves the frame double untouched, so page entries already stored there
  // survive the making of this page.
  BarePage(const char* markup, const char* url)
      : page(&view, String(markup), String(url), String("text/html")) {
    page.parse();
  }
  // The view is declared before the page because the page is given its address. Members are
  // destroyed in reverse order, so the page goes first.
  TestView view;
  _HTMLPage page;
  _FrameInfo* cell(int i) {
    _FrameInfo* n = page.m_pFrameRoot ? page.m_pFrameRoot->m_pChild : nullptr;
    for (; n && i > 0; --i) n = n->m_pNext;
    return n;
  }
};

// The element tree as text: F(...) for a FRAMESET, f for a FRAME.
std::string shape(const _Tag* n) {
  std::string out;
  // Takes the siblings in order and goes down only into framesets. An outer frameset with a frame
  // and an inner pair gives F(fF(ff)). Other elements show as a question mark, so a stray node
  // makes the comparison fail.
  for (; n; n = n->m_pNext) {
    if (n->m_nID == TAG_FRAMESET) out += "F(" + shape(n->m_pChild) + ")";
    else if (n->m_nID == TAG_FRAME) out += "f";
    else out += "?";
  }
  return out;
}

// The cases fix what the reader drops: the content of NOFRAMES, and whatever follows the end of
// the outermost frameset, be it a second frameset or a late frame. An empty frameset inside
// another still gets its node.
TEST(FramesetReader, BuildsFramesetAndFrameNodesOnly) {
  struct Case {
    const char* markup;
    const char* shape;
  } cases[] = {
      {"<FRAMESET cols='50%,50%'><FRAME src=a.htm><FRAME src=b.htm></FRAMESET>", "F(ff)"},
      {"<FRAMESET cols='*,*'><FRAME src=a><FRAME src=b></frame><NOFRAMES><p>old browser</NOFRAMES></FRAMESET>",
       "F(ff)"},
      {"<FRAMESET cols='*,*'><FRAME src=a><FRAMESET rows='*,*'><FRAME src=b><FRAME src=c></FRAMESET></FRAMESET>",
       "F(fF(ff))"},
      {"<FRAMESET></FRAMESET><FRAMESET><FRAME></FRAMESET>", "F()"},
      {"<FRAMESET><FRAME src=a></FRAMESET><FRAME src=late>", "F(f)"},
      {"<B><FRAMESET cols='*'><FRAME src=a></FRAMESET>", "F(f)"},
      {"<FRAMESET cols='*,*'><FRAMESET></FRAMESET><FRAME src=b></FRAMESET>", "F(F()f)"},
  };
  for (const Case& c : cases) {
    FramePage p(c.markup);
    // The kind is required first, since the shape means something only for a frameset page.
    ASSERT_EQ(p.page.m_nContentKind, _HTMLPage::kKindFrameset) << c.markup;
    EXPECT_EQ(shape(p.page.m_pRootTag), c.shape) << c.markup;
  }
  // Text ahead of the frameset makes this a body page. The B tag in the case above has no text
  // before the frameset and does not.
  FramePage body("<P>text<FRAMESET><FRAME src=a></FRAMESET>");
  EXPECT_EQ(body.page.m_nContentKind, _HTMLPage::kKindBody);
}

// None of the 5000 framesets is closed, so the reader also meets the end of the markup while deep
// inside. The test asks only that reading and building the frame tree both finish with a result,
// and does not fix the depth that is kept.
TEST(FramesetReader, DeepNestingIsBounded) {
  std::string markup;
  for (int i = 0; i < 5000; ++i) markup += "<FRAMESET>";
  markup += "<FRAME src=x>";
  FramePage p(markup);
  EXPECT_EQ(p.page.m_nContentKind, _HTMLPage::kKindFrameset);
  EXPECT_NE(p.page.initFrameset(0, 0, 639, 479), nullptr);
}

// With more cells than elements, the spare cells keep their place but have no source. With more
// elements than cells, the surplus frames get no node. A frameset without any frames still has one
// cell that covers the page.
TEST(FrameTree, CellsPairWithElementsInDocumentOrder) {
  struct Case {
    const char* markup;
    std::vector<Rect> rects;
    std::vector<std::string> sources;
  } cases[] = {
      {"<FRAMESET rows='50%,50%'><FRAME src=a.htm><FRAME src=b.htm></FRAMESET>",
       {{0, 0, 640, 240}, {0, 240, 640, 480}},
       {"a.htm", "b.htm"}},
      {"<FRAMESET cols='*,*,*'><FRAME src=a><FRAME src=b></FRAMESET>",
       {{0, 0, 213, 480}, {213, 0, 426, 480}, {426, 0, 640, 480}},
       {"a", "b", "(none)"}},
      {"<FRAMESET cols='*,*'><FRAME src=a><FRAME src=b><FRAME src=c></FRAMESET>",
       {{0, 0, 320, 480}, {320, 0, 640, 480}},
       {"a", "b"}},
      {"<FRAMESET></FRAMESET>", {{0, 0, 640, 480}}, {"(none)"}},
  };
  for (const Case& c : cases) {
    FramePage p(c.markup);
    // The arguments are the last pixels inside the area, while a node's right and bottom lie one
    // past it: 639 and 479 give cells that end at 640 and 480.
    ASSERT_NE(p.page.initFrameset(0, 0, 639, 479), nullptr) << c.markup;
    std::vector<Rect> got;
    std::vector<std::string> sources;
    for (_FrameInfo* n = p.cell(0); n; n = n->m_pNext) got.push_back(FramePage::rect(n)), sources.push_back(FramePage::src(n));
    EXPECT_EQ(got, c.rects) << c.markup;
    EXPECT_EQ(sources, c.sources) << c.markup;
  }
}

// The second column runs from 200 to 640, and its two rows split the height of 480 at 240. The
// inner cells start at 200 and not at 0, so nested rectangles are in the coordinates of the whole
// page.
TEST(FrameTree, ANestedFramesetIsDividedOverItsOwnCell) {
  FramePage p("<FRAMESET cols='200,*'><FRAME src=l><FRAMESET rows='*,*'><FRAME src=t><FRAME src=b></FRAMESET>"
              "</FRAMESET>");
  p.page.initFrameset(0, 0, 639, 479);
  _FrameInfo* second = p.cell(1);
  // Both inner nodes must exist before their rectangles are read through the pointers.
  ASSERT_TRUE(second && second->m_pChild && second->m_pChild->m_pNext);
  EXPECT_EQ(FramePage::rect(second->m_pChild), (Rect{200, 0, 640, 240}));
  EXPECT_EQ(FramePage::rect(second->m_pChild->m_pNext), (Rect{200, 240, 640, 480}));
  EXPECT_EQ(FramePage::src(second->m_pChild->m_pNext), "b");
}

TEST(FrameTree, AResizeReusesTheNodesAndKeepsTheirSources) {
  FramePage p("<FRAMESET cols='200,*'><FRAME src=l><FRAME src=r></FRAMESET>");
  p.page.initFrameset(0, 0, 639, 479);
  _FrameInfo* right = p.cell(1);
  // The node's source now differs from the element's, which still says r. If the second
  // initFrameset read the elements again, this value would be lost.
  right->m_szSrc = std::string("HTTP://box/changed.htm");
  p.page.initFrameset(0, 0, 1279, 719);
  // The same address shows that the node was kept and not replaced, so pointers held to it stay
  // good across a resize. The fixed column stays 200 wide and the star grows from 440 to 1080.
  EXPECT_EQ(p.cell(1), right);
  EXPECT_EQ(FramePage::rect(right), (Rect{200, 0, 1280, 720}));
  EXPECT_EQ(FramePage::src(right), "HTTP://box/changed.htm");
}

TEST(FrameTree, CreateMakesViewsForFramesWithSources) {
  FramePage p("<FRAMESET cols='*,*,*'><FRAME src=a.htm name=A><FRAME src=''></FRAMESET>");
  p.page.initFrameset(0, 0, 599, 99);
  // The page's id is made the current one before the frames are linked. The lag case of the target
  // test shows that a link under an older id loads nothing.
  browserDouble().xct = p.page.m_lXctID;
  EXPECT_EQ(p.page.createFrame(&p.view), 1);
  auto* first = dynamic_cast<RecordingHtmlView*>(p.cell(0)->m_pView);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(FramePage::src(p.cell(0)), "HTTP://box/a.htm");
  ASSERT_EQ(first->calls.size(), 2u);
  EXPECT_EQ(first->calls[1], "link " + std::to_string(p.page.m_lXctID) + " HTTP://box/a.htm");
  EXPECT_EQ(p.cell(1)->m_pView, nullptr);  // source ""
  EXPECT_EQ(p.cell(2)->m_pView, nullptr);  // no element
}

TEST(FrameTree, NodeEdgeCases) {
  // The counter is static and other tests advance it, so it is set back to get known ids.
  _FrameInfo::ms_lSeqFrameNodeID = 1;
  _FrameInfo a, b, c;
  EXPECT_EQ(std::vector<long>({a.m_lFrameNodeID, b.m_lFrameNodeID, c.m_lFrameNodeID}), std::vector<long>({1, 2, 3}));
  b.m_pChild = new _FrameInfo;
  _FrameInfo copy;
  copy.copyFrmTree(&b);
  // The copy drew a fresh id when it was constructed, but copying replaces it with b's 2, and the
  // child's id is taken over too. The equal ids are what later ties a history node to its live
  // one.
  EXPECT_EQ(copy.m_lFrameNodeID, 2);
  EXPECT_EQ(copy.m_pChild->m_lFrameNodeID, b.m_pChild->m_lFrameNodeID);

  FramePage p("<FRAMESET cols='*,*'><FRAME src=x name=main><FRAME src=y name=other></FRAMESET>");
  p.page.initFrameset(0, 0, 99, 99);
  _FrameInfo* main = p.cell(0);
  // An empty source counts as success with nothing to show: create returns 1 and the node has no
  // view.
  main->m_szSrc = std::string("");
  EXPECT_EQ(main->create(1, nullptr, String("HTTP://box/"), &p.view), 1);
  EXPECT_EQ(main->m_pView, nullptr);
  _FrameInfo* other = p.cell(1);
  // Here the source is good but the view is gone. create returns 0 and makes no new view, yet it
  // has already written the full address into the node.
  other->dropView();
  EXPECT_EQ(other->create(1, nullptr, String("HTTP://box/"), &p.view), 0);
  EXPECT_EQ(FramePage::src(other), "HTTP://box/y");
}

// Names match without regard to case, so Main finds main. When two frames share a name, only the
// first takes the link. The result says whether a frame of that name was found, not whether it
// loaded: in the lag case it is 1 although no view gets the link.
TEST(FrameTargets, TheFirstFrameOfTheNameInDocumentOrderTakesTheLink) {
  struct Case {
    const char* markup;
    const char* target;
    long xctLag;  // 1: the id is no longer current
    int result;
    std::vector<int> loaded;  // per cell with a view, links taken
  } cases[] = {
      {"<FRAMESET cols='*,*'><FRAME src=a name=left><FRAME src=b name=main></FRAMESET>", "Main", 0, 1, {0, 1}},
      {"<FRAMESET cols='*,*'><FRAME src=a name=main><FRAME src=b name=main></FRAMESET>", "main", 0, 1, {1, 0}},
      {"<FRAMESET cols='*,*'><FRAME src=a name=left><FRAME src=b name=main></FRAMESET>", "main", 1, 1, {0, 0}},
      {"<FRAMESET cols='*,*'><FRAME src=a name=left><FRAME src=b name=main></FRAMESET>", "none", 0, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    FramePage p(c.markup);
    p.page.initFrameset(0, 0, 99, 99);
    browserDouble().xct = p.page.m_lXctID;
    p.page.createFrame(&p.view);
    // The id moves on only after the frames are created, so their first links go through and just
    // the targeted link is out of date.
    browserDouble().xct = p.page.m_lXctID + c.xctLag;
    EXPECT_EQ(p.page.linkTarget(p.page.m_lXctID, String(c.target), String("r2.htm")), c.result) << c.markup;
    std::vector<int> loaded;
    for (_FrameInfo* n = p.cell(0); n; n = n->m_pNext) {
      auto* v = dynamic_cast<RecordingHtmlView*>(n->m_pView);
      int links = 0;
      // Only calls that name r2.htm are counted, which leaves out the links made when the frames
      // were created. Each match adds 1.
      for (const std::string& call : v->calls) links += call.find("r2.htm") != std::string::npos;
      loaded.push_back(links);
    }
    EXPECT_EQ(loaded, c.loaded) << c.markup << " " << c.target;
    EXPECT_EQ(p.page.getTargetHandle(String("nowhere")), 0);
  }
}

TEST(FrameHistory, CopiesComparesAndSearches) {
  // The left frame shows a frameset page of its own.
  FramePage top("<FRAMESET cols='*,*'><FRAME src=inner.htm name=l><FRAME src=r.htm name=r></FRAMESET>");
  top.page.initFrameset(0, 0, 99, 99);
  browserDouble().xct = top.page.m_lXctID;
  top.page.createFrame(&top.view);
  BarePage inner("<FRAMESET rows='*,*'><FRAME src=i1.htm><FRAME src=i2.htm></FRAMESET>", "http://box/inner.htm");
  inner.page.initFrameset(0, 0, 49, 99);
  // Tells the double which page the left view shows. Copying the tree follows this entry to reach
  // the inner frames.
  frame_double::pages[top.cell(0)->m_pView] = &inner.page;

  _FrameInfo hist;
  hist.copyFrmTree(top.page.m_pFrameRoot);
  _FrameInfo* h0 = hist.m_pChild;
  // The inner page's nodes become children of the copied left node, and the flag records that they
  // came from a view and not from this page's own markup. The copied node itself holds no view.
  ASSERT_TRUE(h0 && h0->m_pChild && h0->m_fChildInView);
  EXPECT_EQ(*h0->m_pChild->m_szSrc, "i1.htm");
  EXPECT_EQ(h0->m_pView, nullptr);

  // A live node takes recorded sources, but not the children from a view.
  BarePage fresh("<FRAMESET cols='*,*'><FRAME src=inner.htm><FRAME src=r.htm></FRAMESET>", "http://box/f.htm");
  fresh.page.initFrameset(0, 0, 99, 99);
  // This child has no counterpart in the history, so taking over the history must remove it.
  fresh.cell(1)->m_pChild = new _FrameInfo;
  h0->m_pNext->m_szSrc = std::string("x.htm");
  fresh.page.m_pFrameRoot->copyFrmHistoryNode(&hist);
  EXPECT_EQ(*fresh.cell(1)->m_szSrc, "x.htm");
  EXPECT_EQ(fresh.cell(0)->m_pChild, nullptr);
  EXPECT_EQ(fresh.cell(1)->m_pChild, nullptr);

  // Only the frame whose source differs loads; fewer history siblings end it.
  top.cell(1)->m_szSrc = std::string("r.htm");
  auto* right = dynamic_cast<RecordingHtmlView*>(top.cell(1)->m_pView);
  const size_t before = right->calls.size();
  // The left frame's source equals its copy in the history, so it is not meant to load again. The
  // right one says r.htm against x.htm, and its view gets a single link with the id 7 that was
  // passed in.
  EXPECT_EQ(top.page.m_pFrameRoot->cmpFrmHistoryTreeToLink(7, &hist), 1);
  ASSERT_EQ(right->calls.size(), before + 1);
  EXPECT_EQ(right->calls.back(), "link 7 x.htm");
  _FrameInfo shortHist;
  shortHist.copyFrmTree(top.page.m_pFrameRoot);
  // Cuts the copy down to the left node alone: no right sibling and no inner frames.
  shortHist.m_pChild->deleteNext();
  shortHist.m_pChild->deleteChild();
  top.cell(0)->m_szSrc = std::string("inner.htm");
  // The comparison starts at the left frame and ends with the shorter chain. The right frame has
  // nothing to be compared with, so its call count stays where the previous comparison left it.
  EXPECT_EQ(top.page.m_pFrameRoot->m_pChild->cmpFrmHistoryTreeToLink(8, shortHist.m_pChild), 1);
  EXPECT_EQ(right->calls.size(), before + 1);

  // Searches by view and id, and a stale id.
  EXPECT_EQ(top.page.m_pFrameRoot->searchFrmHistoryNodeByView(top.cell(1)->m_pView, &hist), h0->m_pNext);
  const long id = top.page.m_pFrameRoot->searchFrmIDByView(top.cell(1)->m_pView);
  EXPECT_EQ(id, top.cell(1)->m_lFrameNodeID);
  // The id read from the live node also finds the history node, because the copy took the ids
  // over. An id that no node has gives null, as the last search shows.
  EXPECT_EQ(hist.searchFrmNodeByID(id), h0->m_pNext);
  EXPECT_EQ(hist.updateFrmHistorySRCByFrmID(id, "y.htm"), 1);
  EXPECT_EQ(*h0->m_pNext->m_szSrc, "y.htm");
  EXPECT_EQ(hist.searchFrmNodeByID(9999), nullptr);
  // The double still points at the inner page, so it is emptied before that page is destroyed at
  // the end of the test.
  frame_double::reset();
}

TEST(FrameTrust, FileSourcesOfAnUntrustedPageLoadNothing) {
  FramePage p("<FRAMESET cols='*,*'><FRAME src='file:///etc/passwd'><FRAME src=ok.htm></FRAMESET>");
  p.page.initFrameset(0, 0, 99, 99);
  browserDouble().xct = p.page.m_lXctID;
  // Capture starts after the tree is built, so the text holds only what creating the frames
  // prints.
  testing::internal::CaptureStdout();
  p.page.createFrame(&p.view);
  const std::string out = testing::internal::GetCapturedStdout();
  // The line every other refusal prints.
  EXPECT_NE(out.find("refused on an untrusted page: file:///etc/passwd\n"), std::string::npos) << out;
  // A refusal must not be reported a second time as a failed load.
  EXPECT_EQ(out.find("failed to load"), std::string::npos) << out;
  // The refused frame still has its view, but no link call ever reaches it. The frame beside it
  // loads as usual, so one refusal does not stop the rest.
  auto* fileView = dynamic_cast<RecordingHtmlView*>(p.cell(0)->m_pView);
  for (const std::string& call : fileView->calls) EXPECT_EQ(call.find("link"), std::string::npos);
  auto* httpView = dynamic_cast<RecordingHtmlView*>(p.cell(1)->m_pView);
  EXPECT_EQ(httpView->calls.back(), "link " + std::to_string(p.page.m_lXctID) + " HTTP://box/ok.htm");
}

// Ten columns by seven rows give 70 cells, one for each of the 70 frames. The test has a meaning
// only while kMaxPageViews is below 70.
TEST(FrameSlots, FramesCountInTheTopPagesViewCap) {
  std::string markup = "<FRAMESET cols='";
  for (int i = 0; i < 9; ++i) markup += "*,";
  markup += "*' rows='*,*,*,*,*,*,*'>";
  for (int i = 0; i < 70; ++i) markup += "<FRAME src=f" + std::to_string(i) + ".htm>";
  FramePage p(markup);
  testing::internal::CaptureStderr();
  // Views are made while the tree is built, without createFrame, so the message about the limit
  // appears during this call and the capture has to start before it.
  p.page.initFrameset(0, 0, 999, 699);
  const std::string out = testing::internal::GetCapturedStderr();
  int views = 0;
  // Cells beyond the limit keep their nodes and only lack a view, so the loop covers the whole row
  // of siblings and adds 1 for each view it finds.
  for (_FrameInfo* n = p.cell(0); n; n = n->m_pNext) views += n->m_pView != nullptr;
  EXPECT_EQ(views, kMaxPageViews);
  EXPECT_NE(out.find("view limit reached, not shown: FRAME"), std::string::npos);
}

}  // namespace
