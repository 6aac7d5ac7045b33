#include "signage/playerapp/BufferingNotice.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include "player/core/PlayerMain.h"
#include "signage/documents/ChannelState.h"
#include "signage/fetch/ChannelFetch.h"
#include "signage/state/SignageState.h"
#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/WinSysApi.h"

namespace {

constexpr long kTransparentBlack = static_cast<long>(0xff000000u);
constexpr long kYellow = 0x0000FFFF;
constexpr int kForeColour = 0, kBackColour = 1;

struct FetchedPicture {
  Bitmap* bitmap = nullptr;
  int width = 0;
  int height = 0;
};

void buffering_picture_ready(Bitmap* bitmap, int width, int height, void* user) {
  if (!bitmap) return;
  auto* picture = static_cast<FetchedPicture*>(user);
  if (picture->bitmap) zelBitmap_Release(picture->bitmap);
  *picture = FetchedPicture{bitmap, width, height};
}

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

void swapIn(_BUFFERING_OSD* notice) {
  _BUFFERING_OSD* old = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_BufferingOsdLock);
    old = g_pBuffering_Osd;
    g_pBuffering_Osd = notice;
  }
  delete old;
}

void switchNotice(int on) {
  printf("tvHostApp_set_buffering_osd %d\n", on);
  fflush(stdout);
  tvHostApp_set_buffering_osd(on);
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

void prepareBufferingNotice() {
  const _RSSChanne_BUFFERING_OSD* record = zelYLMChannel_getIPTVBufferingOsd();
  if (!record) {
    switchNotice(0);
    return;
  }
  FetchedPicture picture;
  if (record->m_pUrlSrc) {
    _XML_IMG_CALLBACK_ARG arg{buffering_picture_ready, &picture};
    zelXMLGetIMAGE(record->m_pUrlSrc, &arg);
  }
  _BUFFERING_OSD* notice = makeBufferingNotice(*record, picture.bitmap, picture.width, picture.height,
                                               zelWinSys_GetMetrics(2), zelWinSys_GetMetrics(3));
  swapIn(notice);
  switchNotice(notice ? 1 : 0);
}
