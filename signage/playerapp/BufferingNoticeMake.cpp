#include "signage/playerapp/BufferingNotice.h"

#include <algorithm>
#include <memory>

#include "signage/documents/ChannelRecords.h"
#include "signage/state/SignageState.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"

namespace {

constexpr long kTransparentBlack = static_cast<long>(0xff000000u);
constexpr long kYellow = 0x0000FFFF;
constexpr int kForeColour = 0, kBackColour = 1;

// -1 centres the notice on the screen.
int place(int given, int screen, int size) { return given == -1 ? (screen - size) / 2 : given; }

// The text's canvas, its font size capped at the screen height and its width
// at the screen's, cut at a whole character.
PaintPort* renderText(const String& alt, int fontSize, int screenW, int screenH, int* width, int* height) {
  const int size = std::clamp(fontSize, 1, std::max(screenH, 1));
  int length = alt.length();
  int w = zelFont_GetTextWidth(nullptr, alt.data(), length, size, size, 0);
  while (length > 0 && w > screenW) {
    --length;
    w = zelFont_GetTextWidth(nullptr, alt.data(), length, size, size, 0);
  }
  const int h = std::min(zelFont_GetHeight(nullptr, size, size, 0), screenH);
  if (length == 0 || w <= 0 || h <= 0) return nullptr;
  PaintPort* canvas = zelPaintPort_Create(w, h);
  if (!canvas) return nullptr;
  zelPaintPort_FillBackground(canvas, static_cast<int>(kTransparentBlack));
  zelPaintPort_SetValue(canvas, kBackColour, kTransparentBlack);
  zelPaintPort_SetValue(canvas, kForeColour, kYellow);
  zelPaintPort_MoveTo(canvas, 0, 0);
  zelPaintPort_SizeText(canvas, alt.data(), length, size, size, nullptr);
  *width = w;
  *height = h;
  return canvas;
}

}  // namespace

_BUFFERING_OSD* makeBufferingNotice(const _RSSChanne_BUFFERING_OSD& record, Bitmap* picture, int pictureW,
                                    int pictureH, int screenW, int screenH) {
  auto notice = std::make_unique<_BUFFERING_OSD>();
  if (picture) {
    notice->m_pPicture = picture;
    notice->m_nWidth = pictureW;
    notice->m_nHeight = pictureH;
  } else if (record.m_strAlt.length() > 0) {
    notice->m_pCanvas = renderText(record.m_strAlt, record.m_nFontSize, screenW, screenH, &notice->m_nWidth,
                                   &notice->m_nHeight);
    if (!notice->m_pCanvas) return nullptr;
  } else {
    return nullptr;
  }
  notice->m_nX = place(record.m_nX, screenW, notice->m_nWidth);
  notice->m_nY = place(record.m_nY, screenH, notice->m_nHeight);
  return notice.release();
}
