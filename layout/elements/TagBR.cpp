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
  // Lines, float ends and pending floats as for every element; the pending
  // floats wait until the clearing below has moved the line.
  const uint8_t placing = s->m_fPlacingFloats;
  s->m_fPlacingFloats = 1;
  _TagBeh::reInitLayoutStatus(s, height);
  s->m_fPlacingFloats = placing;
  clearFloats(s);
  placePendingFloats(s);
}

void _TagBR::clearFloats(_LayoutStatus* s) {
  if (m_nClear == 0 || s->m_lFloatBottom == -1) return;
  const long fb = s->m_lFloatBottom;
  const long right = s->m_lX + s->m_lWidth;
  while (true) {
    auto* frame = static_cast<_LayoutStatus*>(s->m_floatStack.removeTail());
    if (!frame) {
      s->m_lFloatBottom = -1;
      return;
    }
    const bool before = frame->m_lFloatBottom == -1;
    const bool edge = m_nClear == 2 ? frame->m_lX + frame->m_lWidth > right : frame->m_lX < s->m_lX;
    if (before || (frame->m_lFloatBottom > fb && edge)) {
      if (before) s->deleteFloatFrames();
      s->m_lX = frame->m_lX;
      s->m_lWidth = frame->m_lWidth;
      s->m_lY = fb;
      s->m_lFloatBottom = frame->m_lFloatBottom;
      delete frame;
      return;
    }
    delete frame;
  }
}
