// Block layout: an element and its child chain as a block, with absolutely
// positioned children laid out in frames of their own and moved when they
// are anchored to the right or bottom edge of the view.
#include <memory>
#include <vector>

#include "layout/flow/LayoutStatus.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/TagBeh.h"
#include "webbase/markup/TagNames.h"

namespace {

constexpr uint8_t kPositionAbsolute = 2;
constexpr uint8_t kDisplayNone = 8;
constexpr uint8_t kVisibilityHidden = 2;
// Box offsets are clamped where layout reads them.
constexpr long kOffsetLimit = 1L << 24;

enum class Finish { AtClosingNode, Alone, AtBlockEnd };

bool isSet(int32_t value) { return value != kStyleUnset32; }
bool isPercent(uint8_t unit) { return unit == kUnitPercent; }
long offset(int32_t value) {
  long v = value;
  if (v > kOffsetLimit) v = kOffsetLimit;
  if (v < -kOffsetLimit) v = -kOffsetLimit;
  return v;
}

struct ViewSize {
  long width = 0;
  long height = 0;
};

ViewSize viewSize(const _HTMLDocument* doc) {
  if (!doc || !doc->m_pView) return {};
  const zelRect r = htmlViewRect(doc->m_pView);
  return {static_cast<long>(r.right()) - r.left() + 1, static_cast<long>(r.bottom()) - r.top() + 1};
}

_LayoutStatus* makeBoxState(const _TagBeh* b, const _LayoutStatus* outer, const ViewSize& view) {
  const _StyleInfo& st = b->m_pStyle->m_info;
  auto* p = new _LayoutStatus;
  p->m_lWidth = view.width;
  p->m_nDefAlign = b->m_nAlign;
  p->m_nCurAlign = kAlignLeft;
  p->m_nFontSize = outer->m_nFontSize;
  p->m_lViewHeight = outer->m_lViewHeight;
  p->m_pPosStyle = b->m_pStyle.get();
  if (isSet(st.m_lLeft)) {
    if (!isPercent(st.m_nLeftUnit)) p->m_lX = offset(st.m_lLeft);
    p->m_lWidth -= p->m_lX;
    if (p->m_lWidth < 0) p->m_lWidth = 0;
  }
  if (isSet(st.m_lRight) && !isPercent(st.m_nRightUnit)) {
    p->m_lWidth -= offset(st.m_lRight);
    if (p->m_lWidth < 0) p->m_lWidth = 0;
  }
  if (isSet(st.m_lTop) && !isPercent(st.m_nTopUnit)) p->m_lY = offset(st.m_lTop);
  if (isSet(st.m_lWidth)) {
    p->m_lWidth = isPercent(st.m_nWidthUnit)
                      ? clampPage(static_cast<long long>(offset(st.m_lWidth)) * p->m_lWidth / 100)
                      : offset(st.m_lWidth);
  }
  if (isSet(st.m_lHeight)) {
    p->m_lFloatBottom = isPercent(st.m_nHeightUnit)
                            ? clampPage(static_cast<long long>(p->m_lViewHeight) * offset(st.m_lHeight) / 100)
                            : offset(st.m_lHeight);
  }
  p->m_lMaxRight = p->m_lX;
  return p;
}

// The node after a positioned element and its content: its own closing
// node's next, or, without a closing node in the chain, the end.
_Tag* stepOverPositioned(_Tag* n, const _TagBeh* b, const _Tag* stop) {
  _Tag* close = b->m_pCloseTag;
  if (!close) return n->m_pNext;
  for (_Tag* m = n->m_pNext; m; m = m->m_pNext) {
    if (m == close) return m;
    if (m == stop) return m;
  }
  return nullptr;
}

struct OpenBox {
  _LayoutStatusInfo* info;
  _LayoutStatus* state;
};

// Finishes one box: closes its last line, moves it when anchored right or
// bottom, and frees its state (the frames of its floats first).
void finishBox(_TagBeh* block, OpenBox box, Finish kind, _Tag* closing, const ViewSize& view) {
  _LayoutStatusInfo* info = box.info;
  _LayoutStatus* p = box.state;
  _TagBeh* e = info->m_pElement;
  if (kind != Finish::Alone) e->m_fPositioned = 0;
  block->makeLine(p);
  const _StyleInfo& st = e->m_pStyle->m_info;
  long long dy = 0, dx = 0;
  if (!isSet(st.m_lTop) && isSet(st.m_lBottom) && !isPercent(st.m_nBottomUnit))
    dy = static_cast<long long>(view.height) - offset(st.m_lBottom) - (p->m_lY - info->m_lY);
  if (!isSet(st.m_lLeft) && isSet(st.m_lRight) && !isPercent(st.m_nRightUnit)) {
    const long long right = offset(st.m_lRight);
    dx = kind == Finish::AtClosingNode ? view.width - right - (p->m_lMaxRight - info->m_lX)
                                       : view.width - right - p->m_lMaxRight - info->m_lX;
  }
  if (dx != 0 || dy != 0) {
    const Point d(clampPage(dx), clampPage(dy));
    // A box finished at once keeps its flag so that its container's moves
    // leave it in place; its own anchoring move must still reach it.
    const uint8_t positioned = e->m_fPositioned;
    e->m_fPositioned = 0;
    e->move(d);
    e->m_fPositioned = positioned;
    if (kind != Finish::Alone && e->m_pTag) {
      _Tag* n = e->m_pTag->m_pNext;
      while (n && !(kind == Finish::AtClosingNode && n == closing)) {
        _TagBeh* b = n->getBeh();
        if (!b) break;
        if (b->m_fPositioned) {
          n = stepOverPositioned(n, b, closing);
          if (!n || n == closing) break;
          continue;
        }
        b->move(d);
        n = n->m_pNext;
      }
    }
  }
  p->deleteFloatFrames();
  delete p;
  delete info;
}

}  // namespace

