// Image-map areas from arbitrary bytes: shape names and coordinate texts
// (blanks, signs, units, huge numbers, odd counts), hit tests at points far
// inside and outside, the map's focus walk and directional choice, hrefs,
// and the two-rectangle choice with arbitrary rectangles. Nothing may
// overflow or read outside what was parsed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "layout/image/FocusChoice.h"
#include "layout/image/ImageMap.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

// Input bytes are decoded into numbers, coordinate texts and rectangles that drive one map. The
// map gets one to six areas first; the remaining bytes then feed repeated queries on it, with
// focus state carried from one pass to the next. Reads past the end give 0, so a pass that starts
// with a single byte left still completes, and more() is what ends the loop.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool more() const { return m_pos < m_size; }
  uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  // Reads the high byte first: 0, 0, 1, 2 gives 258. The shifts are done unsigned, so a set top
  // bit causes no signed overflow.
  int32_t word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
    return static_cast<int32_t>(v);
  }
  // Pieces are joined with nothing between them, so "7" and "10" make "710" unless a separator is
  // drawn.
  std::string coords() {
    static const char* const kPieces[] = {"0", "7", "10", ",", " ", "\t", "\n", "-3", "+4", "1.5", "px",
                                          "99999999999", "2147483647", "16777216", ",,", "abc"};
    std::string t;
    for (int n = byte() % 24; n > 0; --n) t += kPieces[byte() % (sizeof(kPieces) / sizeof(*kPieces))];
    return t;
  }
  zelRect rect() { return zelRect(word(), word(), word(), word()); }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

const char* const kShapes[] = {"rect", "RECTANGLE", "circle", "circ", "poly", "Polygon", "default", "", "x"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CellFontScope* fonts = new CellFontScope(false);
  (void)fonts;
  Bytes in(data, size);
  TestDocument doc;
  TreeBuilder build(&doc, &doc.root);
  auto* map = static_cast<_TagMAP*>(build.open(TAG_MAP, "name=m"));
  for (int n = in.byte() % 6 + 1; n > 0; --n) {
    std::string attr = std::string("shape=\"") + kShapes[in.byte() % (sizeof(kShapes) / sizeof(*kShapes))] +
                       "\" coords=\"" + in.coords() + "\"";
    if (in.byte() & 1) attr += " nohref";
    if (in.byte() & 1) attr += " href=\"a.htm?x=1&amp;y\" target=t";
    build.single(TAG_AREA, attr.c_str());
  }
  build.finish();
  // The remainder keeps its sign, so the first two values lie between -999 and 999.
  const zelRect image(in.word() % 1000, in.word() % 1000, 2000, 2000);
  String target;
  while (in.more()) {
    const long x = in.word(), y = in.word();
    map->getAreaHref(x, y, target);
    // Tests each area directly, whichever one the map lookup above settled on; the results are
    // dropped.
    for (_ListNode* n = map->m_areaList.m_pFirst; n; n = n->m_pNext) static_cast<_TagAREA*>(n->m_pObject)->inArea(x, y);
    zelRect r(0, 0, 0, 0);
    map->searchFocusImageAreaRegion(r, image);
    zelRect current = in.rect(), out;
    map->getFocusRegionByDrtn(in.byte() % 8, current, out, image);
    map->getCurFocusRegion(r, image);
    map->getFocusHref(target);
    // Stepping back happens only on some passes, so the focus walk both advances over several
    // passes and gets rewound.
    if (in.byte() % 5 == 0) map->resetToPrevFocusRegion();
    checkIfNearRegion(in.byte() % 8, in.rect(), in.rect(), in.rect());
  }
  return 0;
}
