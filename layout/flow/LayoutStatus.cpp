/*
 * Holds layout numbers in range and keeps an area's lists: a float saves the line frame with
 * pushFrame before narrowing it, and line breaks below the float restore it.
 */
#include "layout/flow/LayoutStatus.h"

#include "layout/tree/TagBeh.h"

namespace {
constexpr long long kPageLimit = 1LL << 30;
}

long clampAttrNumber(long long value) {
  constexpr long long kAttrLimit = 1LL << 24;
  if (value > kAttrLimit) return static_cast<long>(kAttrLimit);
  if (value < -kAttrLimit) return static_cast<long>(-kAttrLimit);
  return static_cast<long>(value);
}

long clampPage(long long value) {
  if (value > kPageLimit) return static_cast<long>(kPageLimit);
  if (value < -kPageLimit) return static_cast<long>(-kPageLimit);
  return static_cast<long>(value);
}

// Corners are clamped one by one, so a box at the limit shrinks: edges 2^30 - 5 and 2^30 moved by
// 10 both end at 2^30.
zelRect movedRect(const zelRect& r, long dx, long dy) {
  auto at = [](int32_t v, long by) { return clampPage(static_cast<long long>(v) + by); };
  return zelRect(at(r.left(), dx), at(r.top(), dy), at(r.right(), dx), at(r.bottom(), dy));
}

_LayoutStatus::~_LayoutStatus() {
  m_lineList.removeAll();
  m_floatStack.removeAll();
  m_pendingFloats.removeAll();
}

void _LayoutStatus::deleteFloatFrames() {
  void* pos = m_floatStack.m_pFirst;
  while (pos) delete m_floatStack.getNext(pos);
  m_floatStack.removeAll();
}

void _LayoutStatus::pushFrame() {
  auto* frame = new _LayoutStatus;
  frame->m_lX = m_lX;
  frame->m_lWidth = m_lWidth;
  frame->m_lFloatBottom = m_lFloatBottom;
  frame->m_nCurAlign = 1;
  m_floatStack.addTail(frame);
}

void _LayoutStatus::removeHeadSpace() {
  void* pos = m_lineList.m_pFirst;
  while (pos) {
    // Remembered because getNext moves pos on, so removing this node does not disturb the walk;
    // empty nodes that are not neutral stay.
    void* at = pos;
    auto* b = static_cast<_TagBeh*>(m_lineList.getNext(pos));
    if (!b->m_curDataText.isEmpty()) return;
    if (b->isNeutral()) m_lineList.removeAt(at);
  }
}
