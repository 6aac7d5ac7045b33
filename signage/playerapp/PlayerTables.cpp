// What plays after what: the channel change, the end of a job, stop-all and
// the media sync's refresh.
#include <cstdio>

#include "signage/channels/ChannelManager.h"
#include "signage/documents/ChannelState.h"
#include "signage/playerapp/PlayLock.h"
#include "signage/playerapp/PlayerHandlers.h"
#include "signage/state/SignageState.h"

namespace {

constexpr uint32_t kTransparentBlack = 0xff000000u;

// States as the tables below use them: 1 idle, 2 playlist video, 3 film of the VOD menu, 4 live
// channel, 13 waiting for a key to open setup, 14 live channel whose file was not found. 5, 6, 7
// and 9 mean that a job is being stopped and tell what follows it: 5 and 9 the VOD menu, 6 the
// live channel, 7 the playlist.
int state() { return g_nMPLAY_status.load(); }
void setState(int s) { g_nMPLAY_status = s; }

void showVodMenu(PlayerCalls& calls) {
  calls.zelXMLUI_Set_Visible(true, false);
  calls.zelXMLUI_Draw();
  zelXMLUI_SET_STATUS(2);
}

void toVodMenu(PlayerCalls& calls) {
  calls.set_pause_marquee();
  calls.set_pause_showjpg();
  calls.set_pause_videoplayer();
  // A running job is only told to stop; its end message runs normalEnd, which picks the next step
  // by the state. So the state is set before the stop: a playlist video goes from 2 to 5, and
  // normalEnd then shows the menu for 5. States 1 and 14 have no job left to end, so the menu is
  // shown at once.
  switch (state()) {
    case 1:
      if (zelXMLUI_GET_STATUS() == 2) {
        calls.zelXMLVODUI_SET_HOME(true);
      } else {
        calls.zelXMLVODUI_SET_HOME(false);
        showVodMenu(calls);
      }
      break;
    case 2:
      calls.zelXMLVODUI_SET_HOME(false);
      setState(5);
      calls.zelMPLAY_mono_stop();
      break;
    case 3:
      calls.zelMPLAY_mono_stop();
      break;
    case 4:
      calls.zelXMLVODUI_SET_HOME(false);
      setState(9);
      calls.zelMPLAY_mono_stop();
      break;
    case 14:
      calls.zelXMLVODUI_SET_HOME(false);
      showVodMenu(calls);
      setState(1);
      break;
    default:
      break;
  }
}

void toIptv(PlayerCalls& calls, int uiStatus, int position) {
  switch (uiStatus) {
    case 2:
      calls.zelXMLUI_Draw_Clear();
      calls.zelXMLUI_Set_Visible(false, false);
      zelXMLUI_SET_STATUS(1);
      calls.xml_iptv_player();
      setState(4);
      calls.xml_run_marquee();
      break;
    case 3:
      // The state is already 4 while the film stops; normalEnd then hides the film's menu and
      // starts the live player.
      setState(4);
      calls.zelMPLAY_mono_stop();
      calls.xml_run_marquee();
      break;
    case 1:
      // In state 14 the live job has ended, so the player is started anew; otherwise the running
      // job is only switched to the channel.
      if (state() == 14) {
        calls.xml_iptv_player();
        setState(4);
      } else {
        calls.xml_iptv_set_aspectratio();
        calls.zelMPLAY_mono_channel_set(position);
      }
      break;
    case 4:
      calls.set_pause_showjpg();
      calls.set_pause_videoplayer();
      if (state() == 2) {
        setState(6);
        calls.zelMPLAY_mono_stop();
      } else if (state() == 1) {
        zelXMLUI_SET_STATUS(1);
        calls.xml_iptv_player();
        setState(4);
      }
      calls.clean_videoplayer_window();
      calls.clean_showjpg_window();
      break;
    default:
      break;
  }
  if (calls.hasIPTVMsg())
    calls.xml_run_iptv_msg();
  else
    calls.set_pause_iptv_msg();
}

void toPlaylist(PlayerCalls& calls, int uiStatus) {
  switch (uiStatus) {
    case 1:
    case 3:
      setState(7);
      calls.zelMPLAY_mono_stop();
      break;
    case 2:
      calls.zelXMLUI_Draw_Clear();
      calls.zelXMLUI_Set_Visible(false, false);
      zelXMLUI_SET_STATUS(4);
      setState(1);
      calls.xml_run_playlist();
      calls.xml_run_marquee();
      break;
    case 4:
      if (state() == 2) {
        calls.set_pause_showjpg();
        calls.set_pause_videoplayer();
        setState(7);
        calls.zelMPLAY_mono_stop();
        // The playlist thread waits for the end of this video, and the end
        // of a job in state 7 switches that very thread to the new list,
        // which waits for it to park: let it go now, as the stop-all does,
        // so it parks at once.
        postInitWait();
        calls.clean_videoplayer_window();
        calls.clean_showjpg_window();
      } else if (state() == 1) {
        // A slide-show the new channel does not have would stay over it as
        // it was: both are paused and cleared first, and the run resumes
        // and redraws those the channel has.
        calls.set_pause_showjpg();
        calls.clean_showjpg_window();
        calls.xml_run_playlist();
      }
      break;
    default:
      break;
  }
}

// A film of the VOD menu stopped for a live or playlist channel: the menu's
// view, kept visible under the film, would cover what the channel draws.
void hideTheFilmsMenu(PlayerCalls& calls) {
  if (zelXMLUI_GET_STATUS() == 3) calls.zelXMLUI_Set_Visible(false, false);
}

// The normal end of a job: state 1, then what follows by the old state.
void normalEnd(PlayerCalls& calls, int old) {
  setState(1);
  // Must precede the switch, whose cases 4 and 7 overwrite the UI status 3 that marks a stopped
  // film.
  if (old == 4 || old == 7) hideTheFilmsMenu(calls);
  switch (old) {
    case 2:
      postInitWait();
      break;
    case 5:
      // Paused before postInitWait lets the playlist thread go, so that it parks and does not
      // start its next item over the menu.
      calls.set_pause_videoplayer();
      postInitWait();
      showVodMenu(calls);
      break;
    case 6:
      calls.set_pause_videoplayer();
      postInitWait();
      calls.xml_iptv_player();
      setState(4);
      zelXMLUI_SET_STATUS(1);
      break;
    case 3:
    case 9:
      showVodMenu(calls);
      break;
    case 4:
      // A live job that ends by itself also comes here, and the live player is then started again.
      calls.xml_iptv_player();
      setState(4);
      zelXMLUI_SET_STATUS(1);
      break;
    case 7:
      zelXMLUI_SET_STATUS(4);
      calls.xml_run_playlist();
      calls.xml_run_marquee();
      break;
    default:
      break;
  }
}

// The three sets share no code: 1001 leads to the password text, 1002 to the expiry text.
bool fileNotFound(int e) { return e == 401 || e == -6 || e == -7; }
bool expired(int e) { return e == -5 || e == 1002; }
bool accountError(int e) { return e == -4 || e == -3 || e == -2 || e == 1001; }

// Account and expiry errors stop everything and ask for the setup pages.
void stopForSetup(PlayerCalls& calls, bool expiry) {
  sayLine("qjnbox_stop_all_player_goto_setup\n");
  calls.set_pause_marquee();
  calls.set_pause_showjpg();
  calls.set_pause_videoplayer();
  const int s = state();
  // In these states the playlist thread waits for the video's end; unless it is let go here, the
  // wait_pause calls below could wait for it without end.
  if (s == 2 || s == 5 || s == 6) postInitWait();
  if (s == 3 || s == 9) zelXMLUI_SET_STATUS(2);
  // State 13 makes changeChannel ignore channel changes and the next key open setup page 0.
  setState(13);
  g_nSetupMenuIndex = 0;
  calls.set_invisible_video_player();
  calls.set_invisible_showjpg();
  calls.wait_pause_showjpg();
  calls.wait_pause_video_player();
  calls.wait_pause_marquee();
  calls.zelXMLUI_Set_Visible(false, false);
  calls.clear_main_window();
  calls.draw_two_line_message(expiry ? "Time Expired. Please pay fee asap." : "userid and password error",
                              "press any key to setup", 0);
}

}  // namespace

