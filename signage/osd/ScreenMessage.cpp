// The signage player's screen messages: one line in the middle of the
// screen, two lines, clearing them, and the view port they go to.
#include <mutex>

#include "player/core/OsdCalls.h"
#include "signage/content/VideoPlayer.h"
#include "signage/documents/ChannelState.h"
#include "signage/osd/OsdWindows.h"
#include "signage/osd/VolumeApp.h"
#include "signage/state/SignageState.h"
#include "signage/vod/XmlUI.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"
#include "toolkit/winsys/WinSysApi.h"

namespace {

constexpr int kGlyph = 80;

// The signage player writes the message rectangle, the player's thread
// reads it to clear the message.
std::mutex& messageLock() {
  static std::mutex lock;
  return lock;
}

int screenWidth() { return zelWinSys_GetMetrics(2); }
int screenHeight() { return zelWinSys_GetMetrics(3); }
// Measures with the same glyph size drawText uses; a different one would put the centred lines off
// the middle.
int textWidth(const char* text) { return zelFont_GetTextWidth(nullptr, text, -1, kGlyph, kGlyph, 0); }
int lineHeight() { return zelFont_GetHeight(nullptr, kGlyph, kGlyph, 0); }

void drawText(zelHVIEWPORT vp, int colour, int x, int y, const char* text) {
  zelViewPort_SetValue(vp, 0, colour);
  zelViewPort_MoveTo(vp, x, y);
  zelViewPort_SizeText(vp, text, -1, kGlyph, kGlyph, nullptr);
}

}  // namespace

// Measures the line, remembers its rectangle for clear_message_line, then draws. With a 1280 x 720
// screen and a text 400 wide, x is 440, y is 280 and the right edge 840.
void draw_message_line(const char* text, zelHVIEWPORT port) {
  if (!text) return;
  const int tw = textWidth(text);
  const int h = lineHeight();
  const int x = (screenWidth() - tw) / 2;
  const int y = screenHeight() / 2 - kGlyph;
  {
    // The lock covers only the four numbers, so a reader never gets a mix of two messages; drawing
    // happens after it is released.
    std::lock_guard<std::mutex> hold(messageLock());
    g_rcMessageLine[0] = x;
    g_rcMessageLine[1] = y;
    g_rcMessageLine[2] = x + tw;
    g_rcMessageLine[3] = y + h;
  }
  TargetViewPort vp(port);
  // Without a view port nothing is drawn, yet the rectangle has been stored.
  if (!vp.get()) return;
  zelViewPort_SetValue(vp.get(), 1, kOsdClear);
  drawText(vp.get(), static_cast<int>(zelYELLOW), x, y, text);
}

void clear_message_line(zelHVIEWPORT port) {
  OsdRect r;
  {
    // Copies the rectangle out so that the fill runs without the lock.
    std::lock_guard<std::mutex> hold(messageLock());
    r = {g_rcMessageLine[0], g_rcMessageLine[1], g_rcMessageLine[2], g_rcMessageLine[3]};
  }
  TargetViewPort vp(port);
  if (vp.get()) osdFillRect(vp.get(), kOsdClear, r);
}

// Stores no rectangle, so clear_message_line does not know where these lines are. Either line may
// be null and is then left out; the other keeps its place.
void draw_two_line_message(const char* line1, const char* line2, zelHVIEWPORT port) {
  TargetViewPort vp(port);
  if (!vp.get()) return;
  const int w = screenWidth();
  const int middle = screenHeight() / 2;
  zelViewPort_SetValue(vp.get(), 1, kOsdClear);
  if (line1) drawText(vp.get(), static_cast<int>(zelYELLOW), (w - textWidth(line1)) / 2, middle - kGlyph, line1);
  if (line2) drawText(vp.get(), static_cast<int>(zelGREEN), (w - textWidth(line2)) / 2, middle + lineHeight(), line2);
}

void clear_main_window() {
  ScopedViewPort vp(g_hAdplayMainWindow);
  if (vp.get()) zelViewPort_FillBackground(vp.get(), kOsdClear);
}

// The result belongs to the menu or the video player: TargetViewPort uses a given port without
// destroying it, and opens its own only for 0.
zelHVIEWPORT current_osd_viewport() {
  switch (zelXMLUI_GET_STATUS()) {
    case 2:
    case 3: return zelXMLUI_GetViewport();
    case 4: return getviewport_video_player();
    default: return 0;
  }
}

// The port is looked up on each call, so it follows the status at that moment.
void _zel_osd_drawMessage(const char* text) { draw_message_line(text, current_osd_viewport()); }

void _zel_osd_clearnMessage() { clear_message_line(current_osd_viewport()); }
