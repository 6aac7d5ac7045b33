/*
 * Edits a byte string through two marks: equal marks are a caret, different ones enclose a
 * selection in either order. Deliver turns pen, key and focus events into calls of virtual
 * handlers, which change the text, move the marks and scroll m_Origin.x to follow the end mark. A
 * nonzero return from a key handler makes Deliver repaint; a zero from the function, ctrl or shift
 * handlers makes it pass the key on. Painting fills a canvas of the pane's size in three runs,
 * before, inside and after the selection, each starting where the pen stopped.
 */
#include "toolkit/widgets/TextField.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"
#include "toolkit/core/Message.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/draw/ShownText.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/WinSys.h"

TextField::TextField(const zelRect& rect, intptr_t id, bool readOnly, int glyphW, int glyphH, const char* fontName)
    : Widget(rect, id), m_nGlyphW(glyphW), m_nGlyphH(glyphH), m_fReadOnly(readOnly ? 1 : 0) {
  // The glyph sizes go in by address, since widgetFont replaces a size of -1 with the font's own
  // measure.
  m_pFont = widgetFont(fontName, &m_nGlyphW, &m_nGlyphH);
  // A negative origin leaves a margin of 2 before the text, where the caret at index 0 is drawn.
  m_Origin.x = -2;
  m_nForeColor = zelBLACK;
  m_nBackColor = zelWHITE;
  m_nFlags = (m_nFlags & ~kFrameMask) | 0x3000;
}

int TextField::TextWidth(int n) const {
  if (n <= 0) return 0;
  if (m_cMask) {
    char one[2] = {static_cast<char>(m_cMask), 0};
    // Every byte shows as the same mask character, so the width is a plain multiple and reveals
    // nothing of the text itself.
    return n * VRQ_FontAPI_GetTextWidth(m_pFont, one, 1, m_nGlyphW, m_nGlyphH, 0);
  }
  return VRQ_FontAPI_GetTextWidth(m_pFont, m_Text, n, m_nGlyphW, m_nGlyphH, 0);
}

void TextField::SetText(const char* s) {
  if (!s) return;
  m_Text.Assign(s);
  SetMarks(0);
}

void TextField::AddText(const char* s) {
  if (!s) return;
  m_Text += s;
  AutoRedraw();
}

void TextField::GetText(char* buf, int n) const {
  if (!buf || n < 1) return;
  int take = std::max(0, std::min(m_Text.length(), n - 1));
  memcpy(buf, static_cast<const char*>(m_Text), static_cast<size_t>(take));
  buf[take] = '\0';
}

void TextField::GetSelText(char* buf, int n) const {
  if (!buf || n < 1) return;
  // The marks may stand in either order, for example after a drag to the left, so they are sorted
  // before copying.
  int a = std::min(m_nMarkStart, m_nMarkEnd), b = std::max(m_nMarkStart, m_nMarkEnd);
  int take = std::max(0, std::min(b - a, n - 1));
  memcpy(buf, static_cast<const char*>(m_Text) + a, static_cast<size_t>(take));
  buf[take] = '\0';
}

void TextField::Clear() {
  m_Text.Clear();
  SetMarks(0);
  m_Origin.x = -2;
}

void TextField::SetFocus() {
  // This only asks for the focus; m_fFocused is set when Deliver receives the SETFOCUS event.
  if (!m_fFocused && WinSys::theWinSys()) WinSys::theWinSys()->GetFocus(this);
}

intptr_t TextField::Value(int key) const {
  switch (key) {
    case kValueLength:
      return m_Text.length();
    case kValueMask:
      return m_cMask;
    case kValueMaxLength:
      return m_nMaxLength;
    case kValuePassEscape:
      return m_fPassEscape;
    default:
      return Widget::Value(key);
  }
}

void TextField::Value(int key, intptr_t value) {
  if (key == kValueMask)
    m_cMask = static_cast<unsigned char>(value);
  else if (key == kValueMaxLength)
    m_nMaxLength = static_cast<int>(value);
  else if (key == kValuePassEscape)
    m_fPassEscape = value != 0;
  else
    Widget::Value(key, value);
}

