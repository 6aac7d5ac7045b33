// TABLE, TR, TD and TH: the table element family. A TABLE node holds its
// rows as children, a row its cells, a cell its content. The table measures
// its grid (TableGrid.cpp), lays its cells out in states of their own
// (TableLayout.cpp) and draws itself, its rows and cells with raised and
// sunken borders (TableDraw.cpp).
#pragma once

#include <cstdint>

#include "layout/tree/TagBeh.h"

class _InfoTable;
class _TagTR;
class _TagTD;

// Sides of the border readers: left, top, right, bottom.
enum : int { kSideLeft = 0, kSideTop = 1, kSideRight = 2, kSideBottom = 3 };

// Vertical alignments of rows and cells.
enum : uint8_t { kVAlignNone = 0, kVAlignBottom = 1, kVAlignTop = 2, kVAlignMiddle = 3 };

class _TagTABLE : public _TagBeh {
 public:
  _TagTABLE(_Tag* tag, _HTMLDocument* doc);
  ~_TagTABLE() override;

  void reInitLayoutStatus(_LayoutStatus* s, long height) override;
  void move(const Point& d) override;
  void draw(_DrawInfor* info) final;
  // Whether draw draws at all, and whether it then covers drawnBox with an
  // opaque colour in the paint port (its own fill and its cells' fills).
  bool draws(const _DrawInfor* info) const;
  bool fillsBox(const _DrawInfor* info) const;
  zelRect drawnBox(const _DrawInfor* info) const;
  int searchFocusRegion(zelRect& rect) override;
  int drawFocusRegion(_DrawInfor* info, bool show) override;
  int restoreFocusRegion(_DrawInfor* info) override;
  Point getLeftTop() const override;
  void layout(_LayoutStatus* s) override;
  void computeWidth(_GetWidthStatus* w) override;

  void parseAttribute();
  long getCellBorderWidth(int side) const;
  void getBorderColor(uint32_t& left, uint32_t& top, uint32_t& right, uint32_t& bottom) const;
  using _TagBeh::drawBorder;
  using _TagBeh::drawBorderMemDC;
  void drawBorder(_DrawInfor* info);
  void drawBorderMemDC(_DrawInfor* info);

  // The grid and the width sharing.
  int calLayoutInfo();
  void calWidth(_LayoutStatus* s);
  // The layout pass.
  void layoutByWidth(_LayoutStatus* s);
  long calHeight();
  void allotExtraHeight();
  long setPosition(long y);

  // The table's CAPTION node (with its content under it); owned while held.
  _Tag* caption() const { return m_pCaption; }
  void setCaption(_Tag* caption) { m_pCaption = caption; }
  // Hands the caption over (the tree removal deletes it with the table).
  _Tag* takeCaption() {
    _Tag* c = m_pCaption;
    m_pCaption = nullptr;
    return c;
  }
  // Cellspacing and cellpadding as the layout uses them (never negative).
  long cellSpacing() const { return m_lCellSpacing > 0 ? m_lCellSpacing : 0; }
  long cellPadding() const { return m_lCellPadding > 0 ? m_lCellPadding : 0; }
  bool isFloating() const { return m_nTabAlign == kAlignLeft || m_nTabAlign == kAlignRight; }
  zelRect box() const;

  long m_lBoxHeight = 0;
  long m_lBoxWidth = 1;
  long m_lBoxX = 0;
  long m_lBoxY = 0;
  uint8_t m_nTabAlign = 0;
  long m_lBorder = -1;
  long m_lCellPadding = -1;
  long m_lCellSpacing = 2;
  long m_lSpecWidth = 0;
  long m_lSpecHeight = 0;
  long m_lVSpace = 0;
  long m_lHSpace = 0;
  String m_strBackground;
  uint8_t m_fGridBuilt = 0;
  uint8_t m_fInLayout = 0;
  uint8_t m_fHasBackground = 0;
  uint32_t m_dwBgColor = 0xFFFFFE;
  uint32_t m_dwLightColor = 0xBFBFBF;
  uint32_t m_dwDarkColor = 0x7F7F7F;
  uint8_t m_fLightSet = 0;
  uint8_t m_fDarkSet = 0;
  _ImageRes* m_pBackImage = nullptr;
  _InfoTable* m_pInfo = nullptr;
  uint8_t m_nFrame = 255;
  uint8_t m_nRules = 255;

