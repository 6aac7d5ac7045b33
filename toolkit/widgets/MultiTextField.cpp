/*
 * Lays out, edits and paints text of several lines on top of TextField. Lines() cuts m_Text into
 * m_Lines, the byte offset at which each line starts, and caret moves, hit tests and painting all
 * read that table, so it has to match the text. The marks are byte offsets into the whole text,
 * and m_Origin is the view's corner in pixels. Draw() ends by passing m_Origin.y to the scroll
 * bar, and zelMSG_SCROLL brings the bar's position back.
 */
#include "toolkit/widgets/MultiTextField.h"

#include <algorithm>

#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"
#include "toolkit/core/Message.h"
#include "toolkit/draw/ViewPort.h"

namespace {
bool isTerminator(char c) { return c == '\0' || c == '\n' || c == '\r'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

MultiTextField::MultiTextField(const zelRect& rect, intptr_t id, bool readOnly, int glyphW, int glyphH,
                               const char* fontName)
    : TextField(rect, id, readOnly, -1, -1, nullptr), m_nMGlyphW(glyphW), m_nMGlyphH(glyphH) {
  // Measuring and drawing here use this font and these glyph sizes; the base was given -1 and null
  // in their place.
  m_pMFont = widgetFont(fontName, &m_nMGlyphW, &m_nMGlyphH);
}

int MultiTextField::ByteWidth(char c) const {
  char one[2] = {c, 0};
  return VRQ_FontAPI_GetTextWidth(m_pMFont, one, 1, m_nMGlyphW, m_nMGlyphH, 0);
}

// Moves pos over one word and returns its width, stopping early once the sum is over avail. With
// bytes 8 wide and avail 20, "abcd" returns 24 and leaves pos at 3. On a blank or a line end it
// returns 0 and pos stays.
int MultiTextField::NextWordInWidth(int avail, const char* t, int& pos) const {
  int sum = 0;
  do {
    char c = t[pos];
    if (c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ') return sum;
    sum += ByteWidth(c);
    ++pos;
  } while (sum <= avail);
  return sum;
}

// Leaves start on the line's last byte or on its terminator, and returns the width without the
// closing blank. With bytes 8 wide and avail 35, "ab cd" needs 16 + 8 + 16 = 40, so start becomes
// 2, the blank, and 16 is returned.
int MultiTextField::LineEndInWidth(int avail, const char* t, int& start) const {
  if (isTerminator(t[start])) return 0;
  int used = 0, blank = 0, pos = start;
  for (;;) {
    int wordStart = pos, end = pos;
    int w = NextWordInWidth(avail, t, end);
    if (w > avail && used == 0 && end > wordStart) {
      start = end - 1;
      return w;
    }
    if (used + blank + w > avail && blank > 0) {
      start = wordStart - 1;
      return used;
    }
    used += blank + w;
    pos = end;
    blank = 0;
    if (isBlank(t[pos])) {
      // A tab is measured as one space.
      blank = ByteWidth(' ');
      ++pos;
      continue;
    }
    if (isTerminator(t[pos])) {
      start = pos;
      return used;
    }
  }
}

// Returns the index of the terminator, or of the last byte if the line was wrapped; callers tell
// the two apart with isTerminator().
int MultiTextField::GetLineEnd(int from, const char* t) const {
  int end = from;
  if (!m_fWrap) {
    while (!isTerminator(t[end])) ++end;
  } else {
    // A field narrower than its bar still lays out one byte per line.
    int avail = std::max(1, W() - (m_pScroll ? m_pScroll->W() : 0));
    LineEndInWidth(avail, t, end);
  }
  // Steps on to the LF, so that CR LF is a single line end; otherwise Lines() would find an empty
  // line between the two.
  if (t[end] == '\r' && t[end + 1] == '\n') ++end;
  return end;
}

// GetLineEnd() is given the rest of the text and its result added to p, and one more step leads
// past the line end or the blank. The count is one higher than the number of entries: "ab\ncd"
// stores 0 and 3 and counts 3, an empty text stores nothing and counts 1.
int MultiTextField::Lines() {
  m_Lines.clear();
  int count = 1;
  const char* t = m_Text;
  int p = 0;
  while (t[p]) {
    m_Lines.push_back(p);
    ++count;
    p += GetLineEnd(0, t + p);
    if (!t[p]) break;
    ++p;
  }
  m_nLineCount = count;
  return count;
}

void MultiTextField::SetText(const char* s) {
  TextField::SetText(s);
  Lines();
}

void MultiTextField::AddText(const char* s) {
  if (!s) return;
  m_Text += s;
  Lines();
  AutoRedraw();
}

void MultiTextField::Clear() {
  TextField::Clear();
  m_Lines.clear();
  m_nLineCount = 1;
}

void MultiTextField::setVisible(bool on) {
  Pane::setVisible(on);
  if (m_pScroll) m_pScroll->setVisible(on);
}

void MultiTextField::CoupleScroll() {
  if (!m_pScroll) return;
  const int lh = LineHeight(), h = H();
  // Kept at 1 or more for the division below. Ten counted lines of 16 in a height of 100 give a
  // total of 160 and Range(0, 61, 84, 62).
  const int total = std::max(1, lh * m_nLineCount);
  m_pScroll->Range(0, total - h + 1, h - lh, h * 100 / total);
  m_pScroll->Position(m_Origin.y);
}

void MultiTextField::SetScroll(Scroll* s) {
  // The old bar is detached only if it still notifies this field, as it may serve another pane by
  // now.
  if (m_pScroll && m_pScroll != s && m_pScroll->Notify() == this) m_pScroll->Notify(nullptr);
  m_pScroll = s;
  if (!s) return;
  s->Notify(this);
  CoupleScroll();
}

void MultiTextField::SetScrollNewPosition(int l, int t, int r, int b) {
  if (!m_pScroll) return;
  m_pScroll->NewPosition(l, t, r, b);
  SetScroll(m_pScroll);
}

void MultiTextField::RedrawScroll() {
  if (m_pScroll) m_pScroll->Deliver(Event(zelMSG_PAINT, 0, 0, 0, 0));
}

int MultiTextField::LineOf(int pos) const {
  int line = 0;
  for (size_t i = 0; i < m_Lines.size(); ++i)
    if (m_Lines[i] <= pos) line = static_cast<int>(i);
  return line;
}

// One past the last position the caret may take on a line.
int MultiTextField::LineLimit(int line) const {
  return line + 1 < static_cast<int>(m_Lines.size()) ? m_Lines[line + 1] : m_Text.length();
}

// A selection just collapses to its lower end. Otherwise the byte column is kept but held within
// the line above: in "ab\nwxyz" the caret at 6 has column 3 and goes to 2, before the LF. Returns
// 0 if there is no line above, and Key() then leaves the key to the base.
int MultiTextField::CursorUp() {
  if (m_nMarkStart != m_nMarkEnd) {
    m_nMarkStart = m_nMarkEnd = std::min(m_nMarkStart, m_nMarkEnd);
    MakeMarkEndVisible();
    return 1;
  }
  if (m_Lines.empty()) return 0;
  int line = LineOf(m_nMarkStart);
  if (line == 0) return 0;
  int column = m_nMarkStart - m_Lines[line];
  m_nMarkStart = m_nMarkEnd = std::min(m_Lines[line - 1] + column, m_Lines[line] - 1);
  MakeMarkEndVisible();
  return 1;
}

int MultiTextField::CursorDown() {
  if (m_nMarkStart != m_nMarkEnd) {
    m_nMarkStart = m_nMarkEnd = std::max(m_nMarkStart, m_nMarkEnd);
    MakeMarkEndVisible();
    return 1;
  }
  if (m_Lines.empty()) return 0;
  int line = LineOf(m_nMarkStart);
  if (line + 1 >= static_cast<int>(m_Lines.size())) return 0;
  int column = m_nMarkStart - m_Lines[line];
  m_nMarkStart = m_nMarkEnd = std::min(m_Lines[line + 1] + column, LineLimit(line + 1) - 1);
  MakeMarkEndVisible();
  return 1;
}

int MultiTextField::Key(int key) {
  if (key == 1) {
    if (!CursorUp()) TextField::Key(1);
  } else if (key == 2) {
    if (!CursorDown()) TextField::Key(2);
  } else if (key == 13) {
    if (!m_fReadOnly) Insert(10);
  } else {
    TextField::Key(key);
    // Lines() comes after the base has handled the key, so that it cuts the text as the key left
    // it.
    if (!m_fReadOnly && (key == 8 || key == 5)) Lines();
  }
  return 1;
}

void MultiTextField::Insert(int code) {
  TextField::Insert(code);
  if (code == 10 || m_fWrap) Lines();
  MakeMarkEndVisible();
}

// Looks back for a real CR or LF, so the start of a wrapped line does not stop it.
int MultiTextField::AnchorLineStart() const {
  const char* t = m_Text;
  int p = std::min(m_nAnchor, m_Text.length());
  while (p > 0 && t[p - 1] != '\n' && t[p - 1] != '\r') --p;
  return p;
}

int MultiTextField::AnchorLineEnd() const {
  const char* t = m_Text;
  int from = std::min(m_nAnchor, m_Text.length());
  int e = GetLineEnd(from, t);
  // Goes back from the LF to the CR, so that the selection leaves out the whole line end: for
  // "ab\r\n" with the anchor at 0 the result is 2.
  if (t[e] == '\n' && e > 0 && t[e - 1] == '\r') --e;
  int pos = isTerminator(t[e]) ? e : e + 1;
  return std::min(pos, m_Text.length());
}

int MultiTextField::KeyFunc(int code) {
  if (code == 71)
    SetMarks(0);
  else if (code == 79)
    SetMarks(AnchorLineEnd());
  else
    return TextField::KeyFunc(code);
  MakeMarkEndVisible();
  return 1;
}

// The anchor stays where it is and becomes the upper mark for code 71 and the lower one for code
// 79.
int MultiTextField::KeyShiftFunc(int code) {
  if (code == 71) {
    m_nMarkStart = AnchorLineStart();
    m_nMarkEnd = m_nAnchor;
  } else if (code == 79) {
    m_nMarkEnd = AnchorLineEnd();
    m_nMarkStart = m_nAnchor;
  } else {
    return TextField::KeyShiftFunc(code);
  }
  MakeMarkEndVisible();
  return 1;
}

int MultiTextField::KeyCtrlFunc(int code) {
  if (code == 71)
    SetMarks(0);
  else if (code == 79)
    SetMarks(m_Text.length());
  else
    return TextField::KeyCtrlFunc(code);
  MakeMarkEndVisible();
  return 1;
}

int MultiTextField::KeyCtrl(int key, int code) { return key == 6 ? KeyCtrlFunc(code) : TextField::KeyCtrl(key, code); }

int MultiTextField::KeyShift(int key, int code) {
  return key == 6 ? KeyShiftFunc(code) : TextField::KeyShift(key, code);
}

// Takes x and y from the top left of the text, not of the view. The nearer edge of a byte wins:
// with bytes 8 wide, x = 11 gives column 1 and x = 13 gives column 2. Beyond the line's text it
// returns the line's end.
int MultiTextField::CalcPosition(int x, int y) {
  if (m_Text.length() == 0 || m_Lines.empty()) return 0;
  int line = std::max(0, std::min(y / LineHeight(), static_cast<int>(m_Lines.size()) - 1));
  const char* t = static_cast<const char*>(m_Text) + m_Lines[line];
  int n = 0;
  while (!isTerminator(t[n]) && m_Lines[line] + n < LineLimit(line)) ++n;
  int prev = 0;
  for (int i = 1; i <= n; ++i) {
    int w = VRQ_FontAPI_GetTextWidth(m_pMFont, t, i, m_nMGlyphW, m_nMGlyphH, 0);
    if (x < w) return m_Lines[line] + ((w == prev || w - x < x - prev) ? i : i - 1);
    prev = w;
  }
  return m_Lines[line] + n;
}

void MultiTextField::MakeMarkEndVisible() {
  const int lh = LineHeight();
  int d = LineOf(m_nMarkEnd);
  int first = m_Origin.y / lh, rows = H() / lh;
  if (d < first)
    m_Origin.y = d * lh;
  else if (d >= first + rows)
    m_Origin.y = (d - rows + 1) * lh;
}

void MultiTextField::Deliver(const Event& e) {
  intptr_t self = reinterpret_cast<intptr_t>(this);
  switch (e.msg()) {
    case zelMSG_SCROLL:
      // Painting sets the bar to m_Origin.y, so a message with that same position must not start
      // another paint.
      if (m_pScroll && m_pScroll->position() != m_Origin.y) {
        m_Origin.y = m_pScroll->position();
        RedrawNow();
      }
      return;
    case zelMSG_SETFOCUS:
      m_fFocused = 1;
      RedrawNow();
      SendNotify(zelMSG_GOTFOCUS, m_nId, self);
      return;
    case zelMSG_KILLFOCUS:
      m_fFocused = 0;
      RedrawNow();
      SendNotify(zelMSG_LOSTFOCUS, m_nId, self);
      return;
    default:
      TextField::Deliver(e);
  }
}

void MultiTextField::Draw(ViewPort& vp) {
  const int lh = LineHeight(), ox = m_Origin.x, oy = m_Origin.y;
  const int R = ox + W() - 1, B = oy + H() - 1;
  const int s = std::min(m_nMarkStart, m_nMarkEnd), e = std::max(m_nMarkStart, m_nMarkEnd);
  const char* text = m_Text;
  uint32_t fg = m_nForeColor, bg = m_nBackColor;
  auto fill = [&](int l, int t, int r, int b, uint32_t colour) {
    if (l > r || t > b) return;
    vp.ForeColor(zelTRANSPARENT);
    vp.FillColor(colour);
    vp.Rectangle(l, t, r, b);
  };
  // Bytes from..to-1 of the line, never its line end: a CR before the LF
  // would show as a glyph.
  const char* line = nullptr;
  int shownBytes = 0;
  auto run = [&](int from, int to) {
    to = std::min(to, shownBytes);
    if (to <= from) return;
    vp.ForeColor(fg);
    vp.BackColor(bg);
    vp.SizeDrawString(line + from, to - from, m_nMGlyphW, lh, m_pMFont);
  };
  // An empty text has no entry in m_Lines but still needs one pass, to show the caret and clear
  // the field.
  const int lines = std::max<int>(1, static_cast<int>(m_Lines.size()));
  for (int i = 0, y = 0; i < lines && y < B; ++i, y += lh) {
    const int start = m_Lines.empty() ? 0 : m_Lines[i];
    line = text + start;
    const int u = GetLineEnd(0, line);
    // A wrapped line ends with its blank, which is drawn; a line end is not.
    shownBytes = u > 0 ? (isTerminator(line[u]) ? u : u + 1) : 0;
    if (shownBytes > 0 && line[u] == '\n' && line[u - 1] == '\r') --shownBytes;
    const bool shown = y + lh >= oy;
    const int rs = s - start, re = e - start;
    if (shown && ox < 0) fill(ox, y, -1, y + lh - 1, bg);
    vp.MoveTo(0, y);
    int drawn = 0;
    // The selection or caret begins on this line. With marks 1 and 3 in "hello", one byte is drawn
    // plain, two in the swapped colours and two plain again. A line wholly inside a selection
    // passes neither this test nor the next and keeps the swapped colours.
    if (rs >= 0 && rs <= u) {
      if (shown) run(0, rs);
      drawn = rs;
      if (m_fFocused) {
        if (s == e) {
          int x = vp.CP().x;
          if (shown) {
            vp.ForeColor(zelBLUE);
            vp.Line(x - 1, y, x - 1, y + lh - 1);
            // Drawing the caret moved the pen, and the rest of the line must go on from x.
            vp.MoveTo(x, y);
          }
        } else {
          fg = m_nBackColor;
          bg = zelBLUE;
        }
      }
    }
    if (re >= 0 && re <= u) {
      if (shown) run(drawn, re);
      drawn = std::max(drawn, re);
      fg = m_nForeColor;
      bg = m_nBackColor;
    }
    if (shown) run(drawn, shownBytes);
    // Uses the current bg, so a selection that runs on to the next line colours this row up to the
    // right edge.
    if (shown) fill(std::max(vp.CP().x, 0), y, R, y + lh - 1, bg);
    if (line[u] == '\0') {
      // Below the text the margin too, or the rows keep what was there.
      fill(ox, y + lh, R, B, m_nBackColor);
      break;
    }
  }
  CoupleScroll();
}
