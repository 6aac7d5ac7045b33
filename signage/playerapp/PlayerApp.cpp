// The application "signage_player": its start, its message loop and its end.
#include <semaphore.h>
#include <unistd.h>

#include <cstdio>

#include "player/core/MPlayJob.h"
#include "player/core/PlayerControl.h"
#include "signage/channels/ChannelManager.h"
#include "signage/content/IptvMsg.h"
#include "signage/content/Marquee.h"
#include "signage/content/SlideShow.h"
#include "signage/content/VideoPlayer.h"
#include "signage/control/MangClient.h"
#include "signage/documents/ChannelState.h"
#include "signage/fetch/ChannelFetch.h"
#include "signage/osd/VolumeApp.h"
#include "signage/playerapp/PlayLock.h"
#include "signage/playerapp/PlayerHandlers.h"
#include "signage/playerapp/SignagePlayer.h"
#include "signage/state/SignageState.h"
#include "signage/sync/SyncState.h"
#include "signage/vod/SeekBar.h"
#include "toolkit/core/Message.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/WinSysApi.h"

namespace {

// Releases a worker thread once its function has returned, retrying every
// millisecond until it has.
void releaseThread(int slot, zelHTHREAD thread) {
  // Blocks its caller for as long as the thread's function runs. From threadEnded that holds up
  // the message loop, and a thread that was never told to stop would keep it here for good.
  while (!zelThread_Release(thread)) {
    printf("thread release 0x%lx fail\n", static_cast<unsigned long>(thread));
    fflush(stdout);
    usleep(1000);
  }
  printf("player(index = %d) thread  0x%lx release ok\n", slot, static_cast<unsigned long>(thread));
  fflush(stdout);
}

void threadEnded(zelHTHREAD thread) {
  // 0 marks an empty slot, so a null handle would match each of those.
  if (!thread) return;
  for (int slot = 0; slot < kAdplayThreadSlots; ++slot) {
    if (g_hAdplay_Thread[slot] != thread) continue;
    releaseThread(slot, thread);
    // Emptied so that shutDown does not release the same thread again. A handle found in no slot
    // is not released here.
    g_hAdplay_Thread[slot] = 0;
  }
}

void startUp() {
  g_nPlayerAppRunning = 1;
  // Comes before the window, which is created on this port.
  g_hAdplayMsgPort = zelMsgPort_Create();
  g_nMPLAY_status = 1;
  g_pSemaWmpInitwait = new _SEMA_WMP_INITWAIT;
  // Starts at 0, so a waiter blocks until postInitWait posts; the middle argument keeps the
  // semaphore within this process.
  sem_init(&g_pSemaWmpInitwait->sema, 0, 0);
  g_hAdplayMainWindow =
      zelView_Create(0, 0, 0, zelWinSys_GetMetrics(2), zelWinSys_GetMetrics(3), g_hAdplayMsgPort);
  zelShell_RegApp(g_hAdplayMainWindow, "signage_player");
  _zel_set_channel_callback(reinterpret_cast<void*>(g_hAdplayMainWindow));
  initial_marquee();
  initial_showjpg();
  initial_video_player();
  zelMPLAY_init(g_hAdplayMainWindow);
  zelView_SetVisible(g_hAdplayMainWindow, 1);
  zelView_SetFocus(g_hAdplayMainWindow);
  zelView_GetCapture(g_hAdplayMainWindow);
  for (zelHTHREAD& slot : g_hAdplay_Thread) slot = 0;
  g_nChannelRunning = 0;
  g_pBuffering_Osd = nullptr;
}

void shutDown() {
  sayLine("ad_player get AP_DESTROY\n");
  // Whatever may keep a worker busy is told to stop first: the control loop, both transfers,
  // playback, then the content threads. The wait further down does not give up, so a stop request
  // placed after it might never be reached.
  g_nAdplay_MangClient_Loop = 0;
  zelFTPDownload_Break();
  sayLine("zelFTPDownload_Break\n");
  zelGetHTTPChannel_Break();
  sayLine("zelGetHTTPChannel_Break\n");
  zelMPLAY_mono_stop();
  sayLine("zelMPLAY_stop\n");
  quit_marquee_thread();
  quit_showjpg_thread();
  quit_video_player_thread();
  // The ticker has no quit of its own in the order above; without this its
  // parked thread would hold the wait below for ever.
  quit_iptv_msg_thread();
  // Waits here for the threads still in the table, since the message loop no longer runs to take
  // their zelMSG_THREADEND.
  for (int slot = 0; slot < kAdplayThreadSlots; ++slot) {
    const zelHTHREAD thread = g_hAdplay_Thread[slot];
    if (!thread) continue;
    printf("wait_release_thread %d\n", slot);
    fflush(stdout);
    releaseThread(slot, thread);
    g_hAdplay_Thread[slot] = 0;
  }
  zelView_ReleaseCapture(g_hAdplayMainWindow);
  g_nAdplay_MangClient_Loop = 0;
  zelSeekProgress_uninit();
  // The content and player parts are taken down only when the table is empty, so none of its
  // threads can still be using them.
  uninit_marquee();
  uninit_showjpg();
  uninit_video_player();
  zelMPLAY_uninit();
  // No thread may be waiting on it by now: destroying a semaphore with waiters is undefined. The
  // null pointer afterwards makes postInitWait do nothing.
  sem_destroy(&g_pSemaWmpInitwait->sema);
  delete g_pSemaWmpInitwait;
  g_pSemaWmpInitwait = nullptr;
  // The window goes before the port it was created on. With the handle at 0, ScopedViewPort opens
  // nothing, so a later message for the main window is not drawn.
  zelView_Destroy(g_hAdplayMainWindow);
  g_hAdplayMainWindow = 0;
  zelMsgPort_Destroy(g_hAdplayMsgPort);
  g_hAdplayMsgPort = 0;
  // Null puts no notice in place and frees the last one.
  _zel_set_buffering_osd(nullptr);
  g_nPlayerAppRunning = 0;
  sayLine("quit ad_player\n");
}

// One message; false once the application is to end.
bool handle(PlayerCalls& calls, const tagMessage& m) {
  switch (m.id) {
    case ZELMPLAY_PLAY_MESSAGE: doMediaBrowser_statusctrl(calls, static_cast<int>(m.p1)); break;
    case zelMSG_CREATE:
      // The loop starts after startUp has stored the handle, so the comparison sees the real
      // window; create messages of other windows are ignored.
      if (m.view == g_hAdplayMainWindow) connect_channel_list(calls);
      break;
    case zelMSG_KEY: handleKey(calls, m.p1, m.p2); break;
    case zelMSG_KEYCTRL: handleKeyCtrl(calls, m.p1, m.p2); break;
    case zelMSG_THREADEND: threadEnded(static_cast<zelHTHREAD>(m.p1)); break;
    // Ends the loop at once, because shutDown has destroyed the port the next read would use.
    case zelMSG_EXIT: shutDown(); return false;
    case SYNC_DONE_NOTIFY: syncDone(calls); break;
    case BROWSER_RETURN_NOTIFY: browserReturn(calls); break;
    case CHANNEL_CHANGE_NOTIFY: changeChannel(calls, static_cast<int>(m.p1), static_cast<int>(m.p2)); break;
    case CHANNEL_PLAYLIST_NOTIFY:
      xml_run_playlist();
      xml_run_marquee();
      break;
    case CHANNEL_IPTV_NOTIFY:
      xml_run_iptv_msg();
      xml_iptv_player();
      // Set before the marquee starts, so xml_run_marquee already runs with status 4; startUp had
      // set 1.
      g_nMPLAY_status = 4;
      xml_run_marquee();
      break;
    case CHANNEL_RELOAD_NOTIFY: reloadChannels(calls); break;
    default: break;
  }
  return true;
}

}  // namespace

// Messages are handled one at a time on this thread, so a handler that blocks also delays keys and
// the exit message. startUp has to come first, as it creates the port read here.
void main_signage_player() {
  startUp();
  PlayerCalls& calls = livePlayerCalls();
  tagMessage m;
  do {
    zelMsgPort_Get(g_hAdplayMsgPort, &m);
  } while (handle(calls, m));
}

// These overloads let callers without a PlayerCalls object use the handlers: each passes the live
// one to the function of the same name that takes it.
void qjnbox_stop_all_player() { qjnbox_stop_all_player(livePlayerCalls()); }
void run_ftp_refresh() { run_ftp_refresh(livePlayerCalls()); }
void doMediaBrowser_statusctrl(int event) { doMediaBrowser_statusctrl(livePlayerCalls(), event); }
void play_xmlui_link(_URL* link, zelHVIEW reply) { play_xmlui_link(livePlayerCalls(), link, reply); }
