/*
 * Lays the menu out in three rows of seven slots around a fixed centre slot and moves the lists
 * beneath it. onKey() changes the current row or icon and redraws; the draw methods turn a list
 * index into a slot, the slot into a rectangle, and skip what is out of view. Drawing goes to the
 * canvas and is copied to the screen, or, while m_bStraight is set, goes to the screen at once and
 * is left in m_pending for the canvas. Code that touches the canvas therefore gets it through
 * canvas(), or drops the record first.
 */
#include "signage/vod/VodMenuControl.h"

#include <algorithm>

#include "signage/vod/VodMenuState.h"
#include "signage/vod/XmlUI.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/WinSysApi.h"
#include "webbase/image/Image.h"
#include "toolkit/draw/Bitmap.h"

namespace {

constexpr int kRowSlots = 3;
constexpr int kColumnSlots = 7;
constexpr int kCentreColumn = 3;

_ListNode* node(void* position) { return static_cast<_ListNode*>(position); }

// The neighbour of a position in a list that wraps around.
void* nextWrapped(const _ObList& list, void* position) {
  // In a list of one entry the neighbour is the entry itself. The position must not be null.
  _ListNode* n = node(position)->m_pNext;
  return n ? n : list.m_pFirst;
}
void* prevWrapped(const _ObList& list, void* position) {
  _ListNode* n = node(position)->m_pPrev;
  return n ? n : list.m_pLast;
}

}  // namespace

// Moves an index into the window of count entries around current, where entries wrapped past an
// end get numbers below 0 or from size on. With size 10, count 7 and current 1 the window is -2 to
// 4: index 8 becomes -2, and 5 stays and is out of view. With current 8 it is 5 to 11, and index 0
// becomes 10. The caller subtracts its own origin to get a slot.
bool mapToVisibleSlot(int& index, int current, int count, int size) {
  const int first = current - count / 2;
  if (first < 0) {
    if (index - size >= first) index -= size;
  } else {
    for (int i = 0; i < first + count - size; ++i) {
      if (i == index) {
        index += size;
        break;
      }
    }
  }
  return first <= index && index < first + count;
}

void drawFrameLines(PaintPort* port, int l, int t, int r, int b, int left, int top, int right, int bottom,
                    uint32_t colour) {
  zelPaintPort_SetValue(port, 2, -1);
  zelPaintPort_SetValue(port, 0, static_cast<long>(colour));
  for (int i = 0; i < top; ++i) zelPaintPort_Line(port, l, t + i, r, t + i);
  // The left lines shorten by one pixel at both ends as they go inwards, which bevels the corners.
  // A thickness of 0 leaves that side out.
  for (int i = 0; i < left; ++i) zelPaintPort_Line(port, l + i, t + i, l + i, b - i);
  for (int i = 0; i < right; ++i) zelPaintPort_Line(port, r - i, t, r - i, b);
  for (int i = 0; i < bottom; ++i) zelPaintPort_Line(port, l + i, b - i, r - i, b - i);
}

_RSSChannelVODUI_Control::_RSSChannelVODUI_Control()
    : _RSSChannelVODUI_Control(zelWinSys_GetMetrics(2), zelWinSys_GetMetrics(3)) {}

// The width beyond 480 is split in 17 parts, one for each side column and three for each of the
// five between; the height beyond 360 in four, of which the middle row gets two. A 1920 x 1080
// screen gives side columns of 84, columns of 252, side rows of 180 and a middle row of 360.
_RSSChannelVODUI_Control::_RSSChannelVODUI_Control(int screenWidth, int screenHeight)
    : m_nScreenWidth(screenWidth),
      m_nScreenHeight(screenHeight),
      m_pPaintPort(zelPaintPort_Create(screenWidth, screenHeight)),
      m_nSideWidth((screenWidth - 480) / 17),
      m_nColWidth(3 * ((screenWidth - 480) / 17)),
      m_nSideHeight((screenHeight - 360) / 4),
      m_nRowHeight(2 * ((screenHeight - 360) / 4)) {}

_RSSChannelVODUI_Control::~_RSSChannelVODUI_Control() { zelPaintPort_Destroy(m_pPaintPort); }

