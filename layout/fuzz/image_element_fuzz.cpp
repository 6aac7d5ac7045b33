// Pages of pictures from arbitrary bytes: IMG attribute texts (sizes,
// percentages, spacing, borders, alignments, maps, styles, huge and negative
// numbers) among text, links, maps and areas; pictures arriving for some
// sources; laid out at random widths, painted, clicked, walked by the
// focus, and edited with setInnerHTML. Nothing may leak or overflow.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layout/fuzz/FuzzReader.h"
#include "layout/image/FocusChoice.h"
#include "layout/image/ImageMap.h"
#include "layout/image/TagIMG.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/markup/TagNames.h"

namespace {

using Bytes = FuzzReader;

// The input bytes act as a small program: up to 24 building steps make the tree, two bits decide
// which pictures arrive, and one or two rounds then lay out, paint, query and edit the page. An
// edit made in the first round is laid out and painted by the second. Results of the queries are
// not compared with anything; the run only has to finish without a fault.
const char* const kNames[] = {"src", "width", "height", "border", "hspace", "vspace", "align", "usemap",
                              "ismap", "alt", "name", "style", "title"};
// Quoted entries keep blanks and '=' inside one value, and the last, empty entry gives a name
// followed by a bare '='.
const char* const kValues[] = {"a.gif", "b.gif", "0", "1", "-3", "50%", "200%", "2147483647", "-2147483648",
                               "99999999999", "left", "right", "middle", "top", "#m", "x#m", "#n", "\"src=a.gif\"",
                               "\"float:left;width:30px\"", "\"border:2px solid;border-left:1px solid\"",
                               "\"width:50%;height:10px\"", "abcdefgh", ""};
// Made with ImageMagick: a white pixel, and two 2 x 1 frames (red, blue)
// 10 hundredths apart.
const unsigned char kStill[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0xf0, 0x00, 0x00, 0xff,
                                0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c,
                                0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00,
                                0x3b};
const unsigned char kAnimated[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x01, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x21, 0xff, 0x0b, 0x4e, 0x45, 0x54, 0x53, 0x43, 0x41,
    0x50, 0x45, 0x32, 0x2e, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01,
    0x00, 0x00, 0x02, 0x02, 0x04, 0x0a, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
    0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x02, 0x02, 0x04, 0x0a, 0x00,
    0x3b};

// Writes up to five attributes. Names may repeat, and a byte divisible by 4 leaves the value out,
// so "src" and "a.gif" give " src=a.gif" or just " src".
std::string attributes(Bytes& in) {
  std::string t;
  for (int n = in.byte() % 6; n > 0; --n) {
    t += std::string(" ") + in.pick(kNames);
    if (in.byte() % 4) t += std::string("=") + in.pick(kValues);
  }
  return t;
}

// The pointers are borrowed from the tree, so a list must not be used after an edit that may
// remove elements. That is why each round gathers its lists anew.
std::vector<_TagBeh*> elements(_Tag* first) {
  std::vector<_TagBeh*> out;
  forEachTagFrom(first, [&](_Tag* n) {
    if (_TagBeh* b = n->getBeh()) out.push_back(b);
  });
  return out;
}

std::vector<_TagIMG*> images(_Tag* first) {
  std::vector<_TagIMG*> out;
  for (_TagBeh* b : elements(first))
    if (auto* i = dynamic_cast<_TagIMG*>(b)) out.push_back(i);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CellFontScope* fonts = new CellFontScope(false);
  (void)fonts;
  browserDouble().reset();
  Bytes in(data, size);
  TestDocument doc;
  doc.createImgLogo();
  {
    TreeBuilder build(&doc, &doc.root);
    for (int ops = 0; in.more() && ops < 24; ++ops) {
      const std::string attr = attributes(in);
      // Openings and closings are drawn independently, so links and maps may stay open, nest, or
      // be closed without having been opened. Pictures take two of the seven cases.
      switch (in.byte() % 7) {
        case 0: case 1: build.single(TAG_IMG, attr.c_str(), "t"); break;
        case 2: build.open(TAG_A, "href=/cgi/map", "link"); break;
        case 3: build.close(TAG_A, "x"); break;
        case 4: build.open(TAG_MAP, in.byte() & 1 ? "name=m" : "name=n"); break;
        case 5: build.single(TAG_AREA, in.byte() & 1 ? "shape=circle coords=\"5,5,4\" href=c" : "coords=\"0,0,9,9\""); break;
        default: build.close(TAG_MAP, "after"); break;
      }
    }
    build.finish();
  }
  // The pictures arrive after the tree is built and before the first layout. Each has its own bit,
  // so an element may also be laid out with its picture still absent.
  if (in.byte() & 1) doc.deliverImage("a.gif", std::string(reinterpret_cast<const char*>(kStill), sizeof kStill));
  if (in.byte() & 1) doc.deliverImage("b.gif", std::string(reinterpret_cast<const char*>(kAnimated), sizeof kAnimated));
  PaintPort* port = zelPaintPort_Create(96, 64);
  // The edges are inclusive: 0 to 95 and 0 to 63 cover the 96 x 64 port.
  zelRect clip(0, 0, 95, 63);
  for (int round = in.byte() % 2 + 1; round > 0; --round) {
    // Widths run from 1 to 1276 (1 + 255 * 5) and are never zero.
    doc.layoutPage(1 + in.byte() * 5);
    doc.drawPaintport(port, 96, 64);
    _DrawInfor info;
    info.m_hPaintPort = port;
    info.m_pClip = &clip;
    for (_TagIMG* i : images(doc.root.m_pChild)) {
      String target;
      // Gives -100 to 665 on both axes, so points fall before, inside and beyond the pictures.
      const long x = in.byte() * 3 - 100, y = in.byte() * 3 - 100;
      i->getHref(x, y, target);
      i->getCurFocusHref(target);
      i->drawImage(&info);
      // The same rectangle is passed through the next three calls, so the directional search
      // starts from whatever the two before it left there.
      zelRect r(0, 0, 0, 0), out;
      i->searchFocusRegion(r);
      i->getCurFocusRegion(r);
      i->getFocusRegionByDrtn(in.byte() % 7, r, out);
      // Ranges from -1 to 2, which covers a negative index and ones that may exceed the map's
      // areas.
      i->setFocusMapItem(in.byte() % 4 - 1);
    }
    const auto all = elements(doc.root.m_pChild);
    // The empty test must come first, since the index is taken modulo the list size. The edit is
    // the last step of the round, after the picture list has been used.
    if (!all.empty() && (in.byte() & 1)) all[in.byte() % all.size()]->setInnerHTML(in.byte() & 1 ? nullptr : "plain");
  }
  zelPaintPort_Destroy(port);
  return 0;
}
