// Line layout: cutting element texts into slices that fit the current line
// and placing the waiting slices as pieces when a line ends.
#include "layout/flow/LayoutStatus.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/TagBeh.h"
#include "webbase/markup/TagNames.h"

namespace {
constexpr long kQuoteIndent = 48;
constexpr long kQuoteAfter = 2;

void appendToLine(_LayoutStatus* s, _TagBeh* b) {
  s->m_lineList.addTail(b);
  const long width = b->getCurDataWidth();
  if (width > 0) {
    const String& slice = b->m_curDataText;
    s->m_fLineEndsInSpace = !slice.isEmpty() && _TextOfTag::isSpace(slice.charAt(slice.length() - 1)) ? 1 : 0;
  }
  s->m_lUsed = clampPage(static_cast<long long>(s->m_lUsed) + width);
}

// White space that opens a slice is a word space only after something shown
// on the same line (the element's own box, or what already waits there)
// that does not end in one. At the start of a line it is dropped, so a
// wrapped line never begins with a blank, and where element texts meet two
// runs of white space show as one gap.
bool spaceShows(const _LayoutStatus* s, const _TagBeh* self) {
  if (self->getCurDataWidth() > 0) return true;  // the box before the element's text
  return s->m_lUsed > 0 && !s->m_fLineEndsInSpace;
}

}  // namespace

void _TagBeh::layoutToWidth(_LayoutStatus* s, long avail) {
  applyStyleToFont();
  m_lCurDataWidth = 0;
  m_curDataText = String();
  if (!m_pTag) return;
  const _TextOfTag& text = m_pTag->m_text;
  const char level = static_cast<char>(s->m_nFontSize);
  // A shown run leaves its last byte: one gap before the first word, or a
  // gap alone when the run ends the text (the blank between two elements).
  if (text.skipSpace(m_lTextPos) && spaceShows(s, this)) m_lTextPos -= 1;
  const long start = m_lTextPos;
  long width = text.getWidth_NextWord(level, &m_font, m_lTextPos);
  while (width < avail && m_lTextPos < text.length()) {
    const long before = m_lTextPos;
    const long next = width + text.getWidth_NextWord(level, &m_font, m_lTextPos);
    if (next > avail) {
      m_lTextPos = before;
      break;
    }
    width = next;
  }
  m_lCurDataWidth = width;
  m_curDataText = text.subString(start, m_lTextPos);
}

void _TagBeh::layoutBesideBox(_LayoutStatus* s, long space, long box) {
  const long start = m_lTextPos;
  if (box < space) {
    _TagBeh::layoutToWidth(s, space - box);
    // A slice that fills the line to its last pixel stays, as in the line
    // of words above.
    if (box + m_lCurDataWidth <= space) return;
  }
  m_lTextPos = start;
  m_lCurDataWidth = 0;
  m_curDataText = String();
}

void _TagBeh::layoutToEnd(_LayoutStatus* s) {
  applyStyleToFont();
  m_lCurDataWidth = 0;
  m_curDataText = String();
  if (!m_pTag || isLastData()) return;
  const _TextOfTag& text = m_pTag->m_text;
  m_curDataText = text.subString(m_lTextPos, text.length());
  m_lCurDataWidth = text.getWidth(static_cast<char>(s->m_nFontSize), &m_font);
  m_lTextPos = text.length();
}

int _TagBeh::layoutToCL(_LayoutStatus* s) {
  applyStyleToFont();
  m_lCurDataWidth = 0;
  m_curDataText = String();
  if (!m_pTag || isLastData()) return 0;
  const _TextOfTag& text = m_pTag->m_text;
  const long start = m_lTextPos;
  m_lCurDataWidth = text.getWidth_NextLine(static_cast<char>(s->m_nFontSize), &m_font, m_lTextPos);
  m_curDataText = text.subString(start, m_lTextPos);
  const char last = text.charAt(m_lTextPos - 1);
  return last == '\r' || last == '\n' ? 1 : 0;
}

void _TagBeh::layoutNode(_LayoutStatus* s) {
  applyWordSpacing();
  if (m_fPreformat) layoutPreformat(s);
  else if (m_fNoBreak || s->m_fNoWrap) layoutNonBreak(s);
  else layoutNormal(s);
  s->m_fLastNoBreak = s->m_fNoWrap ? 1 : m_fNoBreak;
}

