// A frameset view's stop reaches the views of its frames.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "browser/tests/support/ScriptPageKit.h"
#include "document/frames/FrameInfo.h"

namespace {

class FramesetStop : public ScriptPageKit {};

// The frame nodes of the page in document order.
std::vector<_FrameInfo*> frames(_HTMLPage* page) {
  std::vector<_FrameInfo*> out;
  std::vector<_FrameInfo*> pending;
  if (page->m_pFrameRoot && page->m_pFrameRoot->m_pChild) pending.push_back(page->m_pFrameRoot->m_pChild);
  while (!pending.empty()) {
    _FrameInfo* n = pending.back();
    pending.pop_back();
    if (n->m_pNext) pending.push_back(n->m_pNext);
    if (n->m_pChild) pending.push_back(n->m_pChild);
    else out.push_back(n);
  }
  return out;
}

TEST_F(FramesetStop, StopsTheLoadsOfEveryFrame) {
  struct Case {
    const char* name;
    const char* markup;
    size_t frames;
  };
  const Case cases[] = {
      {"two frames", "<html><frameset cols=\"*,*\"><frame src=\"a.htm\"><frame src=\"b.htm\"></frameset></html>", 2},
      {"nested frameset",
       "<html><frameset cols=\"*,*\"><frame src=\"a.htm\"><frameset rows=\"*,*\"><frame src=\"b.htm\">"
       "<frame src=\"c.htm\"></frameset></frameset></html>",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _HTMLPage* page = load(c.markup);
    ASSERT_NE(page->initFrameset(0, 0, 1279, 719), nullptr);
    const std::vector<_FrameInfo*> nodes = frames(page);
    ASSERT_EQ(nodes.size(), c.frames);
    // Each frame shows a page with pictures still arriving.
    std::vector<std::unique_ptr<_HtmlDocView>> views;
    for (_FrameInfo* node : nodes) {
      views.push_back(std::make_unique<_HtmlDocView>());
      views.back()->m_lCurLoadImg = 3;
      node->m_pView = views.back().get();
    }
    view->stopGO();
    for (const auto& v : views) EXPECT_EQ(v->m_lCurLoadImg, 0);
    // The views are the test's: the nodes let go of them before the page goes.
    for (_FrameInfo* node : nodes) node->m_pView = nullptr;
  }
}

}  // namespace
