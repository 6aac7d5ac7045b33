// A PlayerCalls that records each call as a line of text and answers with
// the values a test sets, for driving the signage player's handlers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "player/core/MPlayJob.h"
#include "signage/messages/AppMessage.h"
#include "signage/playerapp/PlayerCalls.h"
#include "webbase/url/URL.h"

namespace playertest {

using Calls = std::vector<std::string>;

// Booleans enter the recorded text as digits, so zelXMLUI_Set_Visible(true, false) is logged as
// "Set_Visible(1,0)".
inline std::string flag(bool b) { return b ? "1" : "0"; }

// Handlers under test talk to this object as if it were the player, and the test then compares
// `calls` with the lines it expects. Overrides that only report state, such as zelMPLAY_getStatus,
// tvHostApp_get_errorno, hasIPTVMsg or bootProgram, leave no line, so the expected list does not
// depend on how often a handler asks. The answers are fixed fields: no recorded call changes them,
// so a test that needs a new state halfway has to set it itself.
class RecordingCalls : public PlayerCalls {
 public:
  // Lines stand in call order, across all kinds of calls. Nothing here empties the list, so a test
  // interested only in later calls clears it first.
  Calls calls;
  int errorno = 0;
  bool iptvMsg = false;
  // Stays as set even after qjnbox_ftp_write_disk is recorded; a handler that checks again still
  // sees the same number.
  int ftpQueued = 0;
  int playerStatus = 0;
  int linkResult = 1;
  int runResult = 0;
  int channel = 5;
  int seekPlay = 0;
  int seekRun = 0;
  int supportSeek = 0;
  int confirm = 0;
  bool confirmOk = false;
  char boot = '1';
  // Also decides who owns the URL of a BROWSER_LINK_NOTIFY: nonzero means sendAppMessage took and
  // deleted it, 0 leaves it with the caller.
  int sendResult = 1;
  // Handed out as it is and not deleted here, so the test keeps it alive for as long as the
  // handler may use it.
  _URL* link = nullptr;
  // The last job given to zelMPLAY_run, with its m_pszFilename cleared; the name is read from
  // lastJobName instead.
  _VRQMPLAY_MPlay_Obj lastJob{nullptr};
  std::string lastJobName;

  void add(std::string s) { calls.push_back(std::move(s)); }

  void set_pause_marquee() override { add("set_pause_marquee"); }
  void set_pause_showjpg() override { add("set_pause_showjpg"); }
  void set_pause_videoplayer() override { add("set_pause_videoplayer"); }
  void wait_pause_marquee() override { add("wait_pause_marquee"); }
  void wait_pause_showjpg() override { add("wait_pause_showjpg"); }
  void wait_pause_video_player() override { add("wait_pause_video_player"); }
  void set_invisible_video_player() override { add("set_invisible_video_player"); }
  void set_invisible_showjpg() override { add("set_invisible_showjpg"); }
  void clean_videoplayer_window() override { add("clean_videoplayer_window"); }
  void clean_showjpg_window() override { add("clean_showjpg_window"); }
  void marquee_clear_content() override { add("marquee_clear_content"); }
  void showjpg_clear_content() override { add("showjpg_clear_content"); }
  void video_player_clear_content() override { add("video_player_clear_content"); }
  void iptv_msg_clear_content() override { add("iptv_msg_clear_content"); }
  void xml_run_playlist() override { add("xml_run_playlist"); }
  void xml_run_marquee() override { add("xml_run_marquee"); }
  void xml_iptv_player() override { add("xml_iptv_player"); }
  void xml_iptv_set_aspectratio() override { add("xml_iptv_set_aspectratio"); }
  void xml_run_iptv_msg() override { add("xml_run_iptv_msg"); }
  void set_pause_iptv_msg() override { add("set_pause_iptv_msg"); }
  void play_video_player_jpg() override { add("play_video_player_jpg"); }
  void stop_video_player_jpg() override { add("stop_video_player_jpg"); }
  void pauseplay_video_player_jpg() override { add("pauseplay_video_player_jpg"); }

  // Many recorded texts are shorter than the method's name: this one gives "SET_HOME(1)",
  // zelMPLAY_mono_stop gives "stop" and zelSeekProgress_Quit gives "SeekQuit". Changing a text
  // here breaks the tests that expect it.
  void zelXMLVODUI_SET_HOME(bool draw) override { add("SET_HOME(" + flag(draw) + ")"); }
  void zelXMLUI_Set_Visible(bool v, bool keep) override { add("Set_Visible(" + flag(v) + "," + flag(keep) + ")"); }
  void zelXMLUI_Draw() override { add("Draw"); }
  void zelXMLUI_Draw_Clear() override { add("Draw_Clear"); }
  void zelXMLUI_key(int key) override { add("zelXMLUI_key(" + std::to_string(key) + ")"); }
  void zelXMLUI_confirm_key(int key) override { add("confirm_key(" + std::to_string(key) + ")"); }
  // The answer does not follow from the keys passed to zelXMLUI_confirm_key; those are only
  // recorded, and the test chooses confirmOk.
  bool zelXMLUI_confirm_ok() override {
    add("confirm_ok");
    return confirmOk;
  }
  int zelXMLUI_doConfirm() override {
    add("doConfirm");
    return confirm;
  }
  _URL* zelXMLUI_GetLink() override { return link; }
  // Only the fact of a load is recorded, not which URL was loaded.
  void zelXMLUI_Load(_URL*) override { add("zelXMLUI_Load"); }
  void zelXMLUI_BackLoad() override { add("BackLoad"); }