void TextField::Deliver(const Event& e) {
  intptr_t self = reinterpret_cast<intptr_t>(this);
  int p1 = static_cast<int>(e[0]), p2 = static_cast<int>(e[1]);
  switch (e.msg()) {
    case zelMSG_PENDOWN:
      if (e[2] != 1 || m_fReadOnly) return;
      m_fPenDown = 1;
      // Gaining focus marks the whole text, so it is requested first and PenDown then replaces
      // that selection with a caret at the pen.
      if (!m_fFocused) SetFocus();
      PenDown(p1, p2);
      return;
    case zelMSG_PENUP:
      if (e[2] == 1 || m_fPenDown != 1) return;
      if (!m_fReadOnly && m_fPenCaptured) {
        m_fPenDown = 0;
        m_fPenCaptured = 0;
        ReleasePen();
      }
      SendNotify(zelMSG_TEXTPENUP, m_nId);
      return;
    case zelMSG_PENMOVE: {
      // Pen positions include the scroll origin, which is taken off again before the hit test: x =
      // 35 with origin 30 in a pane at 100 tests 105. The pen is held while Accept answers with
      // this field and let go once it does not.
      Point p(p1 + m_AbsPos.x - m_Origin.x, p2 + m_AbsPos.y - m_Origin.y);
      if (Accept(p) != this) {
        ReleasePen();
        return;
      }
      CapturePen();
      if (!m_fReadOnly && m_fPenCaptured && e[2] == 1) PenMove(p1, p2);
      return;
    }
    case zelMSG_KEY:
      // Key 6 announces a function key whose code is in the second parameter.
      if (p1 == 6) {
        if (KeyFunc(p2))
          RedrawNow();
        else
          PassOn(zelMSG_KEY, 6, p2);
      } else if (Key(p1)) {
        RedrawNow();
      }
      return;
    case zelMSG_SETFOCUS:
      m_fFocused = 1;
      // Selects the whole text with the end mark at the front, so the next typed character
      // replaces everything.
      m_nMarkStart = m_Text.length();
      m_nMarkEnd = 0;
      RedrawNow();
      SendNotify(zelMSG_GOTFOCUS, m_nId, self);
      return;
    case zelMSG_KILLFOCUS:
      SetMarks(0);
      m_fFocused = 0;
      RedrawNow();
      SendNotify(zelMSG_LOSTFOCUS, m_nId, self);
      return;
    case zelMSG_INSERTTEXT: {
      const char* s = reinterpret_cast<const char*>(e[0]);
      // Stops at the first line feed or once the text has reached its maximum length; the rest is
      // dropped.
      for (; s && *s && *s != '\n' && m_Text.length() < m_nMaxLength; ++s) Insert(static_cast<signed char>(*s));
      RedrawNow();
      return;
    }
    case zelMSG_KEYCTRL:
      if (KeyCtrl(p1, p2))
        RedrawNow();
      else
        PassOn(zelMSG_KEYCTRL, e[0], e[1]);
      return;
    case zelMSG_KEYSHIFT:
      if (KeyShift(p1, p2))
        RedrawNow();
      else
        PassOn(zelMSG_KEYSHIFT, e[0], e[1]);
      return;
    case zelMSG_KEYOTHER:
      PassOn(zelMSG_KEYOTHER, e[0], e[1]);
      return;
    default:
      Widget::Deliver(e);
  }
}

void TextField::PenDown(int x, int y) {
  // SetMarks also sets the anchor. PenMove later shifts the end mark alone, which stretches the
  // selection from this point.
  SetMarks(CalcPosition(x, y));
  m_fPenCaptured = 1;
  CapturePen();
  RedrawNow();
}

void TextField::PenMove(int x, int y) {
  m_nMarkEnd = CalcPosition(x, y);
  MakeMarkEndVisible();
  RedrawNow();
}

// Returns 1 when Deliver should repaint. A read-only field reports Enter and passes other keys on
// without touching the text.
int TextField::Key(int key) {
  if (m_fReadOnly) {
    if (key == 13)
      SendNotify(zelMSG_TEXTENTER, m_nId);
    else
      PassOn(zelMSG_KEY, key, 0);
    return 0;
  }
  const char* t = m_Text;
  if (key >= 32) {
    // A full field still consumes the key. The limit is tested here because Insert does not test
    // it.
    if (m_Text.length() < m_nMaxLength) Insert(key);
    return 1;
  }
  switch (key) {
    case 1:
    case 2:
    case 9:
      PassOn(zelMSG_KEY, key, 0);
      return 1;
    case 3:
      // CursorRight returns 1 when the caret is already at the end, and only then does the key
      // travel on. CursorLeft does the same at the start.
      if (CursorRight()) PassOn(zelMSG_KEY, key, 0);
      return 1;
    case 4:
      if (CursorLeft()) PassOn(zelMSG_KEY, key, 0);
      return 1;
    case 5:
      // With no selection, the mark is stretched over the next character so that DeleteSelection
      // can do the work. CR LF counts as one: in "a\r\nb" with the caret at 1 the marks become 1
      // and 3.
      if (m_nMarkStart == m_nMarkEnd && m_nMarkStart >= 0 && m_nMarkStart < m_Text.length()) {
        bool crlf = t[m_nMarkStart] == '\r' && t[m_nMarkStart + 1] == '\n';
        m_nMarkEnd = m_nMarkStart + (crlf ? 2 : 1);
      }
      DeleteSelection();
      return 1;
    case 8:
      if (m_nMarkStart == m_nMarkEnd && m_nMarkStart > 0) {
        bool crlf = m_nMarkStart >= 2 && t[m_nMarkStart - 2] == '\r' && t[m_nMarkStart - 1] == '\n';
        m_nMarkStart -= crlf ? 2 : 1;
      }
      DeleteSelection();
      return 1;
    case 13:
      SendNotify(zelMSG_TEXTENTER, m_nId);
      return 0;
    case 27:
      if (m_fPassEscape) PassOn(zelMSG_KEY, key, 0);
      return 0;
    default:
      return 0;
  }
}

