// The pictures a menu page keeps: title canvases rendered once per page, and
// each icon's picture as a column-sized framed canvas (the decoded image is
// freed at once).
#include <algorithm>

#include "signage/vod/VodMenuControl.h"
#include "signage/vod/VodMenuState.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/image/Image.h"

namespace {

constexpr int kRowTitleMax = 128;
constexpr long kTransparentBlack = static_cast<long>(zelBLACK | 0xFF000000u);

// A canvas of w x h with one line of white text at (x, 0).
PaintPort* titleCanvas(int w, int h, const char* text, int n, int glyph, int x) {
  PaintPort* port = zelPaintPort_Create(w, h);
  zelPaintPort_SetValue(port, 6, 0);
  zelPaintPort_FillBackground(port, static_cast<int>(kTransparentBlack));
  zelPaintPort_SetValue(port, 2, -1);
  zelPaintPort_SetValue(port, 0, static_cast<long>(zelWHITE));
  zelPaintPort_MoveTo(port, x, 0);
  zelPaintPort_SizeText(port, text, n, glyph, glyph, nullptr);
  return port;
}

// The slot owns its canvas, so rebuilding the titles of a page leaves no old canvas behind.
void replacePort(PaintPort*& slot, PaintPort* port) {
  zelPaintPort_Destroy(slot);
  slot = port;
}

// Nulls the caller's pointer as well, because setIconPicture takes a non-null m_pImage to mean the
// icon was already handled.
void deleteImage(_Image*& image) {
  if (!image) return;
  image->remove();
  delete image;
  image = nullptr;
}

}  // namespace

// Runs under the menu lock, which the callers of showPage hold. Row titles are rendered even
// without a menu object; icon titles need its column width. k counts untitled rows too, so it
// stays the row's index in the page.
void createMenuTitles(_RSSChannelVODUI* menu) {
  if (!menu) return;
  _RSSChannelVODUI_Control* control = g_pRSSChannelUIControl;
  // The title canvases made before are deleted below.
  if (control) control->releasePictures();
  int k = 0;
  for (_ListNode* rn = menu->m_listRows.m_pFirst; rn; rn = rn->m_pNext, ++k) {
    auto* row = static_cast<_RSSChannelVODUI_ROW*>(rn->m_pObject);
    if (!row->m_strTitle.isEmpty()) {
      // The same cut length is measured and drawn, so canvas and text agree: a title of length 200
      // uses 128.
      const int n = std::min(row->m_strTitle.length(), kRowTitleMax);
      const char* text = row->m_strTitle.data();
      const int width = zelFont_GetTextWidth(nullptr, text, n, 32, 32, 0);
      row->m_nTitleWidth = width;
      menu->m_nMaxTitleWidth = std::max(menu->m_nMaxTitleWidth, width);
      replacePort(row->m_pTitlePort, titleCanvas(width, 38, text, n, 32, 0));
      if (control) control->drawRowTitleToPaintPort(k, row, false);
    }
    if (!control) continue;
    const int colWidth = control->m_nColWidth;
    for (_ListNode* in = row->m_listIcons.m_pFirst; in; in = in->m_pNext) {
      auto* icon = static_cast<_RSSChannelVODUI_IMG*>(in->m_pObject);
      if (icon->m_strTitle.isEmpty()) continue;
      const char* text = icon->m_strTitle.data();
      const int n = icon->m_strTitle.length();
      const int width = zelFont_GetTextWidth(nullptr, text, n, 20, 20, 0);
      // In a 200-wide column a 120-wide title starts at 40; a 260-wide one starts at 0 and runs
      // past the canvas's right edge.
      const int x = width > colWidth ? 0 : (colWidth - width) >> 1;
      replacePort(icon->m_pTitlePort, titleCanvas(colWidth, 24, text, n, 20, x));
      control->drawImageTitleToPaintPort(icon, false);
    }
  }
}

// The picture callbacks call this with the menu lock held. A result of 1 does not mean success: an
// image that fails to decode stays in m_pImage, so later calls for that icon return 0.
int setIconPicture(_RSSChannelVODUI_IMG* icon, const void* data, int length) {
  if (!icon || icon->m_pImage) return 0;
  icon->m_pImage = new _Image();
  if (!icon->m_pImage->create(static_cast<const unsigned char*>(data), length)) return 1;
  _RSSChannelVODUI_Control* control = g_pRSSChannelUIControl;
  if (!control) return 1;
  if (!icon->m_pImagePort) {
    const int w = control->m_nColWidth;
    const int h = control->m_nRowHeight;
    PaintPort* port = zelPaintPort_Create(w, h);
    // The inset of 5 leaves room for the 3 white and 2 black frame lines; a 200-wide canvas holds
    // a 190-wide picture.
    icon->m_pImage->drawMemDC(port, 5, 5, w - 10, h - 10);
    drawFrameLines(port, 0, 0, w - 1, h - 1, 3, 3, 3, 3, zelWHITE);
    drawFrameLines(port, 3, 3, w - 4, h - 4, 2, 2, 2, 2, zelBLACK);
    icon->m_pImagePort = port;
    deleteImage(icon->m_pImage);
  }
  control->drawImgToPaintPort(icon, true);
  return 1;
}
