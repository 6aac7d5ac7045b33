// Shared pieces of the layout tests: a page with the cell font, a builder on
// its root, the pieces of an element, and the test float (a left float 100
// wide and 50 high, as block boxes push their frames).
#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include "layout/flow/LayoutStatus.h"
#include "layout/tests/support/CellFont.h"
#include "layout/tests/support/TestDocument.h"
#include "layout/tests/support/TreeBuilder.h"

struct Box {
  long left, top, right, bottom;
  bool operator==(const Box& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};
inline std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.left << "," << b.top << "," << b.right << "," << b.bottom << ")";
}

inline std::vector<Box> piecesOf(const _TagBeh* b) {
  std::vector<Box> out;
  void* pos = b->m_dataList.m_pFirst;
  while (pos) {
    auto* t = static_cast<_TextObj*>(b->m_dataList.getNext(pos));
    out.push_back({t->left(), t->top(), t->right(), t->bottom()});
  }
  return out;
}

class TestFloat : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void layout(_LayoutStatus* s) override {
    if (s->m_lUsed > 0 && !s->m_fPlacingFloats) {
      s->m_pendingFloats.addTail(this);
      return;
    }
    // A float at the start of a line ends what waits there (empty slices).
    if (!s->m_fPlacingFloats) makeLine(s);
    ++placed;
    alignWhenPlaced = s->m_nCurAlign;
    const long c = s->m_lY + 50;
    if (s->m_lFloatBottom == -1 || c < s->m_lFloatBottom) {
      s->pushFrame();
      s->m_lFloatBottom = c;
    }
    s->m_lX += 100;
    s->m_lWidth -= 100;
  }
  int placed = 0;
  int alignWhenPlaced = -1;
};

// Element id the builder turns into a TestFloat.
constexpr int kTestFloatTag = 200;

class PageTest {
 public:
  explicit PageTest(bool fiveTable = false) : fonts(fiveTable), build(&doc, &doc.root) {
    build.setFactory([](int id, _Tag* node, _HTMLDocument* d) -> _TagBeh* {
      return id == kTestFloatTag ? new TestFloat(node, d) : nullptr;
    });
  }
  CellFontScope fonts;
  TestDocument doc;
  TreeBuilder build;
};