void TextField::DeleteSelection() {
  if (m_nMarkStart == m_nMarkEnd) return;
  m_Text.Delete(m_nMarkStart, m_nMarkEnd);
  // Both marks must drop to the lower index, as the higher one may now lie past the end of the
  // text.
  SetMarks(std::min(m_nMarkStart, m_nMarkEnd));
}

int TextField::CursorRight() {
  const char* t = m_Text;
  // A selection collapses to its right edge without a further step; CursorLeft collapses to the
  // left edge.
  if (m_nMarkStart != m_nMarkEnd) {
    SetMarks(std::max(m_nMarkStart, m_nMarkEnd));
  } else if (m_nMarkStart >= m_Text.length()) {
    return 1;
  } else {
    bool crlf = t[m_nMarkStart] == '\r' && t[m_nMarkStart + 1] == '\n';
    SetMarks(m_nMarkStart + (crlf ? 2 : 1));
  }
  MakeMarkEndVisible();
  return 0;
}

int TextField::CursorLeft() {
  const char* t = m_Text;
  if (m_nMarkStart != m_nMarkEnd) {
    SetMarks(std::min(m_nMarkStart, m_nMarkEnd));
  } else if (m_nMarkStart <= 0) {
    return 1;
  } else {
    int m = m_nMarkStart - 1;
    // Steps over CR LF as a pair so that the caret does not stop between the two bytes.
    if (m > 0 && t[m] == '\n' && t[m - 1] == '\r') --m;
    SetMarks(m);
  }
  MakeMarkEndVisible();
  return 0;
}

// Replaces the selection with one or two bytes, the low byte first: code 0x4142 stores 0x42, then
// 0x41. A zero high byte is left out.
void TextField::Insert(int code) {
  DeleteSelection();
  m_Text.Insert(static_cast<char>(code & 0xFF), m_nMarkStart);
  SetMarks(m_nMarkStart + 1);
  signed char high = static_cast<signed char>(code / 256);
  if (high != 0) {
    m_Text.Insert(static_cast<char>(high), m_nMarkStart);
    SetMarks(m_nMarkStart + 1);
  }
  MakeMarkEndVisible();
}

int TextField::KeyFunc(int code) {
  if (code == 71)
    SetMarks(0);
  else if (code == 79)
    SetMarks(m_Text.length());
  else
    return 0;
  MakeMarkEndVisible();
  return 1;
}

// Selects from the anchor to the start (71) or the end (79). The anchor stays put, so with anchor
// 4 and length 10 the two codes in turn mark 0..4 and 4..10.
int TextField::KeyShiftFunc(int code) {
  if (code == 71) {
    m_nMarkStart = 0;
    m_nMarkEnd = m_nAnchor;
  } else if (code == 79) {
    m_nMarkEnd = m_Text.length();
    m_nMarkStart = m_nAnchor;
  } else {
    return 0;
  }
  MakeMarkEndVisible();
  return 1;
}

int TextField::KeyCtrlFunc(int) { return 0; }

int TextField::KeyCtrl(int key, int code) { return key == 6 ? KeyCtrlFunc(code) : 0; }

int TextField::KeyShift(int key, int code) {
  if (key == 4 || key == 3) {
    // Only the start mark moves, by one byte and within 0..length; the end mark holds the other
    // side of the selection.
    if (key == 4 && m_nMarkStart > 0) --m_nMarkStart;
    if (key == 3 && m_nMarkStart < m_Text.length()) ++m_nMarkStart;
    MakeMarkEndVisible();
    return 1;
  }
  return key == 6 ? KeyShiftFunc(code) : 0;
}

// Finds the character boundary nearest to x by measuring ever longer prefixes. With boundaries at
// 10 and 20, x = 13 gives 1 and x = 16 gives 2; a tie goes to the left one. Past the last
// character the result is the length.
int TextField::CalcPosition(int x, int) {
  const int n = m_Text.length();
  if (n == 0) return 0;
  int prev = 0;
  for (int i = 1; i <= n; ++i) {
    int w = TextWidth(i);
    if (x < w) {
      if (w == prev) return i;
      return (w - x < x - prev) ? i : i - 1;
    }
    prev = w;
  }
  return n;
}

