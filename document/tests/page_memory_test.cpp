// A page's memory bound counts what the page builds: its nodes, their text
// and its layout, never what other threads of the process allocate or free
// meanwhile; what the page counted goes back when its nodes or the page go.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/parser/HTMLTreeBuilder.h"
#include "document/tests/support/MarkupPage.h"
#include "layout/tree/TagBeh.h"
#include "webbase/image/DecodeBudget.h"
#include "webbase/tests/PythonDocPages.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;
constexpr const char* kUrl = "http://box/long.htm";
constexpr const char* kCutLine = "page memory bound reached, not shown: the rest of ";

// What a neighbour thread does once the page's parse has begun: it is run
// (and joined) at the parse's first style copy.
std::function<void()> g_neighbour;

void runNeighbourOnce(const _TagBeh*, const _TagBeh*) {
  if (!g_neighbour) return;
  std::thread(std::move(g_neighbour)).join();
  g_neighbour = nullptr;
}

// A style copy at its head (the neighbour's moment), then some thousand
// nodes; the last paragraph has the id "last".
std::string longPage(int paragraphs) {
  std::string text = "<html><body><b>start <i>here</i></b>";
  for (int i = 0; i < paragraphs; ++i) text += "<p>paragraph " + std::to_string(i) + " of the page</p>";
  return text + "<p id=last>end</p></body></html>";
}

// Parses the page with the neighbour's work run in its parse; the standard
// output of the parse.
std::string parseWithNeighbour(MarkupPage& p, std::function<void()> work) {
  g_neighbour = std::move(work);
  _HTMLTreeBuilder::s_copyStyleHook = runNeighbourOnce;
  testing::internal::CaptureStdout();
  p.page.parse();
  const std::string out = testing::internal::GetCapturedStdout();
  _HTMLTreeBuilder::s_copyStyleHook = nullptr;
  g_neighbour = nullptr;
  return out;
}

TEST(PageMemory, APageIsCutOrNotByWhatItBuildsWhateverOtherThreadsDo) {
  std::vector<std::unique_ptr<char[]>> held;
  // Blocks a neighbour thread takes or frees (never touched: the allocator
  // counts them all the same).
  auto takeBlock = [&held] { held.emplace_back(new char[64 * kMiB]); };
  auto freeBlock = [&held] { held.clear(); };
  struct Case {
    const char* what;
    size_t roomLeft;  // what the page's bound leaves before the parse
    bool heldBefore;  // a neighbour's block is in use before the parse
    int work;         // 0 nothing, 1 takes a block, 2 frees it, 3 decodes a picture of the page
    bool cut;
  } cases[] = {
      {"a page that fits", 32 * kMiB, false, 0, false},
      {"a page past its room", 256 << 10, false, 0, true},
      {"a neighbour takes 64 MiB", 32 * kMiB, false, 1, false},
      {"a neighbour frees 64 MiB", 256 << 10, true, 2, true},
      {"a picture of the page is decoded", 100 * kMiB, false, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    held.clear();
    if (c.heldBefore) takeBlock();
    MarkupPage p(longPage(4000), kUrl, false);
    PageMemory& record = *p.page.memory();
    ASSERT_TRUE(record.take(record.limit() - c.roomLeft));
    std::function<void()> work;
    if (c.work == 1) work = takeBlock;
    if (c.work == 2) work = freeBlock;
    if (c.work == 3) {
      // As a loader thread does: the picture's pixels are taken from the
      // page's bound before they are allocated.
      work = [&] {
        const DecodeBudgetScope budget(&record);
        if (decodeMayKeep(64 * kMiB)) takeBlock();
      };
    }
    const std::string out = parseWithNeighbour(p, work);
    EXPECT_EQ(out.find(kCutLine + std::string(kUrl)) != std::string::npos, c.cut) << out;
    EXPECT_EQ(p.page.getTagObjById("last") == nullptr, c.cut);
  }
}

TEST(PageMemory, WhatAPageCountedGoesBackWithItsNodesAndWithThePage) {
  std::shared_ptr<PageMemory> record;
  {
    MarkupPage p(longPage(500), kUrl, false);
    p.page.parse();
    const size_t parsed = p.page.memory()->used();
    p.page.setWidth(640);
    p.page.layout();
    const size_t built = p.page.memory()->used();
    // Some hundred bytes a paragraph, and more with its layout.
    EXPECT_GT(parsed, size_t{500} * 200);
    EXPECT_LT(parsed, size_t{500} * 4000);
    EXPECT_GT(built, parsed);
    // A script's innerHTML replaced again and again holds what its last
    // markup builds, not the sum of all.
    _TagBeh* last = p.page.getTagObjById("last");
    ASSERT_TRUE(last);
    last->setInnerHTML("<b>one</b> two");
    p.page.m_fNeedLayout = 1;
    p.page.layout();
    const size_t once = p.page.memory()->used();
    for (int i = 0; i < 50; ++i) {
      last->setInnerHTML(("<b>one</b> two " + std::to_string(i % 10)).c_str());
      p.page.m_fNeedLayout = 1;
      p.page.layout();
    }
    EXPECT_LE(p.page.memory()->used(), once + 64);
    record = p.page.memory();
  }
  EXPECT_EQ(record->used(), 0u);
}

// Markup a script inserts past the bound is cut with a line that names it,
// once for the page however often it is inserted.
TEST(PageMemory, AnInsertPastTheBoundIsReportedAsTheInsertedMarkup) {
  MarkupPage p("<html><body><div id=d>before</div></body></html>", kUrl);
  PageMemory& record = *p.page.memory();
  ASSERT_TRUE(record.take(record.limit() - record.used() - (64 << 10)));
  _TagBeh* div = p.page.getTagObjById("d");
  ASSERT_TRUE(div);
  std::string markup;
  for (int i = 0; i < 2000; ++i) markup += "<p>inserted " + std::to_string(i) + "</p>";
  testing::internal::CaptureStdout();
  for (int step = 0; step < 3; ++step) div->setInnerHTML(markup.c_str());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, std::string("page memory bound reached, not shown: the rest of the markup a script inserted into ") +
                     kUrl + "\n");
  EXPECT_TRUE(p.page.getTagObjById("d"));
}