void _TagBeh::layoutNormal(_LayoutStatus* s) {
  initLayOut();
  layoutToWidth(s, s->m_lWidth - s->m_lUsed);
  if ((s->m_lUsed != 0 || s->m_floatStack.m_pFirst) && getCurDataWidth() > s->m_lWidth - s->m_lUsed) {
    makeLine(s);
    initLayOut();
    layoutToWidth(s, s->m_lWidth);
  }
  while (!isLastData()) {
    appendToLine(s, this);
    makeLine(s);
    layoutToWidth(s, s->m_lWidth - s->m_lUsed);
  }
  appendToLine(s, this);
  if (s->m_lUsed >= s->m_lWidth) makeLine(s);
}

void _TagBeh::layoutNonBreak(_LayoutStatus* s) {
  initLayOut();
  layoutToEnd(s);
  if (!s->m_fLastNoBreak && s->m_lUsed != 0 && getCurDataWidth() > s->m_lWidth - s->m_lUsed) makeLine(s);
  appendToLine(s, this);
}

void _TagBeh::layoutPreformat(_LayoutStatus* s) {
  initLayOut();
  bool firstEmptyDropped = false;
  while (!isLastData()) {
    const int brk = layoutToCL(s);
    if (!brk) {
      appendToLine(s, this);
    } else if (getCurDataWidth() > 0) {
      appendToLine(s, this);
      makeLine(s);
    } else if (s->m_lUsed > 0) {
      // A break alone ends the line that elements before it filled (the
      // spans of highlighted code each end where the next line begins).
      makeLine(s);
    } else if (m_pTag && m_pTag->m_nID == TAG_PRE && !firstEmptyDropped) {
      firstEmptyDropped = true;
    } else {
      s->m_lY = clampPage(static_cast<long long>(s->m_lY) + m_font.getTextHeight(s->m_nFontSize));
    }
  }
}

void _TagBeh::layout(_LayoutStatus* s) {
  if (!m_fVisible || styleHidden()) return;
  const uint8_t a = m_nAlign ? m_nAlign : s->m_nDefAlign;
  applyWordSpacing();
  if (a == s->m_nCurAlign && tagID() != TAG_BR) {
    if (m_pTag && m_pTag->m_fBreak) {
      s->removeHeadSpace();
      makeLine(s);
      if (m_nCloseID == TAG_BLOCKQUOTE) {
        s->m_lX -= kQuoteIndent;
        s->m_lWidth += kQuoteIndent;
        s->m_lY += kQuoteAfter;
      } else {
        s->m_lY = clampPage(static_cast<long long>(s->m_lY) + getParaBefore());
      }
    }
    layoutNode(s);
    return;
  }
  s->removeHeadSpace();
  makeLine(s);
  s->m_nCurAlign = a;
  layoutNode(s);
}

void _TagBeh::makeLine(_LayoutStatus* s) {
  if (!s->m_lineList.m_pFirst) {
    // A break between blocks ends no line, but the next line still starts
    // below the floats it clears.
    if (s->m_pendingFloats.m_pFirst || tagID() == TAG_BR) reInitLayoutStatus(s, 0);
    return;
  }
  long x = s->m_lX;
  long height = 0;
  if (s->m_lUsed == 0) {
    if (tagID() == TAG_BR) height = m_font.getTextHeight(s->m_nFontSize);
  } else {
    if (s->m_lUsed < s->m_lWidth) {
      if (s->m_nCurAlign == kAlignRight) x += s->m_lWidth - s->m_lUsed;
      else if (s->m_nCurAlign == kAlignCenter) x += (s->m_lWidth - s->m_lUsed) / 2;
    }
    height = makeLineContent(s, x, s->m_lY, &s->m_lineList);
  }
  const long right = clampPage(static_cast<long long>(x) + s->m_lUsed);
  if (right > s->m_lMaxRight) s->m_lMaxRight = right;
  // A line that placed something of no height (a float's own line) moves
  // the next one below the active float; a line of empty slices alone (a
  // block starting after a float) leaves the next line beside it.
  if (height == 0 && s->m_lUsed > 0 && s->m_floatStack.m_pFirst) height = s->m_lFloatBottom - s->m_lY;
  reInitLayoutStatus(s, height);
}

