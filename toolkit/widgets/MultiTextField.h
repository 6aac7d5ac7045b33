// The multi-line text-entry widget: a text field that keeps the starts of its
// lines, wraps words at its width, moves the caret between lines, scrolls
// vertically by whole lines (the pane's origin y) and works with a companion
// scroll bar (a sibling pane, not owned).
#pragma once
#include <vector>

#include "toolkit/widgets/Scroll.h"
#include "toolkit/widgets/TextField.h"

class MultiTextField : public TextField {
 public:
  MultiTextField(const zelRect& rect, intptr_t id, bool readOnly, int glyphW, int glyphH, const char* fontName);
  ~MultiTextField() override = default;

  int ClassId() const override { return 6; }
  void setVisible(bool on) override;
  void Deliver(const Event& e) override;
  void SetText(const char* s) override;
  void AddText(const char* s) override;
  void Clear() override;
  void Draw(ViewPort& vp) override;
  Pane* scrollBar() const override { return m_pScroll; }

  void Insert(int code) override;
  int Key(int key) override;
  int KeyFunc(int code) override;
  int KeyCtrl(int key, int code) override;
  int KeyShift(int key, int code) override;
  int KeyCtrlFunc(int code) override;
  int KeyShiftFunc(int code) override;
  int CalcPosition(int x, int y) override;
  void MakeMarkEndVisible() override;

  void SetWrap(bool wrap) { m_fWrap = wrap ? 1 : 0; }
  void SetScroll(Scroll* s);
  void SetScrollNewPosition(int l, int t, int r, int b);
  void RedrawScroll();
  Scroll* GetScroll() const { return m_pScroll; }
  // Rebuilds the line starts; the line count.
  int Lines();
  // Index (from text) of the last byte of the line that begins at from.
  int GetLineEnd(int from, const char* text) const;

  int lineCount() const { return m_nLineCount; }
  const std::vector<int>& lineStarts() const { return m_Lines; }

 private:
  int LineHeight() const { return m_nMGlyphH > 0 ? m_nMGlyphH : 1; }
  int LineOf(int pos) const;
  int LineLimit(int line) const;
  int ByteWidth(char c) const;
  int NextWordInWidth(int avail, const char* text, int& pos) const;
  int LineEndInWidth(int avail, const char* text, int& start) const;
  int CursorUp();
  int CursorDown();
  int AnchorLineStart() const;
  int AnchorLineEnd() const;
  void CoupleScroll();

  ZEL_DRVFONT* m_pMFont;
  int m_nMGlyphW;
  int m_nMGlyphH;
  std::vector<int> m_Lines;  // byte index of each line's first byte
  unsigned char m_fWrap = 1;
  int m_nLineCount = 1;
  Scroll* m_pScroll = nullptr;
};