 private:
  void deleteGrid();
  _Tag* m_pCaption = nullptr;
};

class _TagTR : public _TagBeh {
 public:
  _TagTR(_Tag* tag, _HTMLDocument* doc);

  void move(const Point& d) override;
  void draw(_DrawInfor* info) final;
  Point getLeftTop() const override;

  void parseAttribute();
  int calLayoutInfo(_InfoTable* info);
  void calMinMaxWidthOfColspan(_InfoTable* info);
  // Rows are reached by their index in the grid.
  using _TagBeh::layout;
  int layout(long row, _InfoTable* info, _LayoutStatus* s);
  long calHeight(long row, _InfoTable* info);
  void recalHeight(long row, _InfoTable* info);
  long setPosition(long y, long rowHeight);
  zelRect box() const;

  long m_lBoxHeight = 0;
  long m_lBoxWidth = 1;
  long m_lBoxX = 0;
  long m_lBoxY = 0;
  uint32_t m_dwBgColor = 0xFFFFFE;
  uint32_t m_dwLightColor = 0xFFFFFE;
  uint32_t m_dwDarkColor = 0xFFFFFE;
  String m_strBackground;
  _ImageRes* m_pBackImage = nullptr;
  uint8_t m_nVAlign = 0;
  uint8_t m_fHasBackground = 0;
};

class _TagTD : public _TagBeh {
 public:
  _TagTD(_Tag* tag, _HTMLDocument* doc);

  void move(const Point& d) override;
  void draw(_DrawInfor* info) final;
  void layout(_LayoutStatus* s) override;
  void computeWidth(_GetWidthStatus* w) override;

  void parseAttribute();
  void inheritCSSstyle();
  long layout(_LayoutStatus* s, long& width);
  long getCellPadding(int side) const;
  long getCellBorderWidth(int side) const;
  void getBorderColor(uint32_t& left, uint32_t& top, uint32_t& right, uint32_t& bottom) const;
  using _TagBeh::drawBorder;
  using _TagBeh::drawBorderMemDC;
  void drawBorder(_DrawInfor* info);
  void drawBorderMemDC(_DrawInfor* info);

  int calLayoutInfo(_InfoTable* info);
  void computeMaxMinWidth(long& max, long& min);
  void calMinMaxWidthOfColspan(_InfoTable* info);
  long layoutCell(_InfoTable* info, _LayoutStatus* s);
  long calHeight(long row, _InfoTable* info);
  long recalHeight(long row, _InfoTable* info);
  long setPosition(long y, uint8_t rowVAlign, long rowHeight);
  // The number of grid columns the cell covers (0 when it got none).
  long columnsCovered(const _InfoTable* info) const;
  zelRect box() const;

  // m_nColumn of a cell the grid had no column left for.
  static constexpr long kNoColumn = -1;

  long m_lBoxHeight = 0;
  long m_lBoxWidth = 0;
  long m_lBoxX = 0;
  long m_lBoxY = 0;
  _TagTR* m_pRow = nullptr;
  long m_lCellMin = 0;
  long m_lCellMax = 0;
  long m_nColumn = 0;
  long m_lContentHeight = 0;
  _TagTABLE* m_pTable = nullptr;
  long m_nColSpan = 1;
  long m_lSpecHeight = 0;
  long m_nRowSpan = 1;
  long m_lSpecWidth = 0;
  uint32_t m_dwBgColor = 0xFFFFFE;
  uint32_t m_dwLightColor = 0xFFFFFE;
  uint32_t m_dwDarkColor = 0xFFFFFE;
  String m_strBackground;
  _ImageRes* m_pBackImage = nullptr;
  uint8_t m_fCellNoWrap = 0;
  uint8_t m_fHasBackground = 0;
  uint8_t m_nVAlign = 0;
  uint8_t m_nCellAlign = 0;
};

class _TagTH : public _TagTD {
 public:
  using _TagTD::_TagTD;
};

// Caps on spans read from attributes.
constexpr long kMaxColSpan = 1000;
constexpr long kMaxRowSpan = 65534;

// Cell measurements of the width pass since the program started (each one
// measures the cell's whole content).
uint64_t tableCellMeasureCount();
