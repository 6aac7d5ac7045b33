/*
 * Connects the PlayerCalls interface, which the player's handlers work through, to the program's
 * free functions. The overrides mostly pass arguments and result straight on under the same name
 * and add no state, lock or order of their own, so those stay with the caller. A few adapt the
 * call: they fix an argument, turn a reference into a pointer or a pointer into a yes or no, or
 * join two window calls. livePlayerCalls hands out the one shared object.
 */
#include <unistd.h>

#include "player/core/MPlayJob.h"
#include "player/core/PlayerControl.h"
#include "player/core/PlayerMain.h"
#include "player/core/SeekCalls.h"
#include "signage/channels/ChannelManager.h"
#include "signage/content/IptvMsg.h"
#include "signage/content/Marquee.h"
#include "signage/content/SlideShow.h"
#include "signage/content/VideoPlayer.h"
#include "signage/documents/ChannelState.h"
#include "signage/fetch/ChannelFetch.h"
#include "signage/messages/AppMessage.h"
#include "signage/osd/VolumeApp.h"
#include "signage/playerapp/BufferingNotice.h"
#include "signage/playerapp/PlayerCalls.h"
#include "signage/state/SignageState.h"
#include "signage/sync/SyncState.h"
#include "signage/vod/SeekBar.h"
#include "signage/vod/XmlUI.h"
#include "toolkit/device/Setup.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/WinSysApi.h"

namespace {

constexpr int kBootProgramRow = 12;

class LivePlayerCalls final : public PlayerCalls {
 public:
  // The leading :: is needed: inside the class the plain name finds the override itself, which
  // would then call itself without end.
  void set_pause_marquee() override { ::set_pause_marquee(); }
  void set_pause_showjpg() override { ::set_pause_showjpg(); }
  void set_pause_videoplayer() override { ::set_pause_videoplayer(); }
  // Nothing here pairs or orders the set_pause and wait_pause calls; the caller has to.
  void wait_pause_marquee() override { ::wait_pause_marquee(); }
  void wait_pause_showjpg() override { ::wait_pause_showjpg(); }
  void wait_pause_video_player() override { ::wait_pause_video_player(); }
  void set_invisible_video_player() override { ::set_invisible_video_player(); }
  void set_invisible_showjpg() override { ::set_invisible_showjpg(); }
  void clean_videoplayer_window() override { ::clean_videoplayer_window(); }
  void clean_showjpg_window() override { ::clean_showjpg_window(); }
  void marquee_clear_content() override { ::marquee_clear_content(); }
  void showjpg_clear_content() override { ::showjpg_clear_content(); }
  void video_player_clear_content() override { ::video_player_clear_content(); }
  void iptv_msg_clear_content() override { ::iptv_msg_clear_content(); }
  // The message loop in PlayerApp.cpp calls this free function, xml_run_marquee, xml_iptv_player
  // and xml_run_iptv_msg directly, so a change made only in these overrides does not reach its
  // playlist and IPTV messages.
  void xml_run_playlist() override { ::xml_run_playlist(); }
  void xml_run_marquee() override { ::xml_run_marquee(); }
  void xml_iptv_player() override { ::xml_iptv_player(); }
  void xml_iptv_set_aspectratio() override { ::xml_iptv_set_aspectratio(); }
  void xml_run_iptv_msg() override { ::xml_run_iptv_msg(); }
  void set_pause_iptv_msg() override { ::set_pause_iptv_msg(); }
  void play_video_player_jpg() override { ::play_video_player_jpg(); }
  void stop_video_player_jpg() override { ::stop_video_player_jpg(); }
  void pauseplay_video_player_jpg() override { ::pauseplay_video_player_jpg(); }

  void zelXMLVODUI_SET_HOME(bool draw) override { ::zelXMLVODUI_SET_HOME(draw); }
  void zelXMLUI_Set_Visible(bool visible, bool keepView) override { ::zelXMLUI_Set_Visible(visible, keepView); }
  void zelXMLUI_Draw() override { ::zelXMLUI_Draw(); }
  // The interface takes no arguments here, so a handler cannot choose them: four zeros are passed
  // each time.
  void zelXMLUI_Draw_Clear() override { ::zelXMLUI_Draw_Clear(0, 0, 0, 0); }
  void zelXMLUI_key(int key) override { ::zelXMLUI_key(key); }
  void zelXMLUI_confirm_key(int key) override { ::zelXMLUI_confirm_key(key); }
  bool zelXMLUI_confirm_ok() override { return ::zelXMLUI_confirm_ok(); }
  int zelXMLUI_doConfirm() override { return ::zelXMLUI_doConfirm(); }
  _URL* zelXMLUI_GetLink() override { return ::zelXMLUI_GetLink(); }
  // The second argument is fixed at true; handlers have no way to pass false.
  void zelXMLUI_Load(_URL* url) override { ::zelXMLUI_Load(url, true); }
  void zelXMLUI_BackLoad() override { ::zelXMLUI_BackLoad(); }

