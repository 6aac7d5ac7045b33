#include "layout/elements/TagBR.h"

#include "layout/flow/LayoutStatus.h"
#include "layout/tree/AttributeWalk.h"
#include "webbase/markup/HTMLAttr.h"

_TagBR::_TagBR(_Tag* tag, _HTMLDocument* doc) : _TagBeh(tag, doc) {
  const String attr = tag ? static_cast<const String&>(tag->m_strAttr) : String();
  long pos = 0, end = 0;
  while (!attr.isEmpty() && _HTMLAttr::getLToken(pos, end, attr)) {
    const String name = attr.subString(pos, end);
    if (name.equalsIgnoreCase(String("clear"))) {
      char code = static_cast<char>(m_nClear);
      _HTMLAttr::parseBrClear(end, attr, code);
      m_nClear = static_cast<uint8_t>(code);
    } else {
      skipAttributeValue(end, attr);
    }
    pos = end + 1;
  }
}

void _TagBR::reInitLayoutStatus(_LayoutStatus* s, long height) {
  // Lines, float ends and pending floats as for every element. A float that
  // waited for this line came with the text before the break, so it is
  // placed first and the clearing goes past it too.
  _TagBeh::reInitLayoutStatus(s, height);
  clearFloats(s);
}

// The float frames are bands down the page: the current lines' edges until
// the float bottom, then each saved frame's edges until its own bottom, the
// last (bottom -1) those from before the first float. The line after the
// break goes down to the first band that no float of the cleared side
// narrows, compared with that last band, and takes its edges: below every
// float of that side, whichever ends last.
void _TagBR::clearFloats(_LayoutStatus* s) {
  if (m_nClear == 0 || s->m_lFloatBottom == -1) return;
  const _ListNode* oldest = s->m_floatStack.m_pFirst;
  const auto* outer = oldest ? static_cast<const _LayoutStatus*>(oldest->m_pObject) : nullptr;
  const long left = outer ? outer->m_lX : s->m_lX;
  const long right = outer ? outer->m_lX + outer->m_lWidth : s->m_lX + s->m_lWidth;
  auto cleared = [&](const _LayoutStatus& band) {
    const bool leftFree = band.m_lX <= left;
    const bool rightFree = band.m_lX + band.m_lWidth >= right;
    if (m_nClear == 1) return leftFree;
    if (m_nClear == 2) return rightFree;
    return leftFree && rightFree;
  };
  if (outer && cleared(*s)) return;
  long top = s->m_lFloatBottom;  // where the next band begins
  while (auto* frame = static_cast<_LayoutStatus*>(s->m_floatStack.removeTail())) {
    const bool first = frame->m_lFloatBottom == -1;
    if (first || cleared(*frame)) {
      if (first) s->deleteFloatFrames();
      s->m_lX = frame->m_lX;
      s->m_lWidth = frame->m_lWidth;
      s->m_lFloatBottom = frame->m_lFloatBottom;
      if (top > s->m_lY) s->m_lY = top;
      delete frame;
      return;
    }
    if (frame->m_lFloatBottom > top) top = frame->m_lFloatBottom;
    delete frame;
  }
  s->m_lFloatBottom = -1;
  if (top > s->m_lY) s->m_lY = top;
}
