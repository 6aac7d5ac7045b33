// Pages from arbitrary bytes, built with layout's test tree builder into the
// page object: links, DIVs with z-indexes and positions, forms, pictures and
// maps; laid out at widths 1 and 640, painted, with the contents of some
// DIVs removed as an inner-HTML change does, laid out and painted again, a
// part of it painted anew, then the page deleted. Nothing may leak,
// overflow or stay listed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/tests/support/PageTestKit.h"
#include "layout/elements/TagDIV.h"
#include "layout/fuzz/FuzzReader.h"
#include "layout/paint/PagePaint.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/markup/TagNames.h"

namespace {

using Bytes = FuzzReader;

const char* const kDivStyles[] = {"", " style='z-index:3'", " style='z-index:-2;position:absolute;left:5px;top:5px'",
                                  " style='position:absolute;width:2147483647px;z-index:-2147483648'",
                                  " style='float:left;width:30px'", " style='visibility:hidden;z-index:9'"};

std::vector<_Tag*> divs(_Tag* first) {
  std::vector<_Tag*> out;
  forEachTagFrom(first, [&](_Tag* n) {
    if (dynamic_cast<_TagDIV*>(n->getBeh())) out.push_back(n);
  });
  return out;
}

// One port for every pass of a run: each fresh port costs the run its page
// faults under ASan.
constexpr int kPortWidth = 96, kPortHeight = 64;

void paint(_HTMLPage& page, long width, PaintPort* port) {
  page.setWidth(width);
  page.m_fNeedLayout = 1;
  page.layout();
  page.drawPaintport(port, kPortWidth, kPortHeight);
}

// A few remote keys with the view following the focus, and pointer hits.
void keys(_HTMLPage& page, Bytes& in) {
  for (int k = 0; k < 4 && in.more(); ++k) {
    const int code = 1 + in.byte() % 6;
    if (code <= 4)
      page.FocusNextRegionByDrtn(code);
    else
      page.FocusNextClickRegion(code);
    zelRect visible(0, 0, kPortWidth - 1, kPortHeight - 1);
    if (page.m_pCurFocus) page.ChangeRcViewRegion(visible);
    page.pointIn(Point(in.byte(), in.byte()));
  }
  int index = 0, tag = 0, area = 0;
  page.getFocusItem(index, tag, area);
  page.initCurFocus(index, tag, area);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CellFontScope* fonts = new CellFontScope(false);
  (void)fonts;
  Bytes in(data, size);
  TestView view;
  _HTMLPage page(&view, String(""), String("http://box/page.htm"), String("text/html"));
  makeBodyPage(page);
  {
    TreeBuilder build(&page, page.m_pRootTag, 1);
    for (int ops = 0; in.more() && ops < 12; ++ops) {
      switch (in.byte() % 9) {
        case 0: build.openContainer(TAG_DIV, in.pick(kDivStyles), "d"); break;
        case 1: build.close(TAG_DIV, "x"); break;
        case 2: build.open(TAG_A, " href=a.htm", "link"); break;
        case 3: build.close(TAG_A, "y"); break;
        case 4: build.open(TAG_FORM, " action=f.cgi"); break;
        case 5: build.single(TAG_INPUT, in.byte() & 1 ? " type=text name=a" : " type=image src=i.gif"); break;
        case 6: build.single(TAG_IMG, in.byte() & 1 ? " src=p.gif usemap=#m" : " src=q.gif"); break;
        case 7: build.open(TAG_MAP, " name=m"); build.single(TAG_AREA, " coords=0,0,9,9 href=c"); build.close(TAG_MAP); break;
        default: build.close(TAG_FORM, "z"); break;
      }
    }
    build.finish();
  }
  PaintPort* port = zelPaintPort_Create(kPortWidth, kPortHeight);
  paint(page, 1, port);
  paint(page, 640, port);
  keys(page, in);
  for (_Tag* div : divs(page.m_pRootTag->m_pChild)) {
    if (!(in.byte() & 1)) continue;
    _Tag* children = div->m_pChild;
    div->m_pChild = nullptr;
    page.removeTagTree(children);
    break;  // the other DIVs may have been inside it
  }
  paint(page, 1 + in.byte() * 3, port);
  // A part of the canvas painted again, as an arriving picture's box is,
  // anywhere on it and past its edges.
  const int left = in.byte() - 32, top = in.byte() - 32;
  repaintPagePart(&page, page.m_pRootTag, port, zelRect(left, top, left + in.byte(), top + in.byte()));
  keys(page, in);
  zelPaintPort_Destroy(port);
  return 0;
}