long _TagBeh::makeLineContent(_LayoutStatus* s, long x, long y, _ObList* line) {
  long top = y, bottom = y;
  void* pos = line->m_pFirst;
  while (pos) {
    auto* b = static_cast<_TagBeh*>(line->getNext(pos));
    b->addToDataList(s, x, y);
    if (!b->curHasData()) continue;
    x = clampPage(static_cast<long long>(x) + b->getCurDataWidth());
    if (b->getCurDataTop() < top) top = b->getCurDataTop();
    if (b->getCurDataBottom() > bottom) bottom = b->getCurDataBottom();
  }
  if (top < y) {
    pos = line->m_pFirst;
    while (pos) static_cast<_TagBeh*>(line->getNext(pos))->curDataMoveY(y - top);
  }
  return bottom - top;
}

int _TagBeh::addToDataList(_LayoutStatus* s, long x, long y) {
  m_pCurData = nullptr;
  if (m_lCurDataWidth == 0) return 0;
  const long height = m_font.getTextHeight(s->m_nFontSize);
  auto* piece = new _TextObj(x, y - height, clampPage(static_cast<long long>(x) + m_lCurDataWidth), y, m_curDataText);
  m_pCurData = piece;
  m_dataList.addTail(piece);
  if (m_pDoc) m_pDoc->m_nLayoutBytes += kTextObjBytes;
  return 1;
}

void _TagBeh::reInitLayoutStatus(_LayoutStatus* s, long h) {
  s->m_lineList.removeAll();
  const long next = clampPage(static_cast<long long>(s->m_lY) + h);
  if (s->m_lFloatBottom != -1 && next >= s->m_lFloatBottom) {
    while (true) {
      auto* frame = static_cast<_LayoutStatus*>(s->m_floatStack.removeTail());
      if (!frame) {
        s->m_lFloatBottom = -1;
        break;
      }
      if (frame->m_lFloatBottom == -1 || frame->m_lFloatBottom > next) {
        // The frame from before the first float: older frames are stale.
        if (frame->m_lFloatBottom == -1) s->deleteFloatFrames();
        s->m_lX = frame->m_lX;
        s->m_lWidth = frame->m_lWidth;
        s->m_lFloatBottom = frame->m_lFloatBottom;
        delete frame;
        break;
      }
      delete frame;
    }
  }
  s->m_lY = next;
  s->m_lUsed = 0;
  placePendingFloats(s);
}

void _TagBeh::placePendingFloats(_LayoutStatus* s) {
  if (s->m_fPlacingFloats) return;
  s->m_fPlacingFloats = 1;
  // Only the floats that waited when the line began, and only while the
  // line is empty: once a float placed here has left its text on the line,
  // the next one would meet a busy line and go back on the list, and taking
  // it again would never end. The others wait for the next line, in order.
  for (int32_t waiting = s->m_pendingFloats.m_nCount; waiting > 0 && s->m_lUsed == 0; --waiting) {
    auto* f = static_cast<_TagBeh*>(s->m_pendingFloats.removeHead());
    if (!f || f == this) break;
    const uint8_t align = s->m_nCurAlign;
    const uint8_t lastNoBreak = s->m_fLastNoBreak;
    s->m_nCurAlign = kAlignLeft;
    f->layout(s);
    s->m_nCurAlign = align;
    s->m_fLastNoBreak = lastNoBreak;
  }
  s->m_fPlacingFloats = 0;
}

void _TagBeh::closeLastLine(_LayoutStatus* s) {
  makeLine(s);
  // Floats that met a busy line again while the last ones were placed wait
  // still, and the text placed with them waits on the line. Every round
  // starts an empty line, where the first waiting float is placed, so the
  // rounds are bounded by the floats that wait.
  for (int32_t rounds = s->m_pendingFloats.m_nCount + 1;
       rounds > 0 && (s->m_lineList.m_pFirst || s->m_pendingFloats.m_pFirst); --rounds)
    makeLine(s);
}
