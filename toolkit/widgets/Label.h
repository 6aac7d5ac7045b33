// Static text on a coloured plate; its lines are cut at '\n'.
#pragma once
#include "toolkit/widgets/StringBuf.h"
#include "toolkit/widgets/Widget.h"

// Keeps the text and paints it at the next Draw; SetText stores a null text as empty and does not
// repaint. Empty lines take no height: in "a\n\nb" the second letter stands directly under the
// first.
class Label : public Widget {
 public:
  Label(const zelRect& rect, int style, int textColour, int glyphW, int glyphH, const char* fontName);
  ~Label() override { m_Text.Clear(); }

  void SetText(const char* text) override { m_Text.Assign(text ? text : ""); }
  void Draw(ViewPort& vp) override;
  const char* text() const { return m_Text; }

 protected:
  void drawLine(ViewPort& vp, const char* line, int n, int y, bool centred);

  int m_fPenDown = 0;
  StringBuf m_Text;
  ZEL_DRVFONT* m_pFont;
  int m_nGlyphW;
  int m_nGlyphH;
};