void _TagBeh::layoutBlock(_LayoutStatus* s) {
  s->removeHeadSpace();
  makeLine(s);
  const long indent = getIndent();
  s->m_lX += indent;
  s->m_lWidth -= indent;
  s->m_lY = clampPage(static_cast<long long>(s->m_lY) + getParaBefore());
  m_fPositioned = 0;
  layoutNode(s);

  const ViewSize view = viewSize(m_pDoc);
  std::vector<OpenBox> open;  // most recent last
  _LayoutStatus* current = s;
  for (_Tag* c = m_pTag ? m_pTag->m_pChild : nullptr; c; c = c->m_pNext) {
    _TagBeh* b = c->getBeh();
    if (!b) continue;
    // Closing boxes: the oldest open box whose closing node this is.
    for (size_t i = 0; i < open.size(); ++i) {
      if (open[i].info->m_pElement->m_pCloseTag != c) continue;
      c->m_fBreak = 0;
      while (open.size() > i) {
        OpenBox box = open.back();
        open.pop_back();
        current = box.info->m_pSaved;
        finishBox(this, box, Finish::AtClosingNode, c, view);
      }
      break;
    }
    OpenBox alone{nullptr, nullptr};
    _LayoutStatus* saved = current;
    if (c->m_nID != TAG_DIV && b->m_pStyle && b->m_pStyle->m_info.m_nPosition == kPositionAbsolute) {
      b->m_fPositioned = 1;
      auto* info = new _LayoutStatusInfo;
      info->m_pSaved = current;
      info->m_lX = current->m_lX;
      info->m_lY = current->m_lY;
      info->m_pElement = b;
      OpenBox box{info, makeBoxState(b, current, view)};
      if (b->m_pCloseTag) open.push_back(box);
      else alone = box;
      current = box.state;
    }
    if (const _Style* pos = current->m_pPosStyle) {
      const bool hidden = pos->m_info.m_nVisibility == kVisibilityHidden || pos->m_info.m_nDisplay == kDisplayNone;
      b->m_fVisible = hidden ? 0 : 1;
    }
    if (!b->m_pStyle || b->m_pStyle->m_info.m_nDisplay != kDisplayNone) b->layout(current);
    if (alone.info) {
      finishBox(this, alone, Finish::Alone, nullptr, view);
      current = saved;
    }
  }
  current->removeHeadSpace();
  closeLastLine(current);
  const bool leftOpen = !open.empty();
  while (!open.empty()) {
    OpenBox box = open.back();
    open.pop_back();
    finishBox(this, box, Finish::AtBlockEnd, nullptr, view);
  }
  // What waited on the outer line while a box stayed open to the end.
  if (leftOpen) {
    s->removeHeadSpace();
    makeLine(s);
  }
  s->m_lX -= indent;
  s->m_lWidth += indent;
  s->m_lY = clampPage(static_cast<long long>(s->m_lY) + getParaAfter());
}
