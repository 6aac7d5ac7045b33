#include "signage/channels/ChannelWindows.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "signage/channels/ChannelManager.h"
#include "signage/documents/ChannelState.h"
#include "signage/osd/VolumeApp.h"
#include "signage/state/SignageState.h"
#include "signage/vod/XmlUI.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/WinSysApi.h"

namespace {

// Filling with it leaves the video layer visible.
constexpr uint32_t kTransparentBlack = zelBLACK | 0xFF000000u;

constexpr int kViewPortForeColour = 0;
constexpr int kViewPortBackColour = 1;
constexpr int kViewPortFontStyle = 6;

// A view port on a window for one drawing.
class WindowPort {
 public:
  explicit WindowPort(zelHVIEW window) : port_(zelViewPort_Create(window)) {}
  ~WindowPort() {
    if (port_) zelViewPort_Destroy(port_);
  }
  WindowPort(const WindowPort&) = delete;
  WindowPort& operator=(const WindowPort&) = delete;
  zelHVIEWPORT get() const { return port_; }

 private:
  zelHVIEWPORT port_;
};

void clear(zelHVIEW window) {
  WindowPort port(window);
  if (port.get()) zelViewPort_FillBackground(port.get(), static_cast<int>(kTransparentBlack));
}

// Clears the window and draws the text at its origin in green, on a black
// band of the text's extent: over a clip's green or a bright picture the
// green alone is not read.
void drawText(zelHVIEW window, const char* text, int length, int glyph, int style) {
  WindowPort port(window);
  if (!port.get()) return;
  zelViewPort_FillBackground(port.get(), static_cast<int>(kTransparentBlack));
  zelViewPort_SetValue(port.get(), kViewPortForeColour, static_cast<long>(zelGREEN));
  zelViewPort_SetValue(port.get(), kViewPortBackColour, static_cast<long>(zelBLACK));
  zelViewPort_SetValue(port.get(), kViewPortFontStyle, style);
  zelViewPort_MoveTo(port.get(), 0, 0);
  zelViewPort_SizeText(port.get(), text, length, glyph, glyph, nullptr);
}

void startNumberTimer(int ticks) {
  ChannelWindows& w = channelWindows();
  w.timer = zelView_GetTimer(w.numberWindow, ticks);
}

}  // namespace

ChannelWindows& channelWindows() {
  static ChannelWindows windows;
  return windows;
}

void channelNumberText(int number, char out[4]) {
  snprintf(out, 4, "%d", number < 0 ? 0 : number % 1000);
}

void stopNumberTimer() {
  ChannelWindows& w = channelWindows();
  if (w.timer != -1) zelView_ReleaseTimer(w.numberWindow, w.timer);
  w.timer = -1;
}

void show_channel_number(int ticks) {
  ChannelWindows& w = channelWindows();
  if (!w.numberWindow) return;
  // A digit on a full number: the number is complete, switch sooner.
  if (w.typedLength == 3 && w.osdMode == kOsdDigits) ticks = 60;
  stopNumberTimer();
  startNumberTimer(ticks);
  if (!w.numberShown) {
    zelView_SetVisible(w.numberWindow, 1);
    w.numberShown = true;
  }
  drawText(w.numberWindow, w.numberText, -1, w.glyph, 0);
}

void show_channel_text(const char* text, int style, int length) {
  _RSSChannelXML* list = zelYLMChannel_GetXML();
  // Without the "volume" application's port (before it starts, after it
  // ended) there is nowhere to put the name window.
  if (!list || !g_hChannelMsgPort) return;
  ChannelWindows& w = channelWindows();
  if (!w.nameWindow) {
    // Kept with this rectangle until the windows end, whatever the lists after.
    w.nameWindow = zelView_Create(1, list->m_nMsgLeft, list->m_nMsgTop, list->m_nMsgRight, list->m_nMsgBottom,
                                  reinterpret_cast<zelHPORT>(g_hChannelMsgPort.load()));
    w.nameShown = false;
  }
  stopNumberTimer();
  if (w.numberShown) {
    w.numberText[0] = '\0';
    hideNumberWindow();
  }
  if (w.numberWindow) startNumberTimer(500);
  if (!w.nameShown) {
    zelView_SetVisible(w.nameWindow, 1);
    w.nameShown = true;
  }
  drawText(w.nameWindow, text, length, zel_osd_glyph_size(list->m_nMsgFontSize), style);
}

void hideNumberWindow() {
  ChannelWindows& w = channelWindows();
  if (!w.numberShown) return;
  clear(w.numberWindow);
  zelView_SetVisible(w.numberWindow, 0);
  w.numberShown = false;
}

void hideNameWindow() {
  ChannelWindows& w = channelWindows();
  if (!w.nameShown) return;
  clear(w.nameWindow);
  zelView_SetVisible(w.nameWindow, 0);
  w.nameShown = false;
}

void _zel_channel_init(void* port, int right, int middle) {
  std::lock_guard<std::recursive_mutex> hold(zelYLMChannel_Mutex());
  ChannelWindows& w = channelWindows();
  w = ChannelWindows();
  w.glyph = zelWinSys_GetMetrics(2) / 25;
  const int textWidth = zelFont_GetTextWidth(nullptr, "888", 3, w.glyph, w.glyph, 0);
  w.left = right - textWidth - 2;
  w.top = middle - w.glyph / 2 - 2;
  w.right = right - 2;
  w.bottom = middle + w.glyph / 2;
  w.numberWindow = zelView_Create(1, w.left, w.top, w.right, w.bottom, reinterpret_cast<zelHPORT>(port));
  g_hChannelMsgPort = port;
  _zel_set_channel(1);
}

void _zel_channel_uninit() {
  // Every application gets the exit at once: the list stays until the
  // signage player has ended the threads that read it (bounded, so a player
  // that hangs cannot hold the exit for ever).
  for (int i = 0; i < 1500 && g_nPlayerAppRunning; ++i) usleep(10 * 1000);
  {
    std::lock_guard<std::recursive_mutex> hold(zelYLMChannel_Mutex());
    zelXMLUI_SET_STATUS(0);
    stopNumberTimer();
    ChannelWindows& w = channelWindows();
    if (w.numberWindow) zelView_Destroy(w.numberWindow);
    if (w.nameWindow) zelView_Destroy(w.nameWindow);
    w = ChannelWindows();
    // The port ends with the application.
    g_hChannelMsgPort = nullptr;
  }
  // The VOD menu reads the list's records: it goes before the list.
  channel_xml_destory();
  zelYLMChannel_Drop();
  zelXMLUI_uninitial();
}
