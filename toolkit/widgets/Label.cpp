#include "toolkit/widgets/Label.h"

#include <cstring>

#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/ShownText.h"
#include "toolkit/draw/ViewPort.h"

Label::Label(const zelRect& rect, int style, int textColour, int glyphW, int glyphH, const char* fontName)
    : Widget(rect, -1), m_nGlyphW(glyphW), m_nGlyphH(glyphH) {
  m_pFont = widgetFont(fontName, &m_nGlyphW, &m_nGlyphH);
  m_nForeColor = static_cast<uint32_t>(textColour);
  m_nBackColor = zelGRAY;
  m_nFlags |= static_cast<uint32_t>(style);
}

void Label::drawLine(ViewPort& vp, const char* line, int n, int y, bool centred) {
  // A line may be as long as a page's address: only what shows of it is
  // measured and drawn. One wider than the label shows its head.
  const zelRect c = clientRect();
  auto width = [&](int at, int k) { return VRQ_FontAPI_GetTextWidth(m_pFont, line + at, k, m_nGlyphW, m_nGlyphH, 0); };
  int x = c.left();
  if (centred) {
    const int w = shownTextWidth(n, W(), width);
    if (w <= W()) x += (W() - w) / 2;
  }
  drawShownText(x, 0, n, c.left(), c.right(), 2 * m_nGlyphH + 2, width, [&](int pen, int at, int k) {
    vp.MoveTo(pen, y);
    vp.SizeDrawString(line + at, k, m_nGlyphW, m_nGlyphH, m_pFont);
    return vp.CP().x;
  });
}

void Label::Draw(ViewPort& vp) {
  vp.ForeColor(zelTRANSPARENT);
  vp.FillColor(m_nBackColor);
  vp.Rectangle(clientRect());
  if (m_Text.length() == 0) return;
  vp.ForeColor(m_nForeColor);
  vp.BackColor(m_nBackColor);
  const zelRect c = clientRect();
  // Lines stacked from the top, each one line height apart; a label whose
  // style asks for measuring (bits 8-9 clear or 0x200) centres each line.
  const int lineH = m_nGlyphH > 0 ? m_nGlyphH : VRQ_FontAPI_GetHeight(m_pFont, m_nGlyphW, m_nGlyphH, 0);
  const bool measure = (m_nFlags & 0x100) == 0;
  int y = c.top();
  const char* line = m_Text;
  while (*line) {
    const char* end = strchr(line, '\n');
    int n = end ? static_cast<int>(end - line) : static_cast<int>(strlen(line));
    if (n > 0) {
      drawLine(vp, line, n, y, measure);
      y += lineH;
    }
    if (!end) break;
    line = end + 1;
  }
}