void changeChannel(PlayerCalls& calls, int type, int position) {
  if (g_nChannelRunning == 0 || state() == 13) return;
  static const char* const kNames[] = {"XMLCHANNEL_TYPE_VODUI", "XMLCHANNEL_TYPE_IPTV",
                                       "XMLCHANNEL_TYPE_PLAYLIST"};
  if (type < XMLCHANNEL_TYPE_VODUI || type > XMLCHANNEL_TYPE_PLAYLIST) return;
  PlayLock lock;
  const int uiStatus = zelXMLUI_GET_STATUS();
  printf("changeChannel to %s (status=%d) \n", kNames[type], uiStatus);
  fflush(stdout);
  if (type == XMLCHANNEL_TYPE_VODUI)
    toVodMenu(calls);
  else if (type == XMLCHANNEL_TYPE_IPTV)
    toIptv(calls, uiStatus, position);
  else
    toPlaylist(calls, uiStatus);
}

void doMediaBrowser_statusctrl(PlayerCalls& calls, int event) {
  if (event != 1) return;
  if (g_nOverlayState == 1) {
    calls.zelSeekProgress_Quit();
    g_nOverlayState = 0;
  }
  PlayLock lock;
  const int old = state();
  printf("get wmppsStopped message, g_nMPLAY_status is %d\n", old);
  fflush(stdout);
  // syncDone left this flag because a job was playing; now that a job has ended, the refresh takes
  // the place of the usual next step.
  if (g_nFtpRefreshPending == 1) {
    g_nFtpRefreshPending = 0;
    if (calls.qjnbox_ftp_check_write_disk()) {
      // Given up first, since run_ftp_refresh takes PlayLock itself, in the stop-all and again
      // around the clearing.
      lock.release();
      run_ftp_refresh(calls);
      return;
    }
  }
  const int e = calls.tvHostApp_get_errorno();
  // The stop-all sets state 1, so the late end message of the job it stopped raises no error text,
  // and normalEnd then starts nothing.
  if (state() != 1) {
    if (fileNotFound(e)) {
      if (old == 4) {
        calls.draw_two_line_message("File not found", "please change channel", calls.current_osd_viewport());
        // State 14 is kept instead of going on to normalEnd, which would start the missing channel
        // again and again.
        setState(14);
        return;
      }
      if (old == 3) {
        calls._zel_osd_drawMessage("File not found");
        // 40 times 50 ms leaves the text up for two seconds before normalEnd draws the menu again.
        for (int i = 0; i < 40; ++i) calls.sleepMs(50);
      }
    } else if (expired(e) || accountError(e)) {
      stopForSetup(calls, expired(e));
      return;
    }
  }
  normalEnd(calls, old);
}