  int zelSeekProgress_Run(bool forward) override {
    add("SeekRun(" + flag(forward) + ")");
    return seekRun;
  }
  int zelSeekProgress_Play() override {
    add("SeekPlay");
    return seekPlay;
  }
  void zelSeekProgress_Quit() override { add("SeekQuit"); }
  int tvHostAqp_supportSeek() override { return supportSeek; }

  void zelMPLAY_mono_stop() override { add("stop"); }
  void zelMPLAY_mono_pause() override { add("pause"); }
  void zelMPLAY_mono_play() override { add("play"); }
  void zelMPLAY_mono_volume_increase() override { add("volume+"); }
  void zelMPLAY_mono_volume_decrease() override { add("volume-"); }
  void zelMPLAY_mono_volume_mute() override { add("mute"); }
  void zelMPLAY_mono_channel_set(int n) override { add("channel_set(" + std::to_string(n) + ")"); }
  void zelMPLAY_mono_command_clean() override { add("command_clean"); }
  int zelMPLAY_getStatus() override { return playerStatus; }
  int zelMPLAY_run(const _VRQMPLAY_MPlay_Obj& job) override {
    add("run");
    lastJob = job;
    // The name is copied as text because the caller's string may be gone once the call returns;
    // clearing the pointer afterwards keeps lastJob from referring to it. A null name becomes
    // "(null)", since a std::string must not be built from a null pointer.
    lastJobName = job.m_pszFilename ? job.m_pszFilename : "(null)";
    lastJob.m_pszFilename = nullptr;
    return runResult;
  }
  int tvHostApp_get_errorno() override { return errorno; }

  void doChannelKey(int m, int c, int k) override {
    add("doChannelKey(" + std::to_string(m) + "," + std::to_string(c) + "," + std::to_string(k) + ")");
  }
  void zelYLMChannel_Run(int ch) override { add("Run(" + std::to_string(ch) + ")"); }
  int zelYLMChannel_Link() override {
    add("Link");
    return linkResult;
  }
  void prepareBufferingNotice() override { add("prepareBufferingNotice"); }
  int _zel_get_channel() override { return channel; }
  bool hasIPTVMsg() override { return iptvMsg; }
  void zelGetHTTPChannel_Break() override { add("HTTPChannel_Break"); }
  int qjnbox_ftp_check_write_disk() override { return ftpQueued; }
  void qjnbox_ftp_write_disk() override { add("ftp_write_disk"); }

  // The viewport is left out of the line, so a test cannot tell from it where the text was drawn.
  // The text must not be null here, nor in the other message methods.
  void draw_message_line(const char* text, zelHVIEWPORT) override { add(std::string("line(") + text + ")"); }
  void clear_message_line(zelHVIEWPORT) override { add("clear_line"); }
  // Both lines go into one entry, split by a bar: "a" and "b" give "two_lines(a|b)".
  void draw_two_line_message(const char* a, const char* b, zelHVIEWPORT) override {
    add(std::string("two_lines(") + a + "|" + b + ")");
  }
  void _zel_osd_drawMessage(const char* text) override { add(std::string("osd_message(") + text + ")"); }
  void clear_main_window() override { add("clear_main_window"); }
  zelHVIEWPORT current_osd_viewport() override { return 0; }
  void zelWinSys_ClearScreen(uint32_t) override { add("ClearScreen"); }

  // Parameters are recorded only for BROWSER_LINK_NOTIFY, where p1 is the address of a URL string
  // allocated with new[]. A link "/a" with 1, 0, 0 ends in ",/a,1,0,0)"; any other message shows
  // just the receiver's name and the message number, so differing parameters go unnoticed there.
  int sendAppMessage(const char* name, long message, long p1, long p2, long p3, long p4) override {
    std::string text = std::string("send(") + name + "," + std::to_string(message);
    if (message == BROWSER_LINK_NOTIFY) {
      char* url = reinterpret_cast<char*>(p1);
      text += std::string(",") + url + "," + std::to_string(p2) + "," + std::to_string(p3) + "," +
              std::to_string(p4);
      // Has to follow the building of the text, which copies the URL. When sendResult is 0 the
      // array is still the caller's to free.
      if (sendResult) delete[] url;  // the receiver's from now on
    }
    add(text + ")");
    return sendResult;
  }
  void takeInput() override { add("takeInput"); }
  void releaseInput() override { add("releaseInput"); }
  char bootProgram() override { return boot; }
  // Returns at once, so handlers with pauses run without delay while the test can still check each
  // requested length.
  void sleepMs(int ms) override { add("sleep(" + std::to_string(ms) + ")"); }
};

}  // namespace playertest
