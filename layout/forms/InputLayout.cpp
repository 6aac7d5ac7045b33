// The INPUT's box in the line layout and the width pass: one inline piece
// that counts once, on the first line, before the element's own text.
#include <algorithm>

#include "layout/forms/TagINPUT.h"
#include "layout/paint/DrawInfor.h"
#include "layout/tree/BrowserConfig.h"
#include "webbase/image/Image.h"

void _TagINPUT::initLayOut() {
  _TagBeh::initLayOut();
  // The flags answer different questions: whether the box has entered a line, whether its
  // coordinates are set, and whether it belongs to the line being built now.
  m_fStarted = m_fPlaced = m_fBoxCurrent = 0;
}

void _TagINPUT::getNextLineWidth_init() {
  m_fBoxCurrent = 0;
  m_fStarted = 0;
  _TagBeh::getNextLineWidth_init();
}

// The first step puts the box on the current line and later steps take it off, so lines holding
// only the element's text don't count it again.
void _TagINPUT::stepBox() {
  if (!m_fStarted) {
    m_fBoxCurrent = m_fStarted = 1;
  } else {
    m_fBoxCurrent = 0;
  }
}

int _TagINPUT::getNextLineWidth(char level) {
  // The step comes before the text is measured, so getCurDataWidth already knows whether this line
  // holds the box. A box of 100 with text pieces of 40 and 60 gives lines of 140 and 60.
  stepBox();
  return _TagBeh::getNextLineWidth(level);
}

int _TagINPUT::layoutToCL(_LayoutStatus* s) {
  stepBox();
  return _TagBeh::layoutToCL(s);
}

void _TagINPUT::layoutToEnd(_LayoutStatus* s) {
  stepBox();
  _TagBeh::layoutToEnd(s);
}

void _TagINPUT::layoutToWidth(_LayoutStatus* s, long width) {
  // Once the box is on an earlier line, only text is left and the full width is open to it.
  if (m_fStarted) {
    m_fBoxCurrent = 0;
    _TagBeh::layoutToWidth(s, width);
    return;
  }
  // The box stands before the text from here on, so a blank that opens the
  // text is the word space after the box.
  m_fBoxCurrent = m_fStarted = 1;
  layoutBesideBox(s, width, m_lWidth);
}

// The box must have been stepped over first. Otherwise an input without text would count as
// finished at once and its box would get no line.
int _TagINPUT::isLastData() const { return m_fStarted && _TagBeh::isLastData(); }

long _TagINPUT::getCurDataWidth() const { return m_lCurDataWidth + (m_fBoxCurrent ? m_lWidth : 0); }

long _TagINPUT::getCurDataTop() const {
  // y grows downwards, so the top is the smaller value and the bottom, below, the larger. Without
  // a text piece the box alone decides.
  if (m_fBoxCurrent) return m_pCurData ? std::min<long>(m_lY, m_pCurData->top()) : m_lY;
  return m_pCurData ? m_pCurData->top() : 0;
}

long _TagINPUT::getCurDataBottom() const {
  if (m_fBoxCurrent) return m_pCurData ? std::max<long>(m_lY + m_lHeight, m_pCurData->bottom()) : m_lY + m_lHeight;
  return m_pCurData ? m_pCurData->bottom() : 0;
}

void _TagINPUT::curDataMoveY(long dy) {
  // A later line may shift without the box, which stays on the first line.
  if (m_fBoxCurrent) m_lY += dy;
  _TagBeh::curDataMoveY(dy);
}

int _TagINPUT::addToDataList(_LayoutStatus* s, long x, long bottom) {
  // Only the first placing sets the box, and it moves the text start right by the box's width.
  // With bottom 200 and height 22, the box's top is 178.
  if (!m_fPlaced) {
    m_lX = x;
    m_lY = bottom - m_lHeight;
    m_fPlaced = 1;
    x += m_lWidth;
  }
  return _TagBeh::addToDataList(s, x, bottom);
}

void _TagINPUT::move(const Point& d) {
  // A positioned input keeps its place when the content around it moves.
  if (m_fPositioned) return;
  m_lX += d.x;
  m_lY += d.y;
  movePosition(d);
}

// A line may break between box and text, so the minimum is the larger of the two, while the
// maximum is their sum. A box of 100 with text at least 40 and at most 200 wide gives 100 and 300.
long _TagINPUT::getContentMinWidth(char level) { return std::max(_TagBeh::getContentMinWidth(level), m_lWidth); }

long _TagINPUT::getContentMaxWidth(char level) { return _TagBeh::getContentMaxWidth(level) + m_lWidth; }

int _TagINPUT::hasData() const {
  if (m_nType != kInputHidden) return 1;
  // A hidden input has no box to show, so it counts only when its own text produced pieces.
  return m_dataList.m_pFirst ? 1 : 0;
}

void _TagINPUT::draw(_DrawInfor* info) {
  if (!info || styleHidden()) return;
  switch (m_nType) {
    case kInputHidden: case kInputCheckbox: case kInputRadio:
      _TagBeh::draw(info);
      return;
    case kInputImage: {
      // A picture still waiting for its size is treated as absent. The box then stays empty but
      // the text after it is drawn.
      _Image* picture = m_pImageRes && !m_pImageRes->m_fWaitSize ? m_pImageRes->m_pImage : nullptr;
      if (picture && picture->isValid()) {
        const long x = info->m_lOffsetX + m_lX, y = info->m_lOffsetY + m_lY;
        if (info->toPaintPort())
          picture->drawMemDC(info->m_hPaintPort, x, y, m_lWidth, m_lHeight);
        else
          picture->draw(reinterpret_cast<void*>(info->m_hViewPort), x, y, m_lWidth, m_lHeight);
      }
      // The element's own text after the box.
      _TagBeh::draw(info);
      return;
    }
    default:
      _TagFORMFIELD::draw(info);
  }
}

int _TagINPUT::pointIn(const Point& p) {
  // The right and bottom edges are outside: m_lX 10 and width 20 cover 10 to 29.
  if (m_nType == kInputImage)
    return p.x >= m_lX && p.x < m_lX + m_lWidth && p.y >= m_lY && p.y < m_lY + m_lHeight ? 1 : 0;
  return _TagBeh::pointIn(p);
}

int _TagINPUT::drawFocusRegion(_DrawInfor* info, bool show) {
  if (m_nType == kInputHidden) return 0;
  drawFocusRect(info, static_cast<int>(m_lX), static_cast<int>(m_lY), static_cast<int>(m_lWidth),
                static_cast<int>(m_lHeight), show);
  return 1;
}