void _RSSChannelVODUI_Control::getPosition(int row, int column, int& left, int& top, int& right,
                                           int& bottom) const {
  // The unsigned casts also turn away negative slots. The outputs are then left untouched, which
  // is why callers set them to 0 first.
  if (static_cast<unsigned>(row) >= kRowSlots || static_cast<unsigned>(column) >= kColumnSlots) return;
  int l = m_nGap;
  int r = l + m_nSideWidth;
  for (int i = 1; i <= column; ++i) {
    l = r + m_nGap;
    r = l + (i == kColumnSlots - 1 ? m_nSideWidth : m_nColWidth);
  }
  int t = m_nGap;
  int b = t + m_nSideHeight;
  for (int i = 1; i <= row; ++i) {
    t = b + m_nRowGap;
    b = t + (i == 1 ? m_nRowHeight : m_nSideHeight);
  }
  left = l;
  top = t;
  right = r;
  bottom = b;
}

_RSSChannelVODUI* _RSSChannelVODUI_Control::curMenu() const { return m_pCurPage ? m_pCurPage->m_pVodUI : nullptr; }

bool _RSSChannelVODUI_Control::drawable() const {
  const _RSSChannelVODUI* menu = curMenu();
  return m_pPaintPort && menu && menu->m_nVisibleRows > 0;
}

bool _RSSChannelVODUI_Control::rowSlotOf(int rowIndex, int& slot) const {
  const _RSSChannelVODUI* menu = curMenu();
  if (!menu) return false;
  int mapped = rowIndex;
  if (!mapToVisibleSlot(mapped, menu->m_nCurRow, menu->m_nVisibleRows, menu->m_listRows.m_nCount)) return false;
  // The current row lands in slot 1. With five rows, three visible and row 0 current, row 4 maps
  // to -1 and so to slot 0.
  slot = mapped - (menu->m_nCurRow - 1);
  return slot >= 0 && slot < kRowSlots;
}

bool _RSSChannelVODUI_Control::columnSlotOf(const _RSSChannelVODUI_ROW* row, int column, int& slot) {
  if (!row) return false;
  int mapped = column;
  if (!mapToVisibleSlot(mapped, row->m_nCurIcon, row->m_nVisibleIcons, row->m_listIcons.m_nCount)) return false;
  // The current icon lands in the centre slot, 3, and its neighbours on either side.
  slot = mapped - (row->m_nCurIcon - kCentreColumn);
  return slot >= 0 && slot < kColumnSlots;
}

// Plays the record first, so that what the caller draws next lies on top of what is owed and what
// it reads is complete.
PaintPort* _RSSChannelVODUI_Control::canvas() {
  m_pending.play();
  return m_pPaintPort;
}

void _RSSChannelVODUI_Control::syncCanvas() { m_pending.play(); }

void _RSSChannelVODUI_Control::releasePictures() {
  // Playing comes first because the record still points at the pictures; this has to run before
  // they are deleted.
  m_pending.play();
  m_pending.forgetPictures();
}

// True means the part is dealt with; false means nothing was drawn and the caller must take the
// way through the canvas.
bool _RSSChannelVODUI_Control::drawStraight(Bitmap* picture, int sx, int sy, int w, int h, int x, int y) {
  if (!m_bStraight || !picture) return false;
  // An empty part (a title without text is a canvas of no width) draws
  // nothing on the canvas, and its rectangle on the screen is empty too.
  if (w <= 0 || h <= 0) return true;
  if (!m_pending.takes(*picture, sx, sy, w, h, x, y, m_nScreenWidth, m_nScreenHeight)) {
    return false;
  }
  zelXMLUI_Draw_Picture(x, y, picture, sx, sy, w, h);
  m_pending.addPicture(picture, sx, sy, w, h, x, y);
  return true;
}

