/*
 * Turns the running list's buffering record into a notice for the player. The record's picture is
 * fetched through a callback, the notice is built from it or from the text, put in place, and only
 * then is the player's switch set.
 */
#include "signage/playerapp/BufferingNotice.h"

#include <cstdio>

#include "player/core/PlayerMain.h"
#include "signage/documents/ChannelState.h"
#include "signage/fetch/ChannelFetch.h"
#include "signage/osd/VolumeApp.h"
#include "signage/state/SignageState.h"
#include "toolkit/draw/Bitmap.h"
#include "toolkit/winsys/WinSysApi.h"

namespace {

struct FetchedPicture {
  Bitmap* bitmap = nullptr;
  int width = 0;
  int height = 0;
};

void buffering_picture_ready(Bitmap* bitmap, int width, int height, void* user) {
  // A null bitmap leaves an earlier picture as it was; a later bitmap replaces it, and the earlier
  // one is released here.
  if (!bitmap) return;
  auto* picture = static_cast<FetchedPicture*>(user);
  if (picture->bitmap) zelBitmap_Release(picture->bitmap);
  *picture = FetchedPicture{bitmap, width, height};
}

void switchNotice(int on) {
  printf("tvHostApp_set_buffering_osd %d\n", on);
  fflush(stdout);
  tvHostApp_set_buffering_osd(on);
}

}  // namespace

void prepareBufferingNotice() {
  const _RSSChanne_BUFFERING_OSD* record = zelYLMChannel_getIPTVBufferingOsd();
  if (!record) {
    // Only the switch goes off; the notice already in place stays there.
    switchNotice(0);
    return;
  }
  // Lives on this stack frame and is read right after the fetch, so the callback has to run before
  // zelXMLGetIMAGE returns.
  FetchedPicture picture;
  if (record->m_pUrlSrc) {
    _XML_IMG_CALLBACK_ARG arg{buffering_picture_ready, &picture};
    zelXMLGetIMAGE(record->m_pUrlSrc, &arg);
  }
  _BUFFERING_OSD* notice = makeBufferingNotice(*record, picture.bitmap, picture.width, picture.height,
                                               zelWinSys_GetMetrics(2), zelWinSys_GetMetrics(3));
  // The hooks draw under the lock this takes; the old notice is freed.
  _zel_set_buffering_osd(notice);
  switchNotice(notice ? 1 : 0);
}
