// The title bar of a view, with an optional close button. It places itself
// above the view's client area and moves the view's origin down.
#pragma once
#include "toolkit/widgets/Label.h"

class Caption : public Label {
 public:
  // Kind 1: no button; any other kind: a close button.
  Caption(int kind, intptr_t id, int glyphW, int glyphH, const char* fontName);

  int ClassId() const override { return 7; }
  void Deliver(const Event& e) override;
  void AdjustPosition() override;
  void Draw(ViewPort& vp) override;
  int GetHeight() const { return m_nCapGlyphH + 7; }

  const zelRect& buttonRect() const { return m_Button; }
  bool hasButton() const { return m_fHasButton != 0; }

 private:
  void DrawButton(ViewPort& vp);

  ZEL_DRVFONT* m_pCapFont;
  int m_nCapGlyphW;
  int m_nCapGlyphH;
  zelRect m_Button;
  unsigned char m_fPressed = 0;
  unsigned char m_fHasButton;
};