void _RSSChannelVODUI_Control::clearPaintPort() {
  if (!m_pPaintPort) return;
  // Painted over whole: nothing owed matters any more.
  m_pending.dropOwed();
  m_pending.forgetPictures();
  zelPaintPort_FillBackground(m_pPaintPort, static_cast<int>(zelBLACK));
  int l = 0, t = 0, r = 0, b = 0;
  getPosition(1, kCentreColumn, l, t, r, b);
  // The selection frame is drawn here and not by DrawRow(), so the other methods must spare it:
  // the centre image is inset by 5, and clearRowUI() starts past the frame when it has to.
  drawFrameLines(m_pPaintPort, l - 8, t - 2, r + 8, b + 2, 8, 5, 8, 5, zelYELLOW);
}

void _RSSChannelVODUI_Control::clearBand(int l, int t, int r, int b, bool toScreen) {
  // In straight mode the canvas gets the rectangle later through the record; otherwise it is
  // painted now. The screen is cleared in both cases when asked for.
  if (toScreen && m_bStraight) {
    m_pending.addClear(l, t, r, b);
  } else {
    PaintPort* port = canvas();
    zelPaintPort_SetValue(port, 2, static_cast<long>(zelBLACK));
    zelPaintPort_SetValue(port, 0, static_cast<long>(zelBLACK));
    zelPaintPort_Rectangle(port, l, t, r, b);
  }
  if (toScreen) zelXMLUI_Draw_Clear(l, t, r, b);
}

void _RSSChannelVODUI_Control::clearRowUI(int rowSlot, _RSSChannelVODUI_ROW* row, bool toScreen) {
  if (!m_pPaintPort) return;
  int l = 0, t = 0, r = 0, b = 0;
  getPosition(rowSlot, 0, l, t, r, b);
  // The band takes in the strip of icon titles, which lies above the icons in the bottom row and
  // below them in the others.
  if (rowSlot == 2) {
    t -= 24;
  } else {
    b += 28;
  }
  const int n = row ? row->m_nVisibleIcons : 0;
  const int right = m_nScreenWidth - 60;
  // A missing row counts as empty, and its whole band is cleared.
  if (n <= 0) {
    clearBand(60, t, right, b, toScreen);
    return;
  }
  // A full row paints over all seven slots, so nothing old can show.
  if (n >= kColumnSlots) return;
  // For an odd n the row fills slots s to f: 3 icons give 2 to 4. For an even n it fills s - 1 to
  // f - 1, as the extra icon sits on the left: 4 icons give s 2 and f 5 but fill 1 to 4. Filled
  // slots touched by a band are drawn again by DrawRow().
  const int s = 3 - (n - 1) / 2;
  int sl = 0, st = 0, sr = 0, sb = 0;
  getPosition(rowSlot, s, sl, st, sr, sb);
  clearBand(60, t, sl - 59, b, toScreen);
  // The right band starts at slot f (redrawn when the row fills it), but a
  // row of one icon, whose f is the centre slot, keeps the selection frame
  // around it: the band then starts past the frame.
  const int f = s + n - 1;
  getPosition(rowSlot, f, sl, st, sr, sb);
  clearBand(rowSlot == 1 && f == kCentreColumn ? sr + 9 : sl, t, right, b, toScreen);
}

void _RSSChannelVODUI_Control::clearRowTitle(bool toScreen) {
  if (!m_pPaintPort) return;
  int l = 0, t1 = 0, t2 = 0, r = 0, b = 0;
  getPosition(1, 0, l, t1, r, b);
  getPosition(2, 0, l, t2, r, b);
  const int L = l + 32;
  // The common maximum and not the new title's width, since the title being replaced may be
  // longer.
  const int W = g_nMaxRowTitleWidth;
  clearBand(L, t1 - 38, L + W, t1 - 1, toScreen);
  clearBand(L, t2 - 72, L + W, t2 - 35, toScreen);
}

