// A 20-pixel-high box showing the selected item of a list of texts, with a
// drop-down button. Its list drops down as a ListBox in a Panel on the
// desktop and is chosen from with up, down and Enter.
#pragma once
#include <vector>

#include "toolkit/widgets/Widget.h"

class ListBox;
class PaintPort;
class Panel;
class Scroll;

class ComboBox : public Widget {
 public:
  static constexpr int kValueCount = 11;
  static constexpr int kValueSelection = 12;
  static constexpr int kHeight = 20;
  // The columns at the box's right edge that its drop-down button and the
  // frame beside it cover: the selected text needs room left of them.
  static constexpr int kButtonSpan = 18;

  ComboBox(const zelRect& rect, intptr_t id, int glyphW, int glyphH, const char* fontName);
  ~ComboBox() override;

  int ClassId() const override { return 5; }
  void Deliver(const Event& e) override;
  intptr_t Value(int key) const override;
  void Value(int key, intptr_t value) override;
  void AddText(const char* s) override;
  void GetText(char* buf, int n) const override;
  void Clear() override;
  void SetFocus() override;
  void Draw(ViewPort& vp) override;
  virtual void NewPosition(int l, int t, int r, int b);

  void GetItemText(int i, char* buf, int n) const;
  int SetCurSel(int i);
  void DropDownList();
  void CloseList();
  bool IsOnButton(const Point& p) const;

  int count() const { return m_nCount; }
  int selection() const { return m_nSelection; }
  int maxRows() const { return m_nMaxRows; }
  bool listOpen() const { return m_fListOpen != 0; }
  Panel* dropDownPanel() const { return m_pPanel; }
  ListBox* dropDownList() const { return m_pList; }
  Scroll* dropDownScroll() const { return m_pScroll; }

 private:
  void DrawButton(PaintPort& c);
  void RedrawButton();
  void Open();
  void CaptureEventHandler(const Event& e);
  void OnListBoxClicked(int y);
  void OnPenDown(const Point& p);
  void OnPenUp();
  int RowHeight() const { return m_nGlyphH > 0 ? m_nGlyphH : 1; }

  int m_fPenDown = 0;
  ZEL_DRVFONT* m_pFont;
  int m_nGlyphW;
  int m_nGlyphH;
  Panel* m_pPanel = nullptr;
  ListBox* m_pList = nullptr;
  Scroll* m_pScroll = nullptr;
  char* m_pSelText = nullptr;
  std::vector<char*> m_Items;
  int m_nCount = 0;
  int m_nSelection = -1;
  int m_nMaxRows;
  unsigned char m_fButtonPressed = 0;
  unsigned char m_fListOpen = 0;
  unsigned char m_fCapture = 0;
  unsigned char m_fFocused = 0;
};
