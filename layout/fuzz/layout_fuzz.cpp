// Trees built from arbitrary bytes through the tests' tree builder (texts,
// tag ids, closing tags, marks, flags and style attributes, containers up to
// and past the depth limit), laid out at widths 1, 100 and 640, measured,
// moved, and edited with setInnerHTML on random elements. Every walk must
// end, and nothing may leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "layout/flow/GetWidthStatus.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

// Input bytes drive up to 400 building steps, and the resulting tree is laid out, measured and
// moved, then again after each of up to three edits. This subclass gives the container tags block
// layout and whole-tree measuring; the factory in the entry point installs it for them. One
// document and its tree are reused throughout, so each pass starts from what the last one left.
class Container : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void layout(_LayoutStatus* s) override { layoutBlock(s); }
  void computeWidth(_GetWidthStatus* w) override { computeWidthOfTree(w); }
};

// Past the end byte() returns 0 instead of failing, so steps may draw freely and only the loop has
// to ask more().
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool more() const { return m_pos < m_size; }
  uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  // Draws up to 23 single characters, with repeated letters weighting the choice. Entities are
  // picked letter by letter, so they mostly come out broken. The - 1 leaves out the closing NUL.
  std::string text() {
    static const char kAlphabet[] = "aaab  \n\r\t&amp;&#65;\xb0\xa1";
    std::string t;
    const int n = byte() % 24;
    for (int i = 0; i < n; ++i) t += kAlphabet[byte() % (sizeof(kAlphabet) - 1)];
    return t;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// The closing step draws from this list with a literal 9, and both container draws use a literal
// 4, so those numbers must change with the arrays.
const int kFlatTags[] = {TAG_SPAN, TAG_B, TAG_NOBR, TAG_PRE, TAG_P, TAG_BLOCKQUOTE, TAG_I, kTestFloatTag, TAG_IMG};
const int kContainers[] = {TAG_DIV, TAG_TD, TAG_UL, TAG_LI};
const char* const kAttributes[] = {
    "",
    " style='position:absolute;left:10px;top:5px'",
    " style='position:absolute;right:20px;bottom:10px'",
    " style='position:absolute;left:50%;width:50%;height:30%'",
    " style='position:absolute;left:700px;width:-5px'",
    " style='display:none'",
    " style='visibility:hidden'",
    " style='word-spacing:300px;font-size:60px;font-weight:bold'",
    " id=x class=y",
    " clear=left",
    " clear=all",
    " CLEAR=right",
    " style='position:absolute;top:99999999999px;left:-99999999999px'",
};
const char* const kMarkups[] = {nullptr, "<b>bold</b>", "<span>x</span>y", "a<br>b", "<div>d</div>", "", "plain"};

std::vector<_TagBeh*> elements(_Tag* first) {
  std::vector<_TagBeh*> out;
  forEachTagFrom(first, [&](_Tag* n) {
    if (_TagBeh* b = n->getBeh()) out.push_back(b);
  });
  return out;
}

// Lays out the same tree narrow to wide without rebuilding it, so any value left from one width
// that leaks into the next is exercised.
void layoutAll(TestDocument& doc) {
  for (long width : {1L, 100L, 640L}) doc.layoutPage(width);
  _GetWidthStatus w;
  doc.root.getBeh()->computeWidthOfTree(&w);
  doc.root.getBeh()->move(Point(3, -2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CellFontScope* fonts = new CellFontScope(false);
  (void)fonts;
  browserDouble().reset();
  Reader in(data, size);
  TestDocument doc;
  // The rules are read before any node is built. They match the SPAN tag and the " id=x class=y"
  // attribute text, so sheet styles mix with inline ones.
  doc.read("span { z-index: 2 } .y { position: absolute; right: 5px } #x { word-spacing: 2px }");
  {
    TreeBuilder build(&doc, &doc.root);
    build.setFactory([](int id, _Tag* node, _HTMLDocument* d) -> _TagBeh* {
      if (id == kTestFloatTag) return new TestFloat(node, d);
      for (int c : kContainers)
        if (id == c) return new Container(node, d);
      return nullptr;
    });
    int ops = 0;
    while (in.more() && ops++ < 400) {
      const uint8_t op = in.byte() % 8;
      const char* attr = kAttributes[in.byte() % (sizeof(kAttributes) / sizeof(*kAttributes))];
      switch (op) {
        case 0: build.open(kFlatTags[in.byte() % (sizeof(kFlatTags) / sizeof(*kFlatTags))], attr, in.text().c_str()); break;
        case 1: build.openContainer(kContainers[in.byte() % 4], attr, in.text().c_str()); break;
        case 2: build.close(in.byte() % 2 ? kFlatTags[in.byte() % 9] : kContainers[in.byte() % 4], in.text().c_str()); break;
        case 3: build.single(TAG_BR, attr, in.text().c_str()); break;
        case 4: build.text(in.text().c_str()); break;
        case 5:
          if (_TagBeh* b = build.lastNode() ? build.lastNode()->getBeh() : nullptr) {
            // One byte sets all five properties, and bit 0x40 serves twice. For example, 0x5D
            // gives no-break 1, preformat 0, align 3, font level 5, and also sets the close tag.
            const uint8_t flags = in.byte();
            b->m_fNoBreak = flags & 1;
            b->m_fPreformat = (flags >> 1) & 1;
            b->m_nAlign = (flags >> 2) & 3;
            b->m_font.m_nLevel = (flags >> 4) % 13;
            if (flags & 0x40) b->m_nCloseID = TAG_BLOCKQUOTE;
          }
          break;
        case 6:
          if (build.lastNode()) build.lastNode()->m_fBreak ^= 1;
          break;
        default:
          // Nests 250 to 313 DIVs in one step, since single openings would rarely get deep enough
          // within 400 steps.
          for (int i = in.byte() % 64 + 250; i > 0; --i) build.openContainer(TAG_DIV, "", "a");
          break;
      }
    }
    // Half the inputs skip finish(), so the builder also goes away with elements still open.
    if (in.byte() & 1) build.finish();
  }
  layoutAll(doc);
  for (int edits = in.byte() % 4; edits > 0; --edits) {
    // Gathered again for each edit, because the previous one may have deleted elements the old
    // list pointed to.
    const auto all = elements(doc.root.m_pChild);
    if (all.empty()) break;
    _TagBeh* target = all[in.byte() % all.size()];
    target->setInnerHTML(kMarkups[in.byte() % (sizeof(kMarkups) / sizeof(*kMarkups))]);
    layoutAll(doc);
  }
  return 0;
}