void _RSSChannelVODUI_Control::drawRowTitleToPaintPort(int rowIndex, _RSSChannelVODUI_ROW* row, bool toScreen) {
  if (!row || !row->m_pTitlePort || !drawable()) return;
  int slot = 0;
  // The top row shows no title.
  if (!rowSlotOf(rowIndex, slot) || slot == 0) return;
  int l = 0, t = 0, r = 0, b = 0;
  getPosition(slot, 0, l, t, r, b);
  const int x = l + 32;
  // In the bottom row the title stands higher, to leave room for the icon titles just above the
  // icons.
  const int y = slot == 1 ? t - 38 : t - 72;
  PaintPort* title = row->m_pTitlePort;
  // A title the font gave no width (a canvas without pixels) draws nothing
  // on the canvas and copies an empty rectangle.
  if (!title->Data() && row->m_nTitleWidth <= 0) return;
  // The straight way copies a fixed rectangle while the canvas way draws the whole title, so the
  // two agree when the sizes match.
  if (toScreen && title->Width() == row->m_nTitleWidth && title->Height() == 38 &&
      drawStraight(title, 0, 0, row->m_nTitleWidth, 38, x, y)) {
    return;
  }
  // canvas() hands back m_pPaintPort after playing the record, so the next line can use the member
  // directly.
  zelPaintPort_MoveTo(canvas(), x, y);
  zelPaintPort_Bitmap(m_pPaintPort, title);
  if (toScreen) zelXMLUI_Draw_Bitmap(x, y, row->m_nTitleWidth, 38);
}

void _RSSChannelVODUI_Control::drawImageTitleToPaintPort(_RSSChannelVODUI_IMG* icon, bool toScreen) {
  if (!icon || !icon->m_pTitlePort || !drawable()) return;
  int rowSlot = 0, colSlot = 0;
  if (!rowSlotOf(icon->m_nRow, rowSlot)) return;
  const _RSSChannelVODUI* menu = curMenu();
  auto* row = static_cast<_RSSChannelVODUI_ROW*>(menu->m_listRows.getAt(menu->m_listRows.getIDPosition(icon->m_nRow)));
  // The narrow side columns carry no icon titles.
  if (!columnSlotOf(row, icon->m_nColumn, colSlot) || colSlot == 0 || colSlot == kColumnSlots - 1) return;
  int l = 0, t = 0, r = 0, b = 0;
  getPosition(rowSlot, colSlot, l, t, r, b);
  const int x = l;
  const int y = rowSlot == 2 ? t - 24 : b + 4;
  PaintPort* title = icon->m_pTitlePort;
  if (toScreen && title->Width() == m_nColWidth && title->Height() == 24 &&
      drawStraight(title, 0, 0, m_nColWidth, 24, x, y)) {
    return;
  }
  zelPaintPort_MoveTo(canvas(), x, y);
  zelPaintPort_Bitmap(m_pPaintPort, title);
  if (toScreen) zelXMLUI_Draw_Bitmap(x, y, m_nColWidth, 24);
}

void _RSSChannelVODUI_Control::drawImgToPaintPort(_RSSChannelVODUI_IMG* icon, bool toScreen) {
  if (!icon || !drawable()) return;
  int rowSlot = 0, colSlot = 0;
  if (!rowSlotOf(icon->m_nRow, rowSlot)) return;
  const _RSSChannelVODUI* menu = curMenu();
  auto* row = static_cast<_RSSChannelVODUI_ROW*>(menu->m_listRows.getAt(menu->m_listRows.getIDPosition(icon->m_nRow)));
  if (!columnSlotOf(row, icon->m_nColumn, colSlot)) return;
  int l = 0, t = 0, r = 0, b = 0;
  getPosition(rowSlot, colSlot, l, t, r, b);
  int h = b + 1 - t;
  int srcY = 0;
  if (h < m_nRowHeight) {
    srcY = rowSlot == 2 ? 0 : m_nRowHeight - h;
  } else {
    h = m_nRowHeight;
  }
  int w = r + 1 - l;
  int srcX = 0;
  if (w < m_nColWidth) {
    // The same across: with w 85 of 252 the left column starts at source column 167, the right one
    // at 0.
    srcX = colSlot == kColumnSlots - 1 ? 0 : m_nColWidth - w;
  } else {
    w = m_nColWidth;
  }
  // Five pixels are cut from each side of both source and target, so the picture is not scaled and
  // the selection frame stays whole.
  if (rowSlot == 1 && colSlot == kCentreColumn) {
    l += 5;
    t += 5;
    srcX += 5;
    srcY += 5;
    w -= 10;
    h -= 10;
  }
  // Without an image this returns false, and the placeholder below is drawn on the canvas instead.
  if (toScreen && drawStraight(icon->m_pImagePort, srcX, srcY, w, h, l, t)) return;
  PaintPort* port = canvas();
  if (icon->m_pImagePort) {
    zelPaintPort_MoveTo(port, l, t);
    zelPaintPort_TailorBitmap(port, srcX, srcY, w, h, icon->m_pImagePort);
  } else {
    zelPaintPort_SetValue(port, 2, static_cast<long>(zelBLACK));
    zelPaintPort_SetValue(port, 0, static_cast<long>(zelBLACK));
    zelPaintPort_Rectangle(port, l, t, l + w, t + h);
    // The placeholder's white frame has no line on a side where the slot runs off the screen.
    drawFrameLines(port, l, t, l + w - 1, t + h - 1, colSlot == 0 ? 0 : 3, rowSlot == 0 ? 0 : 3,
                   colSlot == kColumnSlots - 1 ? 0 : 3, rowSlot == 2 ? 0 : 3, zelWHITE);
  }
  if (toScreen) zelXMLUI_Draw_Bitmap(l, t, w, h);
}

