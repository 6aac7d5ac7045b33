// Table trees built from arbitrary bytes through the tests' tree builder:
// rows, cells (TD and TH), nested tables, captions with links, spans,
// widths, heights, spacing, borders, colours and pictures from attribute
// texts, with words and links in the cells; laid out at widths the bytes
// choose, drawn, measured, moved, and edited with setInnerHTML. Nothing
// may divide by zero, overflow or leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "layout/flow/GetWidthStatus.h"
#include "layout/table/TableElements.h"
#include "layout/tests/support/BmpPicture.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/image/Image.h"
#include "webbase/markup/TagNames.h"

namespace {

// Cursor over the input; the sequence of reads fixes the table tree, the layout widths and the
// edit.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool more() const { return m_pos < m_size; }
  // Reads past the end give 0, which pick() turns into the first entry of its array.
  uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  // The array length is deduced, so the index stays in range when entries are added or removed.
  template <typename T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[byte() % N];
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

const char* const kNames[] = {"colspan", "rowspan",  "width",   "height", "cellspacing", "cellpadding",
                              "border",  "align",    "valign",  "nowrap", "bgcolor",     "background",
                              "frame",   "rules",    "hspace",  "vspace", "bordercolor", "bordercolorlight",
                              "class",   "style"};
// Paired with the names at random, so a colour can land in colspan and a length in align. The
// numbers include the largest signed 32-bit value and one beyond it. "bg.bmp" has to stay equal to
// the name the entry function looks up, or the backgrounds get no picture.
const char* const kValues[] = {"0",      "1",       "2",      "3",       "-2",        "50%",    "150%",
                               "1000",   "2147483647", "99999999999", "left", "right", "center",
                               "top",    "bottom",  "middle", "#ff0000", "bg.bmp",    "hsides", "rows",
                               "void",   "x",       "f",       "\"width:40%;padding:3px;border-width:2px;float:right\"",
                               "\"vertical-align:top;font-size:40px;z-index:2\"", ""};
const char* const kWords[] = {"", "a", "word", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "two words here", "x\ny"};
const char* const kMarkups[] = {nullptr, "<b>bold</b>", "a<br>b", "plain", ""};

// Zero to three name=value pairs; a name may come twice. Bytes 1, 2, 5 give one pair, "width=50%
// ".
std::string attributes(Reader& in) {
  std::string attr;
  for (int n = in.byte() % 4; n > 0; --n) {
    attr += in.pick(kNames);
    attr += "=";
    attr += in.pick(kValues);
    attr += " ";
  }
  return attr;
}

std::vector<_TagBeh*> elements(_Tag* first) {
  std::vector<_TagBeh*> out;
  forEachTagFrom(first, [&](_Tag* n) {
    if (_TagBeh* b = n->getBeh()) out.push_back(b);
  });
  return out;
}

// Runs at most 80 operations. Attributes are read before the operation's own byte, for links and
// closes too, so every operation uses up at least two bytes while input lasts.
void build(Reader& in, TestDocument& doc) {
  TreeBuilder b(&doc, &doc.root);
  int cells = 0;
  for (int ops = 0; in.more() && ops < 80; ++ops) {
    const std::string attr = attributes(in);
    switch (in.byte() % 8) {
      case 0: b.openContainer(TAG_TABLE, attr.c_str()); break;
      case 1: b.row(attr.c_str()); break;
      case 2:
      case 3:
        // Enough cells for wide grids, few enough for quick runs.
        if (++cells <= 16) b.cell(in.byte() % 4 ? TAG_TD : TAG_TH, attr.c_str(), in.pick(kWords));
        break;
      case 4:
        b.open(TAG_A, "href=x", in.pick(kWords));
        b.close(TAG_A, in.pick(kWords));
        break;
      case 5:
        // caption() may give null, and then no link bytes are read. The link is built by a second
        // builder rooted at the caption, one level deeper, so the outer builder keeps its own
        // place.
        if (_Tag* cap = b.caption(attr.c_str())) {
          TreeBuilder inCaption(&doc, cap, TestDocument::depthOf(cap) + 1, false);
          inCaption.open(TAG_A, "href=c", in.pick(kWords));
          inCaption.close(TAG_A, in.pick(kWords));
        }
        break;
      case 6: b.close(TAG_TABLE, in.pick(kWords)); break;
      default: b.single(kTestFloatTag, "", in.pick(kWords)); break;
    }
  }
  // Without this call the tree is laid out as the operations left it, open elements included.
  if (in.byte() & 1) b.finish();
}

void layoutAndDraw(Reader& in, TestDocument& doc, PaintPort* port) {
  // Widths run from 0 to 1277 (255 * 5 + 2); the second layout below takes 0 to 765. Laying out
  // the same tree twice checks that results of the first width do not upset the second.
  doc.layoutPage(static_cast<long>(in.byte()) * 5 + in.byte() % 3);
  doc.drawPaintport(port, 160, 120);
  doc.layoutPage(static_cast<long>(in.byte()) * 3);
  _GetWidthStatus w;
  doc.root.getBeh()->computeWidthOfTree(&w);
  // Shifts the finished layout, with a negative step on one axis; a following call starts from
  // these moved positions.
  doc.root.getBeh()->move(Point(3, -2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CellFontScope* fonts = new CellFontScope(true);
  (void)fonts;
  // Decoded once and shared by all runs. The static pointer keeps it alive longer than any
  // document whose resource points at it.
  static _Image* image = [] {
    auto* i = new _Image;
    const auto picture = bmp(16, 16, 0x808080);
    i->createByBMP(picture.data(), static_cast<long>(picture.size()));
    return i;
  }();
  // Its 160 x 120 size matches the area that layoutAndDraw paints.
  static PaintPort* port = zelPaintPort_Create(160, 120);
  Reader in(data, size);
  TestDocument doc;
  doc.read(".f{float:left} table.x{float:right} .x{padding:4px;background-color:#00ff00} td{text-align:center}");
  build(in, doc);
  // Null when no element of this tree asked for the picture. Set before the first layout, so that
  // drawing finds the image there.
  if (_ImageRes* res = doc.imageResource("bg.bmp")) res->m_pImage = image;
  layoutAndDraw(in, doc, port);
  if (in.byte() & 1) {
    const auto all = elements(doc.root.m_pChild);
    // The list is empty when nothing was built; the test keeps the remainder from dividing by
    // zero.
    if (!all.empty()) all[in.byte() % all.size()]->setInnerHTML(in.pick(kMarkups));
    layoutAndDraw(in, doc, port);
  }
  return 0;
}
