// Making the notice apart from fetching its picture and from the player, so
// that it can be tried alone.
#include <memory>

#include "signage/documents/ChannelRecords.h"
#include "signage/osd/VolumeApp.h"
#include "signage/playerapp/BufferingNotice.h"
#include "signage/state/SignageState.h"

namespace {

// -1 centres the notice on the screen.
int place(int given, int screen, int size) { return given == -1 ? (screen - size) / 2 : given; }

}  // namespace

_BUFFERING_OSD* makeBufferingNotice(const _RSSChanne_BUFFERING_OSD& record, Bitmap* picture, int pictureW,
                                    int pictureH, int screenW, int screenH) {
  auto notice = std::make_unique<_BUFFERING_OSD>();
  if (picture) {
    notice->m_pPicture = picture;
    notice->m_nWidth = pictureW;
    notice->m_nHeight = pictureH;
    notice->m_nX = place(record.m_nX, screenW, pictureW);
    notice->m_nY = place(record.m_nY, screenH, pictureH);
    return notice.release();
  }
  // The text is held to the screen where it is rendered.
  if (!zel_osd_render_buffering_text(notice.get(), record.m_strAlt.data(), record.m_strAlt.length(),
                                     record.m_nFontSize, record.m_nX, record.m_nY))
    return nullptr;
  return notice.release();
}
