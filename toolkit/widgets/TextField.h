// The one-line text-entry widget: a byte string with a caret, a selection, a
// mask character for passwords, a maximum length and horizontal scrolling
// (the pane's origin x). The multi-line field derives from it.
#pragma once
#include "toolkit/widgets/StringBuf.h"
#include "toolkit/widgets/Widget.h"

class PaintPort;

class TextField : public Widget {
 public:
  static constexpr int kValueLength = 13;
  static constexpr int kValueMask = 2003;
  static constexpr int kValueMaxLength = 2004;
  // Set to 1 by a box that closes on ESC: the field hands ESC on to its
  // parent instead of keeping it.
  static constexpr int kValuePassEscape = 2005;

  TextField(const zelRect& rect, intptr_t id, bool readOnly, int glyphW, int glyphH, const char* fontName);
  ~TextField() override { m_Text.Clear(); }

  bool tabStop() const override { return true; }
  void Deliver(const Event& e) override;
  intptr_t Value(int key) const override;
  void Value(int key, intptr_t value) override;
  void SetText(const char* s) override;
  void AddText(const char* s) override;
  void GetText(char* buf, int n) const override;
  void GetSelText(char* buf, int n) const override;
  void Clear() override;
  void SetFocus() override;
  void Draw(ViewPort& vp) override;

  virtual void Insert(int code);
  virtual int Key(int key);
  virtual int KeyFunc(int code);
  virtual int KeyCtrl(int key, int code);
  virtual int KeyShift(int key, int code);
  virtual int KeyCtrlFunc(int code);
  virtual int KeyShiftFunc(int code);
  virtual int CalcPosition(int x, int y);
  virtual void MakeMarkEndVisible();

  const char* text() const { return m_Text; }
  int length() const { return m_Text.length(); }
  int markStart() const { return m_nMarkStart; }
  int markEnd() const { return m_nMarkEnd; }
  int anchor() const { return m_nAnchor; }
  bool focused() const { return m_fFocused != 0; }

 protected:
  void DrawPaint(PaintPort& canvas);
  void DeleteSelection();
  int CursorRight();
  int CursorLeft();
  void PenDown(int x, int y);
  void PenMove(int x, int y);
  // Width of the first n bytes (as mask characters when there is a mask).
  int TextWidth(int n) const;
  void SetMarks(int m) { m_nMarkStart = m_nMarkEnd = m_nAnchor = m; }
  void DrawRun(PaintPort& canvas, int from, int to);
  // The width of n bytes from `from`, and their drawing at the pen.
  int PieceWidth(int from, int n) const;
  void DrawPiece(PaintPort& canvas, int from, int n);

  int m_fPenDown = 0;
  ZEL_DRVFONT* m_pFont;
  int m_nGlyphW;
  int m_nGlyphH;
  StringBuf m_Text;
  int m_nMaxLength = 0x7fffffff;
  int m_nMarkStart = 0;
  int m_nMarkEnd = 0;
  int m_nAnchor = 0;
  unsigned char m_fFocused = 0;
  unsigned char m_fPenCaptured = 0;
  unsigned char m_fReadOnly;
  unsigned char m_cMask = 0;
  unsigned char m_fPassEscape = 0;
};
