// The channel keys: typed numbers, channel up and down and the info key, on
// the signage player's (or the browser's) thread, and the number timer that
// switches or hides on the "volume" application's thread. Both sides work
// under the channel lock.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "player/core/PlayerControl.h"
#include "signage/channels/ChannelManager.h"
#include "signage/channels/ChannelSelect.h"
#include "signage/channels/ChannelWindows.h"
#include "signage/documents/ChannelState.h"
#include "signage/vod/XmlUI.h"

namespace {

constexpr int kKeyCodeControl = 6;
constexpr int kKeyChannelUp = 73;
constexpr int kKeyChannelDown = 81;
constexpr int kKeyInfo = 68;

constexpr int kTicksTyping = 200;  // 2 s to type the next digit
constexpr int kTicksStep = 60;     // 0.6 s after channel up or down
constexpr int kHighestNumber = 999;

using ChannelLock = std::lock_guard<std::recursive_mutex>;

void digitKey(char digit) {
  ChannelLock hold(zelYLMChannel_Mutex());
  ChannelWindows& w = channelWindows();
  if (!w.numberWindow) return;
  if (w.osdMode == kOsdDigits) {
    if (!w.numberShown) w.numberText[0] = '\0';
    w.typedLength = static_cast<int>(strlen(w.numberText));
    if (w.typedLength < 3) {
      w.numberText[w.typedLength] = digit;
      w.numberText[w.typedLength + 1] = '\0';
    }
  } else {
    w.typedLength = 0;
    w.numberText[0] = digit;
    w.numberText[1] = '\0';
  }
  w.osdMode = kOsdDigits;
  show_channel_number(kTicksTyping);
}

// The neighbour of the current channel (wrapping), made current; its number.
int stepInList(_RSSChannelXML* list, bool up) {
  auto* position = static_cast<_ListNode*>(_zel_get_channel_position());
  _ListNode* next = position ? (up ? position->m_pNext : position->m_pPrev) : nullptr;
  if (!next) next = up ? list->m_listItems.m_pFirst : list->m_listItems.m_pLast;
  _zel_set_channel_position(next);
  return next ? static_cast<_RSSChannelItem*>(next->m_pObject)->m_nChannelNo : 1;
}

void step_channel(bool up) {
  ChannelLock hold(zelYLMChannel_Mutex());
  ChannelWindows& w = channelWindows();
  if (!w.numberWindow) return;
  stopNumberTimer();
  _RSSChannelXML* list = zelYLMChannel_GetXML();
  int number = _zel_get_channel();
  if (!list) {
    number = up ? (number >= kHighestNumber ? 1 : number + 1) : (number <= 1 ? kHighestNumber : number - 1);
  } else if (list->m_listItems.m_nCount > 0) {
    number = stepInList(list, up);
  }
  _zel_set_channel(number);
  channelNumberText(number, w.numberText);
  w.osdMode = kOsdStep;
  show_channel_number(kTicksStep);
}

void showNoChannel() { show_channel_text("NO Channel", 0, -1); }

// The line lock of the live channels' message lines, for one step.
class LinesHold {
 public:
  LinesHold() { zelYLMChannel_LockLines(); }
  ~LinesHold() { zelYLMChannel_UnlockLines(); }
  LinesHold(const LinesHold&) = delete;
  LinesHold& operator=(const LinesHold&) = delete;
};

enum class LineStep { kShown, kPastLast, kNoLines };

// On a live channel with a message ticker: shows the line after the one
// last shown (the first after the last step past the end).
LineStep showNextMessageLine(_RSSChannelIPTV_MSG* msg) {
  LinesHold hold;
  if (!msg->m_pLines) return LineStep::kNoLines;
  auto* line = static_cast<_ListNode*>(msg->m_nTickerValue);
  line = line ? line->m_pNext : msg->m_pLines->m_pFirst;
  msg->m_nTickerValue = line;
  auto* title = line ? static_cast<_RSSChannelTitle*>(line->m_pObject) : nullptr;
  if (!title || !title->m_pszText) return LineStep::kPastLast;
  // A line with a length holds 16-bit characters, low byte first.
  show_channel_text(title->m_pszText, title->m_nLength == -1 ? 0 : 32, title->m_nLength);
  return LineStep::kShown;
}

void infoKey() {
  ChannelLock hold(zelYLMChannel_Mutex());
  ChannelWindows& w = channelWindows();
  w.osdMode = kOsdInfo;
  const char* text = nullptr;
  if (zelYLMChannel_GetXML()) {
    _RSSChannelItem* item = currentChannelItem();
    if (!item) {
      showNoChannel();
      return;
    }
    if (item->m_nType == XMLCHANNEL_TYPE_VODUI) return;
    auto* iptv = item->m_nType == XMLCHANNEL_TYPE_IPTV ? static_cast<_RSSChannelIPTV*>(item->m_pContent) : nullptr;
    const LineStep step = iptv && iptv->m_pMsg ? showNextMessageLine(iptv->m_pMsg) : LineStep::kNoLines;
    if (step == LineStep::kShown) return;
    // Past the last line the number follows; without lines, the name and
    // the number take turns while the name is on screen. Once the number
    // timer (the "volume" application's thread) has hidden it, the next
    // press shows it again, however soon after the hide it comes.
    const bool nameOnScreen = w.lastShown && w.nameShown;
    if (step == LineStep::kNoLines) text = nameOnScreen ? nullptr : item->m_pszName;
  }
  if (!currentChannelItem()) {
    showNoChannel();
    return;
  }
  w.lastShown = text;
  if (text) {
    show_channel_text(text, 0, -1);
    return;
  }
  hideNameWindow();
  channelNumberText(_zel_get_channel(), w.numberText);
  show_channel_number(kTicksTyping);
}

}  // namespace

