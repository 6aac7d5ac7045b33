/*
 * Holds the single channel state of the process: the list with its table, the selected channel and
 * position, the status and the window and port handles. zelYLMChannel_Keep installs a list and
 * selects its first item; the content getters then go from the position to the item and check its
 * type. They return pointers into the list, which end with the next Keep or Drop, and take no lock
 * themselves, so a caller must hold zelYLMChannel_Mutex while using them. Message lines have a
 * separate lock.
 */
#include "signage/documents/ChannelState.h"

#include <semaphore.h>

#include "signage/documents/ChannelTable.h"

namespace {

// The line lock is made with the state itself, so it exists before any
// application can reach a message record.
class LineSemaphore {
 public:
  LineSemaphore() { sem_init(&sem_, 0, 1); }
  ~LineSemaphore() { sem_destroy(&sem_); }
  LineSemaphore(const LineSemaphore&) = delete;
  LineSemaphore& operator=(const LineSemaphore&) = delete;
  void wait() {
    // sem_wait can return early when a signal arrives; repeating it means wait() returns only once
    // the lock is really held.
    while (sem_wait(&sem_) != 0) {
    }
  }
  void post() { sem_post(&sem_); }

 private:
  sem_t sem_;
};

struct ChannelState {
  std::atomic<int> status{0};
  std::atomic<void*> callback{nullptr};
  _RSSChannelXML* list = nullptr;
  HTTPChannelList* table = nullptr;
  std::atomic<int> channel{1};
  std::atomic<_ListNode*> position{nullptr};
  std::recursive_mutex mutex;
  LineSemaphore lines;
};

// Built on the first call, so it is ready even for code that runs during static initialization.
ChannelState& state() {
  static ChannelState s;
  return s;
}

_RSSChannelItem* currentItem() {
  ChannelState& s = state();
  // Copied once, so the null check and the access below use the same node even if another thread
  // moves the position in between.
  _ListNode* position = s.position;
  return s.list && position ? static_cast<_RSSChannelItem*>(position->m_pObject) : nullptr;
}

template <typename Content>
Content* currentContent(int type) {
  _RSSChannelItem* item = currentItem();
  // The type check is what makes the cast valid, since m_pContent is only known as an _Object.
  // Asking for the wrong type gives null.
  return item && item->m_nType == type ? static_cast<Content*>(item->m_pContent) : nullptr;
}

}  // namespace

std::atomic<void*> g_hChannelMsgPort{nullptr};

std::recursive_mutex& zelYLMChannel_Mutex() { return state().mutex; }

void zelXMLUI_SET_STATUS(int status) { state().status = status; }
int zelXMLUI_GET_STATUS() { return state().status; }
int zelXMLUI_IS_STATUS(int status) { return state().status == status ? 1 : 0; }

void _zel_set_channel_callback(void* window) { state().callback = window; }
void* _zel_get_channel_callback() { return state().callback; }

void _zel_set_channel_port(void* port) { g_hChannelMsgPort = port; }
void* _zel_get_channel_port() { return g_hChannelMsgPort; }

void zelYLMChannel_Keep(_RSSChannelXML* list, HTTPChannelList* table) {
  ChannelState& s = state();
  std::lock_guard<std::recursive_mutex> hold(s.mutex);
  // Drop locks the same mutex again, which works because it is recursive. It deletes the list held
  // so far, so the list passed in must be a different one.
  zelYLMChannel_Drop();
  s.list = list;
  s.table = table;
  _ListNode* first = list ? list->m_listItems.m_pFirst : nullptr;
  // An empty or null list leaves no position and channel 1.
  s.position = first;
  s.channel = first ? static_cast<_RSSChannelItem*>(first->m_pObject)->m_nChannelNo : 1;
}

void zelYLMChannel_Drop() {
  ChannelState& s = state();
  std::lock_guard<std::recursive_mutex> hold(s.mutex);
  delete s.list;
  zelYLMChannel_FreeTable(s.table);
  s.list = nullptr;
  s.table = nullptr;
  // The position pointed into the deleted list and has to go with it; the channel number is kept.
  s.position = nullptr;
}

