/*
 * Turns pen, key and focus messages into button state, repaints and notifications. Deliver sets
 * the pressed and focus flags, and Select applies a completed click to the check state of kinds 2
 * and 3. The drawing methods read those flags, so a flag has to change before the repaint that
 * shows it. Full paints and check repaints are built in a PaintPort of the button's size and then
 * copied to the view, while a focus change draws its mark straight into the view.
 */
#include "toolkit/widgets/Button.h"

#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"
#include "toolkit/core/Message.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/draw/Resource.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/WinSys.h"

Button::Button(const zelRect& rect, int kind, intptr_t id, int glyphW, int glyphH, const char* fontName)
    : Widget(rect, id), m_nGlyphW(glyphW), m_nGlyphH(glyphH), m_nKind(kind) {
  // The glyph sizes go in by address, so widgetFont can replace the requested ones. Text is later
  // measured and drawn with whatever is stored after this call.
  m_pFont = widgetFont(fontName, &m_nGlyphW, &m_nGlyphH);
  m_nForeColor = zelBLACK;
  m_nBackColor = zelGRAY;
  if (kind == 0) m_nFlags = (m_nFlags & ~kFrameMask) | 0x7000;
  if (kind == 1) m_nFlags = (m_nFlags & ~kFrameMask) | 0x6000;
}

void Button::Deliver(const Event& e) {
  intptr_t self = reinterpret_cast<intptr_t>(this);
  switch (e.msg()) {
    case zelMSG_PENDOWN:
      // A press carries 1 in e[2] and a release something else. A second press before the release
      // is ignored, so capture and notification happen once.
      if (e[2] != 1 || m_fPressed) return;
      m_fPressed = 1;
      m_fPenDown = 1;
      // Kinds 2 and 3 are left out because DrawCheck draws nothing while the button is pressed.
      if (m_nKind <= 1) RedrawNow();
      // With the pen captured, a release outside the button still arrives here and can undo the
      // pressed state.
      CapturePen();
      SendNotify(zelMSG_PRESSED, m_nId);
      return;
    case zelMSG_PENUP: {
      if (e[2] == 1 || !m_fPressed || !m_fPenDown) return;
      // Cleared before Select runs, because DrawCheck returns early while m_fPressed is set and
      // the new check state would not be drawn.
      m_fPressed = 0;
      m_fPenDown = 0;
      if (m_nKind <= 1) RedrawNow();
      ReleasePen();
      Point p(static_cast<long>(e[0]), static_cast<long>(e[1]));
      LogicToAbs(p);
      // The release position is turned into screen coordinates and looked up. Letting go elsewhere
      // cancels the click: no state change and no zelMSG_CLICKED.
      if (Accept(p) == this) {
        Select();
        SendNotify(zelMSG_CLICKED, m_nId);
      }
      return;
    }
    case zelMSG_KEY:
      // Key 13 counts as a whole click, without the pressed look or zelMSG_PRESSED. Other keys are
      // passed on.
      if (e[0] == 13) {
        Select();
        SendNotify(zelMSG_CLICKED, m_nId);
      } else {
        PassOn(zelMSG_KEY, e[0], e[1]);
      }
      return;
    case zelMSG_KEYCTRL:
    case zelMSG_KEYSHIFT:
    case zelMSG_KEYOTHER:
      PassOn(e.msg(), e[0], e[1]);
      return;
    case zelMSG_SETFOCUS:
    case zelMSG_KILLFOCUS: {
      m_fFocused = e.msg() == zelMSG_SETFOCUS;
      ViewPort vp(*this);
      DrawFocus(vp);
      SendNotify(m_fFocused ? zelMSG_GOTFOCUS : zelMSG_LOSTFOCUS, m_nId, self);
      return;
    }
    default:
      Widget::Deliver(e);
  }
}

intptr_t Button::Value(int key) const { return key == kValueCheck ? m_nCheck : Widget::Value(key); }

void Button::Value(int key, intptr_t value) {
  if (key == kValueCheck) {
    SetCheck(static_cast<int>(value));
    RedrawCheck();
  } else if (key == kValueTabStop) {
    // Only the value 1 turns the tab stop on; 2, for instance, turns it off.
    m_fTabStop = value == 1;
  } else {
    Widget::Value(key, value);
  }
}

void Button::SetFocus() {
  if (!m_fFocused && WinSys::theWinSys()) WinSys::theWinSys()->GetFocus(this);
}

// A click can set kind 2 but not clear it, so clicking a set one changes nothing. Kind 3 flips
// between 0 and 1, and any other even state, such as 2, becomes 1. Kinds 0 and 1 keep no state.
void Button::Select() {
  if (m_nKind == 2) {
    if (m_nCheck == 0) {
      m_nCheck = 1;
      RedrawCheck();
    }
  } else if (m_nKind == 3) {
    m_nCheck = (m_nCheck % 2 == 0) ? 1 : 0;
    RedrawCheck();
  }
}

void Button::Draw(ViewPort& vp) {
  PaintPort canvas(W(), H());
  DrawPaint(canvas);
  vp.MoveTo(m_Origin);
  vp.Draw(canvas);
}

void Button::RedrawCheck() {
  ViewPort vp(*this);
  PaintPort canvas(W(), H());
  DrawCheck(canvas);
  vp.MoveTo(m_Origin);
  vp.Draw(canvas);
}

