// The width pass: the narrowest and the widest the content of a box can be.
#include "layout/flow/GetWidthStatus.h"
#include "layout/flow/LayoutStatus.h"
#include "layout/tree/TagBeh.h"
#include "webbase/markup/TagNames.h"

namespace {
// This is the left indent, in pixels, that computeWidth takes back when a quote closes, so it must
// equal what was added when the quote opened.
constexpr long kQuoteIndent = 48;
}

// Closes the run of content that may not be broken and returns 1 only when it raised the minimum.
// With m_lCurMin 30, indent 48 and minimum 70, the run is 78, so the minimum becomes 78. A second
// call then finds no run and returns 0.
int _TagBeh::changeLineForMin(_GetWidthStatus* w) {
  if (w->m_lCurMin < 1) return 0;
  const long run = w->m_lCurMin + w->m_lIndent;
  w->m_lCurMin = 0;
  if (run <= w->m_lMinWidth) return 0;
  w->m_lMinWidth = run;
  return 1;
}

// The widest line is closed before the unbreakable run. The result speaks of the minimum alone, so
// a line that raised only the maximum still gives 0.
int _TagBeh::changeLineForMaxMin(_GetWidthStatus* w) {
  if (w->m_lCurMax > 0) {
    const long line = w->m_lCurMax + w->m_lIndent;
    if (line > w->m_lMaxWidth) w->m_lMaxWidth = line;
    w->m_lCurMax = 0;
  }
  return changeLineForMin(w);
}

void _TagBeh::getNextLineWidth_init() { m_lTextPos = 0; }

int _TagBeh::getNextLineWidth(char level) {
  if (!m_pTag) return 0;
  const _TextOfTag& text = m_pTag->m_text;
  m_lCurDataWidth = text.getWidth_NextLine(level, &m_font, m_lTextPos);
  if (m_lTextPos <= 0) return 0;
  // The character just before the position reached shows why the piece ended: CR or LF means a
  // real line break, which computeContentWidth uses to close the line.
  const char last = text.charAt(m_lTextPos - 1);
  return last == '\r' || last == '\n' ? 1 : 0;
}

long _TagBeh::getContentMinWidth(char level) { return m_pTag ? m_pTag->m_text.getMinWidth(level, &m_font) : 0; }
long _TagBeh::getContentMaxWidth(char level) { return m_pTag ? m_pTag->m_text.getWidth(level, &m_font) : 0; }

void _TagBeh::computeContentWidth(_GetWidthStatus* w) {
  const char level = static_cast<char>(w->m_nFontSize);
  w->m_nAlign = m_nAlign;
  // Preformatted text does not wrap, so each piece counts in full towards both minimum and
  // maximum. The piece after the last break stays open, and what follows in the same line adds to
  // it.
  if (m_fPreformat) {
    getNextLineWidth_init();
    while (!isLastData()) {
      const int brk = getNextLineWidth(level);
      w->m_lCurMax = clampPage(static_cast<long long>(w->m_lCurMax) + getCurDataWidth());
      w->m_lCurMin = clampPage(static_cast<long long>(w->m_lCurMin) + getCurDataWidth());
      if (brk) changeLineForMaxMin(w);
    }
    return;
  }
  const long whole = getContentMaxWidth(level);
  w->m_lCurMax = clampPage(static_cast<long long>(w->m_lCurMax) + whole);
  if (m_fNoBreak || w->m_fNoWrap) {
    w->m_lCurMin = clampPage(static_cast<long long>(w->m_lCurMin) + whole);
    return;
  }
  // Wrapping text may part from its neighbours, so the run before it is closed and its own minimum
  // stands alone. A pending 20 and a text minimum of 50 give 50, not 70, while the maximum adds
  // both.
  changeLineForMin(w);
  w->m_lCurMin += getContentMinWidth(level);
  changeLineForMin(w);
}

void _TagBeh::computeWidth(_GetWidthStatus* w) {
  if (!m_fVisible || styleHidden()) return;
  applyStyleToFont();
  if (m_nCloseID == TAG_BLOCKQUOTE) {
    // The indent shrinks only when the stack gives up an entry, so a closing tag without an open
    // quote leaves it unchanged.
    if (w->m_quoteStack.removeHead()) w->m_lIndent -= kQuoteIndent;
  }
  // This comparison must come before computeContentWidth, which stores this element's alignment in
  // w and would hide the change.
  if ((m_pTag && m_pTag->m_fBreak) || m_nAlign != w->m_nAlign) changeLineForMaxMin(w);
  computeContentWidth(w);
}

void _TagBeh::computeWidthOfTree(_GetWidthStatus* w) {
  // Whatever is pending was gathered under the old indent and must be closed before the indent
  // grows. For the same reason the closing call below comes before the indent is taken back.
  changeLineForMaxMin(w);
  w->m_lIndent += getIndent();
  computeContentWidth(w);
  for (_Tag* c = m_pTag ? m_pTag->m_pChild : nullptr; c; c = c->m_pNext)
    if (_TagBeh* b = c->getBeh()) b->computeWidth(w);
  changeLineForMaxMin(w);
  w->m_lIndent -= getIndent();
}