_RSSChannelXML* zelYLMChannel_GetXML() { return state().list; }
HTTPChannelList* zelYLMChannel_GetList() { return state().list ? state().table : nullptr; }

int _zel_get_channel() { return state().channel; }
void _zel_set_channel(int number) { state().channel = number; }
void* _zel_get_channel_position() { return state().position; }
void _zel_set_channel_position(void* position) { state().position = static_cast<_ListNode*>(position); }

// Counts from 1, so the third item gives 3. A position that is not in the list gives 1, the same
// as no position at all.
int _zel_get_channel_index() {
  ChannelState& s = state();
  _ListNode* position = s.position;
  if (!s.list || !position) return 1;
  int index = 1;
  for (_ListNode* node = s.list->m_listItems.m_pFirst; node; node = node->m_pNext, ++index)
    if (node == position) return index;
  return 1;
}

_RSSChannelPLAYLIST_MARQUEE** _zel_get_channel_marquee() {
  return state().list ? state().list->m_pMarquee : nullptr;
}

_RSSChannelPLAYLIST* _zel_get_channel_playlist() {
  return currentContent<_RSSChannelPLAYLIST>(XMLCHANNEL_TYPE_PLAYLIST);
}

_RSSChannelIPTV_MSG* getIPTVMsg() {
  auto* iptv = currentContent<_RSSChannelIPTV>(XMLCHANNEL_TYPE_IPTV);
  return iptv ? iptv->m_pMsg : nullptr;
}

// Takes ownership of lines in either case: msg keeps them, or they are deleted when there is no
// msg. Null lines simply clear the message.
void setIPTVMsg(_ObList* lines, _RSSChannelIPTV_MSG* msg) {
  LineSemaphore& lock = state().lines;
  lock.wait();
  if (msg) {
    // The ticker position refers to the old lines, so it is reset under the same lock that covers
    // their deletion.
    msg->m_nTickerValue = nullptr;
    if (msg->m_pLines) {
      deleteListObjects(msg->m_pLines);
      delete msg->m_pLines;
    }
    msg->m_pLines = lines;
  } else {
    deleteListObjects(lines);
    delete lines;
  }
  lock.post();
}

_RSSChanne_BUFFERING_OSD* zelYLMChannel_getIPTVBufferingOsd() {
  return state().list ? state().list->m_VideoSetting.m_pBufferingOsd : nullptr;
}

int zelYLMChannel_getIPTVaspectratio() {
  auto* iptv = currentContent<_RSSChannelIPTV>(XMLCHANNEL_TYPE_IPTV);
  return iptv ? iptv->m_Video.m_nAspectRatio : 0;
}

_RSSChannelVODUI* zelXMLVODUI_GET_HOME_VOD() {
  if (!state().list) return nullptr;
  for (_ListNode* node = state().list->m_listItems.m_pFirst; node; node = node->m_pNext) {
    auto* item = static_cast<_RSSChannelItem*>(node->m_pObject);
    if (item->m_nType == XMLCHANNEL_TYPE_VODUI && item->m_pContent)
      return static_cast<_RSSChannelVODUI*>(item->m_pContent);
  }
  return nullptr;
}

_RSSChannelVOD_YLM* zelXMLVODUI_CREATE_HOME() {
  _RSSChannelXML* list = state().list;
  if (!list) return nullptr;
  auto* page = new _RSSChannelVOD_YLM();
  page->m_pLogo = list->m_pLogo;
  // This is the address of a member, not an object of its own, so the page must borrow it. Logo
  // and menu belong to the list as well, so the page must not be used after the list is dropped.
  page->m_pVideoSetting = &list->m_VideoSetting;
  page->m_pVodUI = zelXMLVODUI_GET_HOME_VOD();
  page->m_bLogoBorrowed = 1;
  page->m_bVideoSettingBorrowed = 1;
  page->m_bVodUIBorrowed = page->m_pVodUI ? 1 : 0;
  return page;
}

// Every lock needs its unlock. This lock is not recursive: a thread that calls setIPTVMsg while
// holding it waits for itself forever.
void zelYLMChannel_LockLines() { state().lines.wait(); }
void zelYLMChannel_UnlockLines() { state().lines.post(); }