void qjnbox_stop_all_player(PlayerCalls& calls) {
  PlayLock lock;
  calls.zelMPLAY_mono_stop();
  calls.set_pause_marquee();
  calls.set_pause_showjpg();
  calls.set_pause_videoplayer();
  const int s = state();
  if (s == 2 || s == 5 || s == 6) postInitWait();
  if (s == 3 || s == 9) zelXMLUI_SET_STATUS(2);
  setState(1);
  calls.wait_pause_showjpg();
  calls.wait_pause_video_player();
  calls.wait_pause_marquee();
  calls.zelXMLUI_Set_Visible(false, false);
}

void run_ftp_refresh(PlayerCalls& calls) {
  g_nFtpRefreshPending = 0;
  qjnbox_stop_all_player(calls);
  calls.zelWinSys_ClearScreen(kTransparentBlack);
  calls.qjnbox_ftp_write_disk();
  PlayLock lock;
  calls.marquee_clear_content();
  calls.showjpg_clear_content();
  calls.video_player_clear_content();
  calls.iptv_msg_clear_content();
  // Read before the new list is fetched, so that the box stays on its channel;
  // connect_channel_list starts at 0 instead. If the fetch fails, nothing is run.
  const int channel = calls._zel_get_channel();
  if (calls.zelYLMChannel_Link()) calls.zelYLMChannel_Run(channel);
}

void syncDone(PlayerCalls& calls) {
  if (!calls.qjnbox_ftp_check_write_disk()) return;
  g_nFtpRefreshPending = 0;
  // While a job plays, the refresh waits for its end message; with none playing no such message
  // would come, so it runs now.
  if (calls.zelMPLAY_getStatus() == 2)
    g_nFtpRefreshPending = 1;
  else
    run_ftp_refresh(calls);
}