void TextField::MakeMarkEndVisible() {
  int w = TextWidth(m_nMarkEnd);
  int d = w - m_Origin.x;
  int visible = W();
  if (d < 0) {
    // Scrolls back to just before the character left of the mark, so that character comes into
    // view as well.
    m_Origin.x = w <= 0 ? w - 2 : TextWidth(m_nMarkEnd - 1) - 2;
  } else if (d >= visible) {
    // Leaves the mark 3 short of the right edge: at width 150 in a field 100 wide the origin
    // becomes 53 and the mark shows at 97.
    m_Origin.x = w - visible + 3;
  }
}

void TextField::Draw(ViewPort& vp) {
  PaintPort canvas(W(), H());
  DrawPaint(canvas);
  // DrawPaint has already subtracted the origin, so the canvas goes at m_Origin, the first visible
  // coordinate.
  vp.MoveTo(m_Origin);
  vp.Draw(canvas);
}

int TextField::PieceWidth(int from, int n) const {
  if (m_cMask) return TextWidth(n);
  return VRQ_FontAPI_GetTextWidth(m_pFont, static_cast<const char*>(m_Text) + from, n, m_nGlyphW, m_nGlyphH, 0);
}

void TextField::DrawPiece(PaintPort& c, int from, int n) {
  if (m_cMask) {
    // The run is drawn from a string of mask characters, so the real bytes do not reach the
    // canvas.
    const std::string masked(static_cast<size_t>(n), static_cast<char>(m_cMask));
    c.SizeDrawString(masked.c_str(), n, m_nGlyphW, m_nGlyphH, m_pFont);
  } else {
    c.SizeDrawString(static_cast<const char*>(m_Text) + from, n, m_nGlyphW, m_nGlyphH, m_pFont);
  }
}

void TextField::DrawRun(PaintPort& c, int from, int to) {
  // A run that would start beyond the right edge is skipped and the pen stays where it is.
  if (to <= from || c.CurrentPoint().x > W() - 1) return;
  const int y = c.CurrentPoint().y;
  const int x = drawShownText(
      c.CurrentPoint().x, from, to, 0, W() - 1, 2 * m_nGlyphH + 2, [this](int at, int n) { return PieceWidth(at, n); },
      [this, &c, y](int pen, int at, int n) {
        c.MoveTo(pen, y);
        DrawPiece(c, at, n);
        return c.CurrentPoint().x;
      });
  // The next run starts at this point, so the pen must end up at x whatever the drawing did to it.
  c.MoveTo(x, y);
}

void TextField::DrawPaint(PaintPort& c) {
  const int w = W(), h = H(), gh = m_nGlyphH, ox = m_Origin.x;
  const int s = std::min(m_nMarkStart, m_nMarkEnd), e = std::max(m_nMarkStart, m_nMarkEnd);
  const int T = (h - gh) / 2;
  c.FillColor(m_nBackColor);
  if (T > 0) {
    c.FillRectangle(0, 0, w - 1, T - 1, m_nBackColor);
    c.FillRectangle(0, T + gh, w - 1, h - 1, m_nBackColor);
  }
  // Fills the margin left of the text, which exists only while the origin is negative.
  if (ox < 0) c.FillRectangle(0, T, -ox - 1, T + gh - 1, m_nBackColor);
  c.ForeColor(m_nForeColor);
  c.BackColor(m_nBackColor);
  c.MoveTo(-ox, T);
  DrawRun(c, 0, s);
  if (m_fFocused && !m_fReadOnly) {
    if (s == e) {
      Point pen = c.CurrentPoint();
      // The caret sits one to the left of the pen but not before 1. At origin -2 and index 0 the
      // pen is at 2 and the caret at 1.
      int x = std::max(pen.x - 1, 1);
      c.ForeColor(zelBLUE);
      c.Line(x, T, x, T + gh - 1);
      c.ForeColor(m_nForeColor);
      // Drawing the caret line moves the pen, so it is put back for the text that follows.
      c.MoveTo(pen.x, pen.y);
    } else {
      c.ForeColor(m_nBackColor);
      c.BackColor(zelBLUE);
      DrawRun(c, s, e);
      c.ForeColor(m_nForeColor);
      c.BackColor(m_nBackColor);
    }
  } else {
    // Without focus, or when read-only, the selection is painted like ordinary text.
    DrawRun(c, s, e);
  }
  DrawRun(c, e, m_Text.length());
  // Clears from the end of the text to the right edge; text scrolled wholly out to the left leaves
  // a negative pen, so the fill starts at 0.
  int x = std::max(0, c.CurrentPoint().x);
  if (x <= w - 1) c.FillRectangle(x, T, w - 1, T + gh - 1, m_nBackColor);
}
