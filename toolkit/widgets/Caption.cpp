/*
 * Lays a title strip over the top of its parent view and runs the button in it. AdjustPosition
 * derives the strip, the button and the parent's origin from the parent's width and the glyph
 * height. Drawing and hit testing both use the button rectangle stored there, so they agree only
 * after it has run.
 */
#include "toolkit/widgets/Caption.h"

#include "toolkit/draw/Colors.h"
#include "toolkit/core/Message.h"
#include "toolkit/draw/ViewPort.h"

namespace {
bool inside(const zelRect& r, long x, long y) { return x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom(); }
}  // namespace

// The rectangles start out empty and get their real size in AdjustPosition. The caption keeps a
// font and glyph sizes of its own beside those handed to Label.
Caption::Caption(int kind, intptr_t id, int glyphW, int glyphH, const char* fontName)
    : Label(zelRect(0, 0, 0, 0), 0x100, static_cast<int>(zelBLACK), -1, -1, nullptr),
      m_nCapGlyphW(glyphW), m_nCapGlyphH(glyphH), m_Button(0, 0, 0, 0), m_fHasButton(kind != 1) {
  m_pCapFont = widgetFont(fontName, &m_nCapGlyphW, &m_nCapGlyphH);
  m_nId = id;
  m_nForeColor = zelWHITE;
  m_nBackColor = zelBLUE;
}

// With a parent 200 wide and glyphs 12 high, the origin becomes (0, -19), the strip runs from (4,
// -16) to (195, -1), and the button from (178, 2) to (189, 13) inside it. Without a parent only
// the base step runs.
void Caption::AdjustPosition() {
  const int h = m_nCapGlyphH;
  if (m_pParent) {
    const int P = m_pParent->rect().size().width;
    m_pParent->origin() = Point(0, -(h + 7));
    m_Rect = zelRect(4, -(h + 4), P - 5, -1);
    if (m_fHasButton) {
      const int Wc = P - 8;
      m_Button = zelRect(Wc - h - 2, 2, Wc - 3, h + 1);
    }
  }
  Pane::AdjustPosition();
}

void Caption::DrawButton(ViewPort& vp) {
  const zelRect& b = m_Button;
  if (m_fPressed)
    vp.Bevel(b, zelDARK, zelWHITE);
  else
    vp.Bevel(b, zelWHITE, zelDARK);
  vp.ForeColor(zelTRANSPARENT);
  vp.FillColor(zelGRAY);
  vp.Rectangle(b.left() + 1, b.top() + 1, b.right() - 1, b.bottom() - 1);
  vp.ForeColor(zelBLACK);
  vp.Line(b.left() + 3, b.top() + 3, b.right() - 3, b.bottom() - 3);
  vp.Line(b.left() + 3, b.bottom() - 3, b.right() - 3, b.top() + 3);
}

void Caption::Draw(ViewPort& vp) {
  vp.ForeColor(zelTRANSPARENT);
  vp.FillColor(m_nBackColor);
  vp.Rectangle(clientRect());
  if (m_Text.length() > 0) {
    vp.ForeColor(m_nForeColor);
    vp.FontStyle(1);
    vp.MoveTo(16, (H() - m_nCapGlyphH) / 2);
    vp.SizeDrawString(m_Text, -1, m_nCapGlyphW, m_nCapGlyphH, m_pCapFont);
    vp.FontStyle(0);
  }
  if (m_fHasButton) DrawButton(vp);
}

void Caption::Deliver(const Event& e) {
  if (e.msg() == zelMSG_PENDOWN && e[2] == 1) {
    if (m_fHasButton && inside(m_Button, e[0], e[1])) {
      m_fPenDown = 1;
      m_fPressed = 1;
      ViewPort vp(*this);
      DrawButton(vp);
      CapturePen();
    } else {
      SendNotify(zelMSG_CAPTIONDOWN, m_nId);
    }
  } else if (e.msg() == zelMSG_PENUP && e[2] != 1) {
    // A release counts only if the press began on the button.
    if (!m_fHasButton || !m_fPressed || !m_fPenDown) return;
    m_fPenDown = 0;
    m_fPressed = 0;
    ReleasePen();
    ViewPort vp(*this);
    DrawButton(vp);
    // Sliding off the button before letting go cancels: it is drawn raised again, but
    // zelMSG_CAPTIONUP is not sent.
    if (inside(m_Button, e[0], e[1])) SendNotify(zelMSG_CAPTIONUP, m_nId);
  } else if (e.msg() != zelMSG_PENDOWN && e.msg() != zelMSG_PENUP) {
    Widget::Deliver(e);
  }
}
