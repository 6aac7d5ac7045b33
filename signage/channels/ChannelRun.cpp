// Running a channel of the current list: a VOD menu is shown at once, a live
// or playlist channel is announced to the channel callback window, whose
// thread starts it.
#include <mutex>

#include "signage/channels/ChannelManager.h"
#include "signage/channels/ChannelSelect.h"
#include "signage/documents/ChannelState.h"
#include "signage/messages/AppMessage.h"
#include "signage/vod/XmlUI.h"

void postChannelMessage(int message, int p1, int p2) {
  sendNotifyMessage(reinterpret_cast<zelHVIEW>(_zel_get_channel_callback()), message, p1, p2, 0, 0);
}

_RSSChannelItem* currentChannelItem() {
  auto* position = static_cast<_ListNode*>(_zel_get_channel_position());
  return zelYLMChannel_GetXML() && position ? static_cast<_RSSChannelItem*>(position->m_pObject) : nullptr;
}

void selectFirstChannel() {
  _RSSChannelXML* list = zelYLMChannel_GetXML();
  _ListNode* first = list ? list->m_listItems.m_pFirst : nullptr;
  _zel_set_channel_position(first);
  _zel_set_channel(first ? static_cast<_RSSChannelItem*>(first->m_pObject)->m_nChannelNo : 1);
}

int find_channel_by_number(int number) {
  std::lock_guard<std::recursive_mutex> hold(zelYLMChannel_Mutex());
  _RSSChannelXML* list = zelYLMChannel_GetXML();
  if (!list) return 0;
  int index = 1;
  for (_ListNode* node = list->m_listItems.m_pFirst; node; node = node->m_pNext, ++index) {
    if (static_cast<_RSSChannelItem*>(node->m_pObject)->m_nChannelNo == number) {
      _zel_set_channel_position(node);
      return index;
    }
  }
  return 0;
}

void zelYLMChannel_Run(int channel) {
  _RSSChannelXML* list = nullptr;
  _RSSChannelItem* item = nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(zelYLMChannel_Mutex());
    list = zelYLMChannel_GetXML();
    if (!list) return;
    if (channel != 0 && find_channel_by_number(channel)) _zel_set_channel(channel);
    item = currentChannelItem();
    if (!item) {
      selectFirstChannel();
      item = currentChannelItem();
    }
    if (!item) return;
    switch (item->m_nType) {
      case XMLCHANNEL_TYPE_VODUI: zelXMLUI_SET_STATUS(2); break;
      case XMLCHANNEL_TYPE_IPTV: zelXMLUI_SET_STATUS(1); break;
      case XMLCHANNEL_TYPE_PLAYLIST: zelXMLUI_SET_STATUS(4); break;
      default: return;
    }
  }
  // Outside the channel lock: the VOD menu and the window system take locks
  // of their own. The list is replaced only on this thread (the "volume"
  // application drops it only when it ends).
  switch (item->m_nType) {
    case XMLCHANNEL_TYPE_VODUI:
      channel_xml_vodui_initial(list, static_cast<_RSSChannelVODUI*>(item->m_pContent));
      break;
    case XMLCHANNEL_TYPE_IPTV: postChannelMessage(CHANNEL_IPTV_NOTIFY, 0, 0); break;
    case XMLCHANNEL_TYPE_PLAYLIST:
      if (item->m_pContent) postChannelMessage(CHANNEL_PLAYLIST_NOTIFY, 0, 0);
      break;
  }
}
