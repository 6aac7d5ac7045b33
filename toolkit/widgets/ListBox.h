// A column of text items, one per row, with single or multiple selection, a
// cursor item moved by the up and down keys, and a companion scroll bar
// (a sibling pane in the same view, not owned).
#pragma once
#include <memory>
#include <vector>

#include "toolkit/widgets/StringBuf.h"
#include "toolkit/widgets/Widget.h"

#include "toolkit/widgets/Scroll.h"

// Pairs each text with its selected bit, so that selection moves with the item when an earlier one
// is erased. The list owns its items through unique_ptr, and the indices it hands out are
// positions in m_Items, which shift on such an erase. Selection, cursor item and current item are
// three separate things, and each can be -1 or name a different row.
struct ListBoxItem {
  StringBuf text;
  unsigned char flags = 0;  // bit 0: selected
};

class ListBox : public Widget {
 public:
  static constexpr int kValueCount = 6;
  static constexpr int kValueSelCount = 7;
  static constexpr int kValueSingleSel = 8;
  static constexpr int kValueLastChanged = 9;
  static constexpr int kValueCurrentSelected = 10;
  static constexpr int kValueCurrentItem = 1002;

  ListBox(const zelRect& rect, intptr_t id, bool multiple, int glyphW, int glyphH, const char* fontName);
  ~ListBox() override;

  int ClassId() const override { return 4; }
  void setVisible(bool on) override;
  void Deliver(const Event& e) override;
  intptr_t Value(int key) const override;
  void Value(int key, intptr_t value) override;
  void SetText(const char* s) override;
  void AddText(const char* s) override;
  void GetText(char* buf, int n) const override;
  void Clear() override;
  void SetFocus() override;
  void Draw(ViewPort& vp) override;
  Pane* scrollBar() const override { return m_pScroll; }

  int Count() const { return static_cast<int>(m_Items.size()); }
  bool IsSelected(int i) const { return valid(i) && (m_Items[i]->flags & 1); }
  void AddTextArray(const std::vector<char*>& texts, int n);
  void Select(int i);
  void Deselect(int i);
  void ToggleSelect(int i);
  void MakeItemVisible(int i);
  void RearrangeScroll();
  void SetScroll(Scroll* s);
  void SetScrollNewPosition(int l, int t, int r, int b);
  void RedrawScroll();
  Scroll* GetScroll() const { return m_pScroll; }
  // Null for an index out of range, so callers must test it before using it as a string.
  const char* ItemText(int i) const { return valid(i) ? static_cast<const char*>(m_Items[i]->text) : nullptr; }

  int top() const { return m_nTop; }
  int rows() const { return m_nRows; }
  int cursor() const { return m_nCursor; }
  int singleSelection() const { return m_nSingleSel; }
  int rowHeight() const { return m_nGlyphH; }

 private:
  bool valid(int i) const { return i >= 0 && i < Count(); }
  void DrawItem(ViewPort& vp, int i);
  void RedrawItem(int i);
  bool ShowsRows() const;
  void PenDown(int y);
  // At least 1, because PenDown() and the row counts divide by it; rowHeight() returns the plain
  // glyph height instead.
  int RowHeight() const { return m_nGlyphH > 0 ? m_nGlyphH : 1; }

  int m_fPenDown = 0;
  ZEL_DRVFONT* m_pFont;
  int m_nGlyphW;
  int m_nGlyphH;
  std::vector<std::unique_ptr<ListBoxItem>> m_Items;
  int m_nSelCount = 0;
  int m_nSingleSel = -1;
  // The last valid index given to Select() or Deselect(), even if its state stayed the same.
  int m_nLastChanged = -1;
  // The item that SetText(), GetText() and Clear() work on; pen and keys do not move it.
  int m_nCurrent = -1;
  unsigned char m_fMultiple;
  unsigned char m_fFocused = 0;
  int m_nCursor = -1;
  Scroll* m_pScroll = nullptr;
  int m_nTop = 0;
  // May count a row that is only partly visible, which MakeItemVisible() allows for.
  int m_nRows;
  int m_nLastPenItem = -1;
  long m_nLastPenTime = 0;
};
