// The message ticker of live channels: one worker thread (slot 8) fetches the
// current channel's message file, splits it into lines when it changed and
// hands them to the channel state, again every interval.
#include "signage/content/IptvMsg.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "signage/content/ContentLog.h"
#include "signage/content/MessageLines.h"
#include "signage/content/PauseHandshake.h"
#include "signage/documents/ChannelState.h"
#include "signage/fetch/ChannelFetch.h"
#include "signage/state/SignageState.h"

namespace {

constexpr int kTickerSlot = 8;

// Changed on the player's thread only while the worker is parked.
_RSSChannelIPTV_MSG* g_pIptvMsgItem = nullptr;
std::atomic<int32_t> g_nIptvMsgRun{0};
std::atomic<int32_t> g_nIptvMsgPause{0};
std::atomic<int32_t> g_nIptvMsgPaused{0};
std::unique_ptr<_CountingSemaphore> g_pIptvMsgWakeSema;
// The content last split into lines.
std::string g_pIptvMsgLast;
int32_t g_nIptvMsgLastLen = 0;

zelHTHREAD& tickerThread() { return g_hAdplay_Thread[kTickerSlot]; }

void forgetLastContent() {
  g_pIptvMsgLast.clear();
  g_pIptvMsgLast.shrink_to_fit();
  g_nIptvMsgLastLen = 0;
}

void takeMessages(const char* data, int count, void* user) {
  auto* record = static_cast<_RSSChannelIPTV_MSG*>(user);
  if (!data || count <= 0 || !record) return;
  if (g_nIptvMsgLastLen == count && g_pIptvMsgLast.compare(0, std::string::npos, data, count) == 0) return;
  g_pIptvMsgLast.assign(data, static_cast<size_t>(count));
  g_nIptvMsgLastLen = count;
  setIPTVMsg(buildMessageLines(data, count, record->m_bUTF8 != 0), record);
}

int myIptvMsgInterval(void*) {
  contentLog("run  marquee interval thread \n");
  auto undisturbed = [] { return g_nIptvMsgRun && !g_nIptvMsgPause; };
  for (;;) {
    if (!g_nIptvMsgRun) break;
    if (g_nIptvMsgPause) {
      contentLog("g_psemaXMLInterva_stop \n");
      parkWorker(g_nIptvMsgPaused, *g_pIptvMsgWakeSema);
      contentLog("g_psemaXMLInterva_stop restart\n");
      continue;
    }
    _RSSChannelIPTV_MSG* record = g_pIptvMsgItem;
    if (!record) {
      sleep(1);
      continue;
    }
    _XML_DATA_CALLBACK_ARG callback{takeMessages, record};
    zelXMLGetContent(&record->m_urlSrc, &callback);
    const int32_t n = record->m_nInterval;
    if (n <= 0) {
      g_nIptvMsgPause = 1;
      continue;
    }
    sleepSteps(n, 1000, undisturbed);
  }
  contentLog("msg interval thread quit\n");
  return 0;
}

int pauseWait() { return waitWorkerPaused(g_nIptvMsgPause, g_nIptvMsgPaused, tickerThread()); }

}  // namespace

void xml_run_iptv_msg() {
  if (tickerThread()) {
    g_nIptvMsgPause = 1;
    pauseWait();
    g_pIptvMsgItem = getIPTVMsg();
    forgetLastContent();
    resumeWorker(g_nIptvMsgPause, g_pIptvMsgWakeSema.get());
    return;
  }
  g_pIptvMsgItem = getIPTVMsg();
  forgetLastContent();
  if (!g_pIptvMsgWakeSema) g_pIptvMsgWakeSema = std::make_unique<_CountingSemaphore>(0);
  g_nIptvMsgPause = 0;
  g_nIptvMsgRun = 1;
  tickerThread() = zelThread_Create(g_hAdplayMainWindow, myIptvMsgInterval, 0x4000, nullptr);
}

void set_pause_iptv_msg() { g_nIptvMsgPause = 1; }

void iptv_msg_clear_content() {
  // The record belongs to the list about to be freed: the worker must be
  // parked, not in a fetch or an interval, before it is forgotten. It stays
  // parked until the next live channel hands it a record.
  if (tickerThread()) {
    g_nIptvMsgPause = 1;
    pauseWait();
  }
  g_pIptvMsgItem = nullptr;
  forgetLastContent();
}

void quit_iptv_msg_thread() {
  if (!tickerThread()) return;
  g_nIptvMsgRun = 0;
  if (pauseWait() == 1) resumeWorker(g_nIptvMsgPause, g_pIptvMsgWakeSema.get());
}