// Twenty photos of 1280x720 decoded for the page while its inline frames'
// documents are read: the frames' pages, the densest of the documentation,
// are shown whole beside them.
TEST(PageMemory, DocumentationFramesBesideTwentyPhotosAreNotCut) {
  const std::string index = pythondoc::readPage(std::string(pythondoc::kRoot) + "/genindex-all.html");
  const std::string os = pythondoc::readPage(std::string(pythondoc::kRoot) + "/library/os.html");
  if (index.empty() || os.empty()) GTEST_SKIP() << "python3.11-doc is not installed";
  MarkupPage top("<html><body><iframe src=genindex-all.html></iframe><iframe src=os.html></iframe></body></html>");
  std::vector<std::unique_ptr<char[]>> photos;
  auto decodePhotos = [&] {
    const DecodeBudgetScope budget(top.page.memory().get());
    for (int i = 0; i < 20; ++i)
      if (decodeMayKeep(size_t{1280} * 720 * 4)) photos.emplace_back(new char[size_t{1280} * 720 * 4]);
  };
  std::string out;
  std::vector<std::unique_ptr<_HTMLPage>> frames;
  for (const std::string* text : {&index, &os}) {
    frames.push_back(std::make_unique<_HTMLPage>(&top.view, String(text->c_str()), String("file:///doc/frame.html"),
                                                 String("text/html"), &top.page));
    g_neighbour = frames.size() == 1 ? std::function<void()>(decodePhotos) : nullptr;
    _HTMLTreeBuilder::s_copyStyleHook = runNeighbourOnce;
    testing::internal::CaptureStdout();
    frames.back()->parse();
    frames.back()->setWidth(1280);
    frames.back()->layout();
    out += testing::internal::GetCapturedStdout();
    _HTMLTreeBuilder::s_copyStyleHook = nullptr;
  }
  g_neighbour = nullptr;
  EXPECT_EQ(photos.size(), 20u);
  EXPECT_EQ(out.find("page memory bound reached"), std::string::npos) << out;
  EXPECT_LT(top.page.memory()->used(), top.page.memory()->limit());
}

}  // namespace