  int zelSeekProgress_Run(bool forward) override { return ::zelSeekProgress_Run(forward); }
  int zelSeekProgress_Play() override { return ::zelSeekProgress_Play(); }
  void zelSeekProgress_Quit() override { ::zelSeekProgress_Quit(); }
  int tvHostAqp_supportSeek() override { return ::tvHostAqp_supportSeek(); }

  void zelMPLAY_mono_stop() override { ::zelMPLAY_mono_stop(); }
  void zelMPLAY_mono_pause() override { ::zelMPLAY_mono_pause(); }
  void zelMPLAY_mono_play() override { ::zelMPLAY_mono_play(); }
  void zelMPLAY_mono_volume_increase() override { ::zelMPLAY_mono_volume_increase(); }
  void zelMPLAY_mono_volume_decrease() override { ::zelMPLAY_mono_volume_decrease(); }
  void zelMPLAY_mono_volume_mute() override { ::zelMPLAY_mono_volume_mute(); }
  void zelMPLAY_mono_channel_set(int n) override { ::zelMPLAY_mono_channel_set(n); }
  void zelMPLAY_mono_command_clean() override { ::zelMPLAY_mono_command_clean(); }
  int zelMPLAY_getStatus() override { return ::zelMPLAY_getStatus(); }
  // The reference becomes a pointer to the caller's own job, so the job has to live at least until
  // the call returns.
  int zelMPLAY_run(const _VRQMPLAY_MPlay_Obj& job) override { return ::zelMPLAY_run(&job); }
  int tvHostApp_get_errorno() override { return ::tvHostApp_get_errorno(); }

  void doChannelKey(int message, int code, int key) override { ::doChannelKey(message, code, key); }
  void zelYLMChannel_Run(int channel) override { ::zelYLMChannel_Run(channel); }
  int zelYLMChannel_Link() override { return ::zelYLMChannel_Link(); }
  // Runs on the calling thread, including the picture fetch and the text rendering, so the handler
  // goes on only after the notice has been switched on or off.
  void prepareBufferingNotice() override { ::prepareBufferingNotice(); }
  int _zel_get_channel() override { return ::_zel_get_channel(); }
  // Reports only whether there is a record; the pointer does not reach the handlers.
  bool hasIPTVMsg() override { return ::getIPTVMsg() != nullptr; }
  // shutDown calls this function and zelMPLAY_mono_stop directly, without this object.
  void zelGetHTTPChannel_Break() override { ::zelGetHTTPChannel_Break(); }
  int qjnbox_ftp_check_write_disk() override { return ::qjnbox_ftp_check_write_disk(); }
  void qjnbox_ftp_write_disk() override { ::qjnbox_ftp_write_disk(); }

  void draw_message_line(const char* text, zelHVIEWPORT port) override { ::draw_message_line(text, port); }
  // The remembered rectangle has no port stored with it, so pass the port the line was drawn to;
  // with another one the same area is wiped there instead.
  void clear_message_line(zelHVIEWPORT port) override { ::clear_message_line(port); }
  void draw_two_line_message(const char* line1, const char* line2, zelHVIEWPORT port) override {
    ::draw_two_line_message(line1, line2, port);
  }
  // Picks its port through current_osd_viewport, while draw_message_line draws to the one the
  // caller gives.
  void _zel_osd_drawMessage(const char* text) override { ::_zel_osd_drawMessage(text); }
  // Wipes the main window alone; what was drawn through the menu's or the video player's port is
  // not addressed by it.
  void clear_main_window() override { ::clear_main_window(); }
  zelHVIEWPORT current_osd_viewport() override { return ::current_osd_viewport(); }
  void zelWinSys_ClearScreen(uint32_t colour) override { ::zelWinSys_ClearScreen(colour); }

  int sendAppMessage(const char* name, long message, long p1, long p2, long p3, long p4) override {
    return ::sendAppMessage(name, message, p1, p2, p3, p4);
  }
  // Makes the same focus and capture calls for the main window as startUp. releaseInput gives back
  // the capture alone and makes no focus call.
  void takeInput() override {
    zelView_SetFocus(g_hAdplayMainWindow);
    zelView_GetCapture(g_hAdplayMainWindow);
  }
  void releaseInput() override { zelView_ReleaseCapture(g_hAdplayMainWindow); }
  char bootProgram() override {
    // Starts as zeros, so the result is 0 when nothing is written. The size passed is 1, one less
    // than the array holds.
    char value[2] = {};
    zelSetup_GetItem(kBootProgramRow, value, 1);
    return value[0];
  }

  // usleep counts microseconds, so 20 ms becomes 20000. ms must not be negative, as the cast would
  // make it a huge unsigned number. A signal can end the sleep early, because the result is not
  // looked at.
  void sleepMs(int ms) override { usleep(static_cast<useconds_t>(ms) * 1000); }
};

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference. C++ guarantees a single construction even when threads call at once, and the object
// has no data that would need a lock.
PlayerCalls& livePlayerCalls() {
  static LivePlayerCalls calls;
  return calls;
}
