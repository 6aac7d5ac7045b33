// A document view scrolled at random over pages made of random pieces (tall
// and short blocks, text, tables, marquees, pictures without data, floats):
// page steps of any size both ways, top and end, relayouts and marquee
// ticks between them, and pictures arriving (painted in their boxes with
// the others that came meanwhile). Each draw must leave a canvas that holds
// the view, whether a whole page, a band moved along it or its visible part.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "browser/fuzz/FuzzViewStage.h"
#include "browser/script/ScriptEngine.h"
#include "browser/view/HtmlDocView.h"
#include "document/page/HTMLPage.h"
#include "layout/fuzz/FuzzReader.h"
#include "layout/tests/support/BmpPicture.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/WinSys.h"
#include "webbase/image/Image.h"
#include "webbase/markup/TagNames.h"

namespace {

const char* const kPieces[] = {
    "<div style='height:HHpx;background-color:#c04020'>block</div>",
    "<p>some words of text, <a href=x.htm>a link</a> and more words</p>",
    "<table border=1 width=70%><tr><td>cell</td><td height=HH>tall cell</td></tr></table>",
    "<marquee height=HH scrollamount=40>moving <b>text</b></marquee>",
    "<img src=pHH.png width=120 height=HH>",
    "<div style='float:left;width:200px;height:HHpx;background-color:#2040c0'>float</div>",
    "<pre>one\ntwo\nthree</pre>",
    "<br clear=all>",
    "<h1>heading</h1>",
    "<div style='height:HH0px'>very tall</div>",
    "<marquee height=HH><a href=m.htm>a moving link</a></marquee>",
    "<form><input type=text value=words><select><option>one<option>two</select><input type=submit></form>",
};

struct Stage : FuzzViewStage {
  Stage() : FuzzViewStage(319, 239) {}
  void load(const std::string& markup) {
    _HTMLPage* page = open(markup.c_str());
    page->setWidth(320);
    page->layout();
    view->m_rcPage = zelRect(0, 0, 319, 239);
  }
  // The canvas holds the visible part of the page after a draw (a page
  // made shorter under the view is shown as far as it goes).
  void draw() {
    view->OnDraw(nullptr);
    PaintPort* canvas = view->m_pPaintPort;
    if (!canvas) return;
    const Point at = canvas->origin();
    const zelRect& v = view->m_rcPage;
    if (v.bottom() < std::max<long>(240, view->document()->m_lLayoutHeight) &&
        v.right() < std::max<long>(320, view->document()->m_lLayoutWidth) &&
        (v.left() < at.x || v.top() < at.y || v.right() >= at.x + canvas->Width() ||
         v.bottom() >= at.y + canvas->Height())) {
      std::fprintf(stderr, "the canvas at %d,%d (%dx%d) misses the view %d,%d-%d,%d\n", at.x, at.y, canvas->Width(),
                   canvas->Height(), v.left(), v.top(), v.right(), v.bottom());
      abort();
    }
  }

  // The first picture of the page still without one arrives: its boxes
  // wait, painted now or with the next that come.
  void arrive(bool paintNow) {
    for (_ListNode* n = view->document()->m_imgResSet.m_pFirst; n; n = n->m_pNext) {
      auto* res = static_cast<_ImageRes*>(n->m_pObject);
      if (res->m_pImage && res->m_pImage->isValid()) continue;
      auto image = std::make_unique<_Image>();
      const std::vector<unsigned char> data = bmp(4, 3, 0x40a060);
      if (!image->createByBMP(data.data(), static_cast<long>(data.size()))) return;
      res->adoptImage(std::move(image));
      view->drawDocImage(res);
      break;
    }
    if (paintNow) view->paintOwedParts();
  }
};

std::string page(FuzzReader& in) {
  std::string markup = "<html><body bgcolor=#f0f0e0>";
  for (int n = in.byte() % 32; n > 0 && in.more(); --n) {
    std::string piece = in.pick(kPieces);
    const std::string size = std::to_string(1 + in.byte() * 8);
    for (size_t at = piece.find("HH"); at != std::string::npos; at = piece.find("HH", at)) piece.replace(at, 2, size);
    markup += piece;
  }
  return markup + "</body></html>";
}

}  // namespace

// Each page has a script context: leaks are checked at exit.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzWithoutLeakCheckPerInput(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Stage& stage = fuzzStage<Stage>();
  FuzzReader in(data, size);
  stage.load(page(in));
  stage.draw();
  while (in.more() && stage.view->document()) {
    const long step = 1 + in.byte() * 16;
    switch (in.byte() % 11) {
      case 0:
      case 1:
      case 2:
        stage.view->mfx_PageMoveDown(step);
        break;
      case 3:
      case 4:
        stage.view->mfx_PageMoveUp(step);
        break;
      case 5:
        stage.view->mfx_PageMoveEnd();
        break;
      case 6:
        stage.view->mfx_PageMoveTop();
        break;
      case 7:
        // An arrow: from the focus, or with none from what the view shows.
        stage.view->mfx_FocusMove(nullptr, 1 + in.byte() % 4);
        break;
      case 9:
      case 10:
        stage.arrive(in.byte() % 2 == 0);
        break;
      default:
        // A picture or a script changed the page: laid out and painted anew.
        stage.view->refresh();
        break;
    }
    stage.draw();
    stage.view->document()->drawMarquee(stage.view->m_rcPage, stage.view->m_hView, true);
  }
  return 0;
}
