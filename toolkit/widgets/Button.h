// Push buttons (kinds 0 and 1, 1 with marked corners), radio buttons (2) and
// check boxes (3). A button paints itself through a canvas of its size, so a
// repaint never shows half a button.
#pragma once
#include "toolkit/widgets/StringBuf.h"
#include "toolkit/widgets/Widget.h"

class PaintPort;

class Button : public Widget {
 public:
  static constexpr int kValueCheck = 3;
  static constexpr int kValueTabStop = 4;

  Button(const zelRect& rect, int kind, intptr_t id, int glyphW, int glyphH, const char* fontName);
  ~Button() override { m_Text.Clear(); }

  bool tabStop() const override { return m_fTabStop != 0; }
  void SettabStop(bool on) { m_fTabStop = on ? 1 : 0; }
  void Deliver(const Event& e) override;
  intptr_t Value(int key) const override;
  void Value(int key, intptr_t value) override;
  void SetText(const char* text) override { m_Text.Assign(text ? text : ""); }
  void SetFocus() override;
  void Draw(ViewPort& vp) override;

  void SetCheck(int state) { m_nCheck = state; }
  int GetCheck() const { return m_nCheck; }
  int kind() const { return m_nKind; }
  bool pressed() const { return m_fPressed != 0; }

  void DrawPaint(PaintPort& canvas);
  void DrawCheck(PaintPort& canvas);
  void DrawFocus(ViewPort& vp);
  void DrawPaintFocus(PaintPort& canvas);
  void DrawPaintText(PaintPort& canvas);

 private:
  void Select();
  void RedrawCheck();
  template <class Port>
  void FocusMark(Port& port);

  int m_fPenDown = 0;
  ZEL_DRVFONT* m_pFont;
  int m_nGlyphW;
  int m_nGlyphH;
  StringBuf m_Text;
  unsigned char m_fPressed = 0;
  int m_nKind;
  int m_nCheck = 0;
  unsigned char m_fFocused = 0;
  unsigned char m_fTabStop = 0;
};
