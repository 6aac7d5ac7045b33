/*
 * Runs the root's block layout on a fresh state, then copies the final line and float values out
 * before that state is torn down.
 */
#include "layout/flow/PageLayout.h"

#include "layout/flow/LayoutStatus.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/Tag.h"
#include "layout/tree/TagBeh.h"

_PageLayoutResult layoutPageRoot(_HTMLDocument* doc, _Tag* root, const _PageLayoutStart& start) {
  _PageLayoutResult out;
  doc->m_lExtraRight = 0;
  doc->m_lExtraBottom = 0;
  _TagBeh* rootBeh = root ? root->getBeh() : nullptr;
  if (!rootBeh) return out;
  _LayoutStatus s;
  s.m_lX = start.x;
  s.m_lY = start.y;
  // Starts at the left edge, so a page that places nothing reports start.x.
  s.m_lMaxRight = start.x;
  s.m_lWidth = start.width;
  s.m_lViewHeight = start.viewHeight;
  s.m_nDefAlign = static_cast<decltype(s.m_nDefAlign)>(start.defAlign);
  s.m_nFontSize = static_cast<decltype(s.m_nFontSize)>(start.fontSize);
  rootBeh->layoutBlock(&s);
  out.lineY = s.m_lY;
  out.floatBottom = s.m_lFloatBottom;
  out.maxRight = s.m_lMaxRight;
  void* pos = s.m_floatStack.m_pFirst;
  while (pos) out.frameBottoms.push_back(static_cast<_LayoutStatus*>(s.m_floatStack.getNext(pos))->m_lFloatBottom);
  s.m_pendingFloats.removeAll();
  // Must follow the loop that reads the frames and precede the return, since the state's
  // destructor empties the stack without deleting them.
  s.deleteFloatFrames();
  return out;
}
