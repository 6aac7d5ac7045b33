// The VOD menu object: one menu page drawn full screen into an off-screen
// canvas as three row slots of up to seven icons, the selected icon always
// in the centre slot inside a yellow frame; the purchase dialog of
// pay-per-view videos drawn straight onto the menu's view.
#pragma once

#include <cstdint>
#include <memory>

#include "signage/documents/ChannelRecords.h"
#include "signage/vod/PendingCanvas.h"

struct udptcpvod_connect_request;
struct udptcpvod_connect_result;

// The QJTCP handshake the purchase dialog asks the server with.
using VodHandshake = int (*)(const udptcpvod_connect_request*, udptcpvod_connect_result*);

class Bitmap;
class PaintPort;

class _RSSChannelVODUI_Control {
 public:
  // Metrics from the screen size.
  _RSSChannelVODUI_Control();
  _RSSChannelVODUI_Control(int screenWidth, int screenHeight);
  virtual ~_RSSChannelVODUI_Control();
  _RSSChannelVODUI_Control(const _RSSChannelVODUI_Control&) = delete;
  _RSSChannelVODUI_Control& operator=(const _RSSChannelVODUI_Control&) = delete;

  // The rectangle of slot (row 0..2, column 0..6); other slots leave the
  // outputs as they are.
  void getPosition(int row, int column, int& left, int& top, int& right, int& bottom) const;
  void clearPaintPort();
  void DrawAll(bool toScreen);
  void DrawRow(int rowSlot, _RSSChannelVODUI_ROW* row, bool toScreen);
  void clearRowUI(int rowSlot, _RSSChannelVODUI_ROW* row, bool toScreen);
  void clearRowTitle(bool toScreen);
  void drawRowTitleToPaintPort(int rowIndex, _RSSChannelVODUI_ROW* row, bool toScreen);
  void drawImageTitleToPaintPort(_RSSChannelVODUI_IMG* icon, bool toScreen);
  void drawImgToPaintPort(_RSSChannelVODUI_IMG* icon, bool toScreen);
  // Arrow keys 1 up, 2 down, 3 right, 4 left; takes the menu lock itself.
  void onKey(int key);
  // The selected icon's own link, null without a selection.
  _URL* getCurLink();
  void drawTo(void* viewPort);
  // Brings the canvas up to date with what arrow keys drew straight onto
  // the shown menu; everything that reads or draws the canvas from outside
  // calls it first (the menu's own drawing does so itself).
  void syncCanvas();
  // Pictures and titles of the page shown are about to be deleted or made
  // anew: the canvas takes what it is owed first.
  void releasePictures();
  // Parts the canvas is owed (none once it is up to date).
  size_t canvasOwed() { return m_pending.owed(); }

  // The purchase dialog.
  int doConfirmPlay(VodHandshake handshake);
  void onConfirmKey(int key);
  void drawSelectOK();
  void drawSelectCancel();

  // The row slot (0..2) where row `rowIndex` of the page shown is drawn;
  // false when it is not visible.
  bool rowSlotOf(int rowIndex, int& slot) const;
  // The column slot (0..6) of an icon of `row`; false when not visible.
  static bool columnSlotOf(const _RSSChannelVODUI_ROW* row, int column, int& slot);

  _RSSChannelVOD_YLM* m_pCurPage = nullptr;
  _RSSChannelVOD_YLM* m_pHomePage = nullptr;
  int32_t m_nScreenWidth;
  int32_t m_nScreenHeight;
  PaintPort* m_pPaintPort = nullptr;
  int32_t m_nGap = 60;
  int32_t m_nSideWidth;
  int32_t m_nColWidth;
  int32_t m_nRowGap = 120;
  int32_t m_nSideHeight;
  int32_t m_nRowHeight;
  int32_t m_rcOK[4] = {0, 0, 0, 0};
  int32_t m_rcCancel[4] = {0, 0, 0, 0};
  int32_t m_nConfirmState = -1;

 private:
  _RSSChannelVODUI* curMenu() const;
  bool drawable() const;
  void clearBand(int l, int t, int r, int b, bool toScreen);
  void drawLogo(bool toScreen);
  // The part (sx, sy, w, h) of a picture drawn at (x, y) by an arrow key
  // straight onto the shown menu and owed to the canvas; false when it has
  // to go through the canvas.
  bool drawStraight(Bitmap* picture, int sx, int sy, int w, int h, int x, int y);
  // The canvas, up to date, for drawing on it.
  PaintPort* canvas();

  PendingCanvas m_pending{m_pPaintPort};
  // Set while an arrow key redraws the menu its view shows.
  bool m_bStraight = false;
};

// Places a list element on a window of `count` positions centred on
// `current` in a list of `size` elements that wraps around: true when it
// falls inside, with `index` mapped onto the window's numbering.
bool mapToVisibleSlot(int& index, int current, int count, int size);

// Frame lines of the given widths inside (l, t, r, b), in one colour.
void drawFrameLines(PaintPort* port, int l, int t, int r, int b, int left, int top, int right, int bottom,
                    uint32_t colour);

// Renders the title canvases of every row and icon of a menu.
void createMenuTitles(_RSSChannelVODUI* menu);

// Decodes fetched bytes into an icon's framed canvas and draws it: 0 when
// the icon already holds a decoded image, else 1.
int setIconPicture(_RSSChannelVODUI_IMG* icon, const void* data, int length);