void doChannelKey(int message, int code, int key) {
  if (message == zelMSG_KEY) {
    if (code >= '0' && code <= '9') {
      digitKey(static_cast<char>(code));
    } else if (code >= 1 && code <= 4) {
      if (zelXMLUI_IS_STATUS(2)) zelXMLUI_key(code);
    }
    return;
  }
  if (message != zelMSG_KEYCTRL || code != kKeyCodeControl) return;
  switch (key) {
    case kKeyChannelUp: step_channel(true); break;
    case kKeyChannelDown: step_channel(false); break;
    case kKeyInfo: infoKey(); break;
    default: break;
  }
}

void _zel_osd_channel_timer(int timer) {
  bool redrawMenu = false;
  int left = 0, top = 0, right = 0, bottom = 0;
  {
    ChannelLock hold(zelYLMChannel_Mutex());
    ChannelWindows& w = channelWindows();
    if (timer != w.timer || timer == -1) return;
    stopNumberTimer();
    const int number = atoi(w.numberText);
    if ((w.osdMode == kOsdDigits || w.osdMode == kOsdStep) && number >= 1 && number <= kHighestNumber) {
      _RSSChannelXML* list = zelYLMChannel_GetXML();
      if (list && list->m_listItems.m_nCount > 0) {
        redrawMenu = zelXMLUI_IS_STATUS(2);
        const int position = find_channel_by_number(number);
        if (position) {
          _zel_set_channel(number);
          _RSSChannelItem* item = currentChannelItem();
          if (item) {
            postChannelMessage(CHANNEL_CHANGE_NOTIFY, item->m_nType, position);
            if (item->m_nType != XMLCHANNEL_TYPE_VODUI) redrawMenu = false;
          }
        }
      } else {
        _zel_set_channel(number);
        zelMPLAY_mono_channel_set(number);
      }
    }
    w.numberText[0] = '\0';
    redrawMenu = redrawMenu && w.numberShown;
    hideNumberWindow();
    hideNameWindow();
    left = w.left;
    top = w.top;
    right = w.right;
    bottom = w.bottom;
  }
  // The VOD menu under the number window; its own lock, outside ours.
  if (redrawMenu) zelXMLUI_Draw_Bitmap(left, top, right - left + 1, bottom - top + 1);
}
