// Frameset pages from arbitrary bytes: markup of FRAMESET and FRAME tags
// with random rows and cols lists through the tree builder, the frame tree
// laid over random rectangles (0 and 1 pixel wide among them), the views
// made, the tree copied into a history entry and back, and the grid over
// random slot lists. Every cell must lie inside the view; nothing may
// leak, overflow or stay listed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/frames/FrameGrid.h"
#include "document/frames/FrameInfo.h"
#include "document/page/HTMLPage.h"
#include "layout/frames/FrameElements.h"
#include "layout/fuzz/FuzzReader.h"
#include "layout/tests/support/BrowserDouble.h"
#include "webbase/markup/TagNames.h"

namespace {

const char* const kLists[] = {"*", "*,*", "200,*", "50%,50%", "1,100%", "abc,50%", "95,50%,50%", "0,0,0",
                              "2147483647,*", "-5,3*", "10%,20%,*,*,*,*,*,*,*,*,*,*", "", "*,2*,3*"};
const char* const kSources[] = {"a.htm", "", "file:///etc/passwd", "flash_env:homepage", "http://x/", "#"};

std::string markup(FuzzReader& in) {
  std::string out;
  int open = 0;
  for (int i = 0; i < 40 && in.more(); ++i) {
    switch (in.byte() % 6) {
      case 0:
      case 1:
        out += std::string("<FRAMESET rows='") + in.pick(kLists) + "' cols='" + in.pick(kLists) + "'>";
        ++open;
        break;
      case 2:
      case 3: out += std::string("<FRAME src='") + in.pick(kSources) + "' name=" + in.word("mM", 2, 3) + ">"; break;
      case 4:
        out += "</FRAMESET>";
        --open;
        break;
      default: out += in.raw(); break;
    }
  }
  (void)open;
  return out;
}

void checkInside(const _FrameInfo* node, long w, long h) {
  for (; node; node = node->m_pNext) {
    if (node->m_lLeft < 0 || node->m_lTop < 0 || node->m_lRight > w || node->m_lBottom > h ||
        node->m_lLeft > node->m_lRight || node->m_lTop > node->m_lBottom)
      std::abort();
    checkInside(node->m_pChild, w, h);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  initPaser();
  FuzzReader in(data, size);
  // The grid alone over random slots.
  _TagFrameSet lists(nullptr);
  for (int i = 0; i < kFrameSizeSlots; ++i) {
    lists.m_lColSizes[i] = static_cast<int32_t>(static_cast<uint32_t>(in.byte()) << 24 | in.byte() << 8 | in.byte());
    lists.m_lRowSizes[i] = static_cast<int8_t>(in.byte()) * 13;
  }
  lists.m_nColCount = in.byte() % 12;
  lists.m_nRowCount = in.byte() % 12;
  const long gw = in.byte() % 3 == 0 ? in.byte() % 2 : in.byte() * 7, gh = in.byte();
  for (const FrameCell& c : frameGrid(lists, 0, 0, gw, gh))
    if (c.left < 0 || c.right > gw || c.top < 0 || c.bottom > gh || c.left > c.right || c.top > c.bottom) std::abort();

  // A page of framesets over a few views.
  TestView view;
  _HTMLPage page(&view, String(markup(in).c_str()), String("http://box/f.htm"), String("text/html"));
  page.parse();
  browserDouble().xct = page.m_lXctID;
  for (int pass = 0; pass < 3; ++pass) {
    const long w = in.byte() % 4 == 0 ? in.byte() % 2 : in.byte() * 5, h = in.byte() * 3;
    if (!page.initFrameset(0, 0, w - 1, h - 1)) break;
    checkInside(page.m_pFrameRoot->m_pChild, w, h);
    if (pass == 0) page.createFrame(&view);
    _FrameInfo history;
    history.copyFrmTree(page.m_pFrameRoot);
    page.m_pFrameRoot->copyFrmHistoryNode(&history);
    page.m_pFrameRoot->cmpFrmHistoryTreeToLink(page.m_lXctID, &history);
    page.linkTarget(page.m_lXctID, String(in.word("mM", 2, 3).c_str()), String("t.htm"));
  }
  return 0;
}
