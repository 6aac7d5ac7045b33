// The text-flow elements from arbitrary bytes: their attribute readers on
// random attribute text, then trees of them (phrase elements, FONT, P, BDO,
// headings, BLOCKQUOTE, SPAN, links, lists, rules, a second BODY) laid out
// and painted into paint ports at widths 1 and 640 with focus outlines and
// list marks, and edited with setInnerHTML on random elements.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "layout/elements/BodyElements.h"
#include "layout/elements/ListElements.h"
#include "layout/elements/PhraseElements.h"
#include "layout/elements/TagA.h"
#include "layout/elements/TagHR.h"
#include "layout/flow/GetWidthStatus.h"
#include "layout/paint/DrawInfor.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/markup/TagNames.h"

namespace {

// Cursor over the input bytes. Each read moves m_pos forward, so the order of the reads decides
// which tree an input describes.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool more() const { return m_pos < m_size; }
  // Past the end this yields 0 and leaves m_pos alone, so an operation cut short by the end of the
  // input still finishes, with zero choices and empty texts.
  uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  // Attribute text: names the classes read, values and raw bytes.
  std::string attributes() {
    static const char* const kParts[] = {
        "href=",  "name=",   "size=",  "color=", "width=", "align=", "type=", "start=", "value=", "dir=",
        "noshade", "bgcolor=", "background=", "bgproperties=", "leftmargin=", "topmargin=", "onfocus=",
        "style=\"display:block;width:50%\"", "style=\"list-style-type:lower-roman\"", "-", "+", "%", "\"",
        "=", " ", "rtl", "center", "fixed", "#ff00ff", "99999999999", "-2147483648", "0", "7", "i", "A", "1"};
    std::string t;
    const int n = byte() % 12;
    for (int i = 0; i < n; ++i) {
      const uint8_t b = byte();
      // Bytes under 200 pick one of the 36 parts: 40 gives index 4, "width=". From 200 up the next
      // byte goes in raw; a raw zero ends the text early, since callers pass it on as c_str().
      if (b < 200)
        t += kParts[b % (sizeof(kParts) / sizeof(*kParts))];
      else
        t += static_cast<char>(byte());
    }
    return t;
  }
  std::string text() {
    static const char kAlphabet[] = "aab  \n&amp;\xb0";
    std::string t;
    const int n = byte() % 12;
    // The -1 keeps the closing zero out of the choice, so these texts hold no zero byte.
    for (int i = 0; i < n; ++i) t += kAlphabet[byte() % (sizeof(kAlphabet) - 1)];
    return t;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

const int kFlat[] = {TAG_B,   TAG_I,   TAG_U,      TAG_S,   TAG_TT,   TAG_SUP,   TAG_SUB,  TAG_BIG,
                     TAG_SMALL, TAG_NOBR, TAG_PRE, TAG_CENTER, TAG_FONT, TAG_P,  TAG_BDO,  TAG_SPAN,
                     TAG_H1,  TAG_H6,  TAG_BLOCKQUOTE, TAG_A, TAG_STRONG, TAG_EM, TAG_ADDRESS, TAG_DEL};
// Chosen with a literal % 7 in the operation switch; the two must change together, or an entry is
// left out or read past the end.
const int kContainers[] = {TAG_UL, TAG_OL, TAG_DL, TAG_DT, TAG_DD, TAG_LI, TAG_A};
const char* const kMarkups[] = {nullptr, "<b>bold</b>", "<span>x</span>y", "a<br>b", "", "plain"};

// Collects the elements in a list of their own, leaving out nodes without a behaviour object. The
// pointers hold until the tree is edited, so the list is made again for each edit.
std::vector<_TagBeh*> elements(_Tag* first) {
  std::vector<_TagBeh*> out;
  forEachTagFrom(first, [&](_Tag* n) {
    if (_TagBeh* b = n->getBeh()) out.push_back(b);
  });
  return out;
}

void paintAll(TestDocument& doc) {
  for (long width : {1L, 640L}) {
    doc.layoutPage(width);
    _GetWidthStatus w;
    doc.root.getBeh()->computeWidthOfTree(&w);
    PaintPort* port = zelPaintPort_Create(static_cast<int>(width), 200);
    doc.drawPaintport(port, width, 200);
    // Corners are inclusive, hence the -1: width 1 gives columns 0 to 0, width 640 gives 0 to 639.
    zelRect clip(0, 0, static_cast<int>(width) - 1, 199);
    _DrawInfor info;
    info.m_hPaintPort = port;
    info.m_pClip = &clip;
    for (_TagBeh* b : elements(doc.root.m_pChild)) {
      b->drawFocusRegion(&info, true);
      b->paintFocusRect(&info, 0, 0, 10, 10, 1);
      // Set to zero for every element, so that no region found earlier is carried into the next
      // search.
      zelRect r(0, 0, 0, 0);
      b->searchFocusRegion(r);
      if (auto* li = dynamic_cast<_TagLI*>(b)) li->drawMarkMemDC(&info);
    }
    zelPaintPort_Destroy(port);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made on the first run and kept for the whole process; later inputs share it.
  static CellFontScope* fonts = new CellFontScope(false);
  (void)fonts;
  // Clears what the previous input left in the shared double, so that a result depends on this
  // input alone.
  browserDouble().reset();
  Reader in(data, size);
  TestDocument doc;
  doc.read("i{position:absolute;left:0;top:0;z-index:5} a{border:2px solid red;display:block;width:30%}"
           " hr{background-color:#00ff00} li{list-style-type:upper-alpha}");
  int context = 0;
  doc.m_pJSContext = &context;
  {
    // The inner block ends the builder's life before the tree is laid out and painted.
    TreeBuilder build(&doc, &doc.root);
    int ops = 0;
    while (in.more() && ops++ < 300) {
      const uint8_t op = in.byte() % 7;
      // Read before the switch for every operation, also for the close and text ones that make no
      // use of it. Moving it into the cases would change what existing inputs mean.
      const std::string attr = in.attributes();
      switch (op) {
        case 0: build.open(kFlat[in.byte() % (sizeof(kFlat) / sizeof(*kFlat))], attr.c_str(), in.text().c_str()); break;
        case 1: build.openContainer(kContainers[in.byte() % 7], attr.c_str(), in.text().c_str()); break;
        case 2:
          build.close(in.byte() % 2 ? kFlat[in.byte() % (sizeof(kFlat) / sizeof(*kFlat))] : kContainers[in.byte() % 7],
                      in.text().c_str());
          break;
        case 3: build.single(in.byte() % 2 ? TAG_HR : TAG_BR, attr.c_str(), in.text().c_str()); break;
        case 4: build.body(attr.c_str()); break;
        case 5: build.text(in.text().c_str()); break;
        default: {
          // The attribute readers alone on a node of their own.
          _Tag node;
          // One node outside the document tree serves all six elements. It is declared before them
          // and so outlives them.
          node.m_strAttr = String(attr.c_str());
          _TagFONT font(&node, &doc);
          _TagHR hr(&node, &doc);
          _TagOL ol(&node, &doc);
          _TagLI li(&node, &doc);
          _TagBODY body(&node, &doc);
          _TagA a(&node, &doc, doc.m_strBaseURL);
          li.getMark(nullptr);
          a.OnFocus();
          break;
        }
      }
    }
    // The loop stops at the end of the input or after 300 operations. Once the bytes are used up
    // this reads 0, and the tree is painted without finish().
    if (in.byte() & 1) build.finish();
  }
  paintAll(doc);
  for (int edits = in.byte() % 4; edits > 0; --edits) {
    const auto all = elements(doc.root.m_pChild);
    // Guards the remainder below against a division by zero.
    if (all.empty()) break;
    all[in.byte() % all.size()]->setInnerHTML(kMarkups[in.byte() % (sizeof(kMarkups) / sizeof(*kMarkups))]);
    paintAll(doc);
  }
  return 0;
}