void _RSSChannelVODUI_Control::DrawRow(int rowSlot, _RSSChannelVODUI_ROW* row, bool toScreen) {
  if (!row) return;
  clearRowUI(rowSlot, row, toScreen);
  if (!row->m_posCurIcon) return;
  const int n = row->m_nVisibleIcons;
  const _ObList& icons = row->m_listIcons;
  auto draw = [&](void* position) {
    auto* icon = static_cast<_RSSChannelVODUI_IMG*>(icons.getAt(position));
    drawImageTitleToPaintPort(icon, toScreen);
    drawImgToPaintPort(icon, toScreen);
  };
  void* position = row->m_posCurIcon;
  // Walks back from the current icon, itself included, then forward from its neighbour. Seven
  // icons give 4 and 3, four give 3 and 1: the total is n, and an even row has its extra icon on
  // the left, as mapToVisibleSlot() places it.
  for (int i = 0; i < n / 2 + 1; ++i) {
    draw(position);
    position = prevWrapped(icons, position);
  }
  position = nextWrapped(icons, row->m_posCurIcon);
  for (int i = 0; i < (n - 1) / 2; ++i) {
    draw(position);
    position = nextWrapped(icons, position);
  }
}

void _RSSChannelVODUI_Control::drawLogo(bool toScreen) {
  _RSSChannelLOGO_IMG* logo = m_pCurPage ? m_pCurPage->m_pLogo : nullptr;
  if (!logo || !logo->m_pImage || !m_pPaintPort) return;
  Bitmap* bitmap = logo->m_pImage->getBitmapHandle();
  if (!bitmap) return;
  if (toScreen && drawStraight(bitmap, 0, 0, bitmap->Width(), bitmap->Height(), logo->m_nX, logo->m_nY)) return;
  zelPaintPort_MoveTo(canvas(), logo->m_nX, logo->m_nY);
  zelPaintPort_Bitmap(m_pPaintPort, bitmap);
  if (toScreen) zelXMLUI_Draw_Bitmap(logo->m_nX, logo->m_nY, bitmap->Width(), bitmap->Height());
}

void _RSSChannelVODUI_Control::DrawAll(bool toScreen) {
  clearRowTitle(toScreen);
  _RSSChannelVODUI* menu = curMenu();
  if (menu && menu->m_posCurRow) {
    const _ObList& rows = menu->m_listRows;
    auto* row = static_cast<_RSSChannelVODUI_ROW*>(rows.getAt(menu->m_posCurRow));
    drawRowTitleToPaintPort(menu->m_nCurRow, row, toScreen);
    DrawRow(1, row, toScreen);
    // With two visible rows the second stands above the current one; the slot below fills from
    // three on.
    if (menu->m_nVisibleRows < 2) {
      clearRowUI(0, nullptr, toScreen);
    } else {
      DrawRow(0, static_cast<_RSSChannelVODUI_ROW*>(rows.getAt(prevWrapped(rows, menu->m_posCurRow))), toScreen);
    }
    if (menu->m_nVisibleRows < 3) {
      clearRowUI(2, nullptr, toScreen);
    } else {
      auto* below = static_cast<_RSSChannelVODUI_ROW*>(rows.getAt(nextWrapped(rows, menu->m_posCurRow)));
      // The row after the last is the first: its title goes with index 0.
      drawRowTitleToPaintPort((menu->m_nCurRow + 1) % rows.m_nCount, below, toScreen);
      DrawRow(2, below, toScreen);
    }
  }
  // Drawn last, so that it lies on top of the cleared bands and the rows.
  drawLogo(toScreen);
}