void Button::DrawPaint(PaintPort& c) {
  if (m_nKind == 2 || m_nKind == 3) {
    DrawCheck(c);
  } else {
    // p shifts the text by one pixel and swaps the light and dark edges, which makes the button
    // look pushed in.
    const int w = W(), h = H(), p = m_fPressed ? 1 : 0;
    if (m_nKind == 0) {
      c.ForeColor(zelBLACK);
      c.Line(0, h - 1, w - 1, h - 1);
      c.Line(w - 1, 0, w - 1, h - 2);
    } else {
      c.ForeColor(zelGRAY);
      c.Line(0, h - 1, 1, h - 1);
      c.Line(w - 2, h - 1, w - 1, h - 1);
      c.Pixel(w - 1, h - 2);
      c.Line(w - 1, 0, w - 1, 1);
      c.ForeColor(zelBLACK);
      c.Line(2, h - 1, w - 3, h - 1);
      c.Line(w - 1, 2, w - 1, h - 3);
    }
    c.ForeColor(p ? m_nBackColor : zelWHITE);
    c.Line(0, h - 2, 0, 0);
    c.Line(0, 0, w - 2, 0);
    c.ForeColor(p ? zelWHITE : m_nBackColor);
    c.Line(1, h - 2, w - 2, h - 2);
    c.Line(w - 2, h - 2, w - 2, 1);
    c.FillColor(m_nBackColor);
    c.ForeColor(zelTRANSPARENT);
    c.Rectangle(1, 1, w - 3, h - 3);
    if (m_nKind == 1) {
      c.ForeColor(p ? m_nBackColor : zelWHITE);
      c.Pixel(0, 0);
      c.ForeColor(p ? zelWHITE : m_nBackColor);
      c.Pixel(w - 2, h - 2);
    }
    if (m_Text.length() > 0) {
      int tw = VRQ_FontAPI_GetTextWidth(m_pFont, m_Text, -1, m_nGlyphW, m_nGlyphH, 0);
      // Centres the text. With w = 80, tw = 40 and the button pressed, it starts at 1 + (80 - 40)
      // / 2 = 21.
      c.MoveTo(p + (w - tw) / 2, p + (h - m_nGlyphH) / 2);
      c.ForeColor(m_nForeColor);
      c.SizeDrawString(m_Text, -1, m_nGlyphW, m_nGlyphH, m_pFont);
    }
    // The corner marks go on last, since they cover parts of the edges drawn above.
    if (m_nKind == 1) {
      c.ForeColor(zelBLACK);
      c.Line(0, 0, 1, 0);
      c.Pixel(0, 1);
      c.Line(w - 3, 0, w - 2, 0);
      c.Pixel(w - 2, 1);
      c.Line(0, h - 2, 1, h - 2);
      c.Pixel(0, h - 3);
      c.Line(w - 3, h - 2, w - 2, h - 2);
      c.Pixel(w - 2, h - 3);
    }
  }
  if (m_fFocused) DrawPaintFocus(c);
}

void Button::DrawCheck(PaintPort& c) {
  if (m_fPressed) return;
  c.MoveTo(0, 0);
  Bitmap* picture = m_nKind == 2 ? BMP_Radiobtn : BMP_Checkbtn;
  if (!picture || (m_nCheck != 0 && m_nCheck != 1)) return;
  // The picture holds two states of equal height, the cleared one on top. In a picture 26 rows
  // high, the set state starts at row 13.
  int half = picture->Height() / 2;
  bool clearRadio = m_nKind == 2 && m_nCheck == 0;
  if (clearRadio) c.Transparent(255);
  c.Draw(*picture, 0, m_nCheck == 0 ? 0 : half, picture->Width(), half);
  // Set back to -1 so that later drawing on the same canvas is not affected.
  if (clearRadio) c.Transparent(-1);
}

// One body serves both the view and the canvas. Kind 0 gets a rectangle two pixels in from the
// edge, black with the focus and gray without, so drawing it again after a loss wipes the mark.
// Kind 2 merely has its colour set, and nothing is drawn for the other kinds.
template <class Port>
void Button::FocusMark(Port& port) {
  const int w = W(), h = H();
  if (m_nKind == 2 && m_fFocused) port.ForeColor(zelBLACK);
  if (m_nKind != 0) return;
  port.ForeColor(m_fFocused ? zelBLACK : zelGRAY);
  port.Line(2, h - 3, w - 3, h - 3);
  port.Line(w - 3, 2, w - 3, h - 4);
  port.Line(2, 2, w - 3, 2);
  port.Line(2, 3, 2, h - 4);
}

void Button::DrawFocus(ViewPort& vp) { FocusMark(vp); }
void Button::DrawPaintFocus(PaintPort& canvas) { FocusMark(canvas); }

// Fills the whole area before the text, so a picture drawn earlier on the same canvas would be
// lost. Text starts at column 17, which leaves the left side free.
void Button::DrawPaintText(PaintPort& c) {
  c.FillColor(m_nBackColor);
  c.ForeColor(zelTRANSPARENT);
  c.Rectangle(0, 0, W(), H());
  if (m_Text.length() == 0) return;
  c.ForeColor(m_nForeColor);
  c.MoveTo(17, (H() - m_nGlyphH) / 2);
  c.SizeDrawString(m_Text, -1, m_nGlyphW, m_nGlyphH, m_pFont);
}