// Keys 1 and 2 go to the row above and below, 3 and 4 to the next and previous icon, wrapping at
// the ends.
void _RSSChannelVODUI_Control::onKey(int key) {
  if (key < 1 || key > 4) return;
  std::lock_guard<std::mutex> lock(vodMenuLock());
  _RSSChannelVODUI* menu = curMenu();
  if (!menu || !menu->m_posCurRow) return;
  // While the view shows the menu, the key draws straight onto it and the
  // canvas is brought up to date when it is next read.
  struct Straight {
    bool& flag;
    // Lowers the flag on each way out of onKey(). Being declared after the lock, this object is
    // destroyed before it, so the flag falls while the lock is still held.
    ~Straight() { flag = false; }
  } straight{m_bStraight};
  m_bStraight = zelXMLUI_Is_Shown();
  const _ObList& rows = menu->m_listRows;
  const int count = rows.m_nCount;
  if (key == 1 || key == 2) {
    if (count < 2) return;
    if (key == 1) {
      // The index and the list position must move together: the slots are worked out from the
      // index, while DrawAll() walks the list from the position.
      menu->m_nCurRow = menu->m_nCurRow == 0 ? count - 1 : menu->m_nCurRow - 1;
      menu->m_posCurRow = prevWrapped(rows, menu->m_posCurRow);
    } else {
      menu->m_nCurRow = menu->m_nCurRow == count - 1 ? 0 : menu->m_nCurRow + 1;
      menu->m_posCurRow = nextWrapped(rows, menu->m_posCurRow);
    }
    // A row move shifts all three rows and their titles; an icon move below redraws the middle row
    // alone.
    DrawAll(true);
    return;
  }
  auto* row = static_cast<_RSSChannelVODUI_ROW*>(rows.getAt(menu->m_posCurRow));
  const int icons = row->m_listIcons.m_nCount;
  if (icons < 2 || !row->m_posCurIcon) return;
  if (key == 4) {
    row->m_nCurIcon = row->m_nCurIcon == 0 ? icons - 1 : row->m_nCurIcon - 1;
    row->m_posCurIcon = prevWrapped(row->m_listIcons, row->m_posCurIcon);
  } else {
    row->m_nCurIcon = row->m_nCurIcon == icons - 1 ? 0 : row->m_nCurIcon + 1;
    row->m_posCurIcon = nextWrapped(row->m_listIcons, row->m_posCurIcon);
  }
  DrawRow(1, row, true);
}

// The result points into the icon itself, so it lasts no longer than the icon. It is null when
// there is no current row or icon.
_URL* _RSSChannelVODUI_Control::getCurLink() {
  _RSSChannelVODUI* menu = curMenu();
  if (!menu || !menu->m_posCurRow) return nullptr;
  auto* row = static_cast<_RSSChannelVODUI_ROW*>(menu->m_listRows.getAt(menu->m_posCurRow));
  if (!row || !row->m_posCurIcon) return nullptr;
  auto* icon = static_cast<_RSSChannelVODUI_IMG*>(row->m_listIcons.getAt(row->m_posCurIcon));
  return icon ? &icon->m_urlHref : nullptr;
}

void _RSSChannelVODUI_Control::drawTo(void* viewPort) {
  // Fetching the canvas here plays what keys drew straight to the screen, so a repaint does not
  // bring back an older menu.
  if (!canvas()) return;
  const auto vp = reinterpret_cast<zelHVIEWPORT>(viewPort);
  zelViewPort_MoveTo(vp, 0, 0);
  zelViewPort_Bitmap(vp, m_pPaintPort);
}
