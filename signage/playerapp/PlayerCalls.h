// What the signage player's handlers ask of the content players, the VOD
// menu, the seek bar, the channel manager, the media sync, the screen
// messages and the media player. The handlers reach them only through this
// interface, so that their tables can be driven with recorded calls; the
// live calls forward to the real functions of the same names.
#pragma once

#include <cstdint>

#include "toolkit/draw/ViewPort.h"
#include "toolkit/core/Message.h"

class _URL;
class _VRQMPLAY_MPlay_Obj;

class PlayerCalls {
 public:
  virtual ~PlayerCalls() = default;

  // Content players.
  virtual void set_pause_marquee() = 0;
  virtual void set_pause_showjpg() = 0;
  virtual void set_pause_videoplayer() = 0;
  virtual void wait_pause_marquee() = 0;
  virtual void wait_pause_showjpg() = 0;
  virtual void wait_pause_video_player() = 0;
  virtual void set_invisible_video_player() = 0;
  virtual void set_invisible_showjpg() = 0;
  virtual void clean_videoplayer_window() = 0;
  virtual void clean_showjpg_window() = 0;
  virtual void marquee_clear_content() = 0;
  virtual void showjpg_clear_content() = 0;
  virtual void video_player_clear_content() = 0;
  virtual void iptv_msg_clear_content() = 0;
  virtual void xml_run_playlist() = 0;
  virtual void xml_run_marquee() = 0;
  virtual void xml_iptv_player() = 0;
  virtual void xml_iptv_set_aspectratio() = 0;
  virtual void xml_run_iptv_msg() = 0;
  virtual void set_pause_iptv_msg() = 0;
  virtual void play_video_player_jpg() = 0;
  virtual void stop_video_player_jpg() = 0;
  virtual void pauseplay_video_player_jpg() = 0;

  // The VOD menu.
  virtual void zelXMLVODUI_SET_HOME(bool draw) = 0;
  virtual void zelXMLUI_Set_Visible(bool visible, bool keepView) = 0;
  virtual void zelXMLUI_Draw() = 0;
  virtual void zelXMLUI_Draw_Clear() = 0;
  virtual void zelXMLUI_key(int key) = 0;
  virtual void zelXMLUI_confirm_key(int key) = 0;
  virtual bool zelXMLUI_confirm_ok() = 0;
  virtual int zelXMLUI_doConfirm() = 0;
  virtual _URL* zelXMLUI_GetLink() = 0;
  virtual void zelXMLUI_Load(_URL* url) = 0;
  virtual void zelXMLUI_BackLoad() = 0;

  // The seek bar.
  virtual int zelSeekProgress_Run(bool forward) = 0;
  virtual int zelSeekProgress_Play() = 0;
  virtual void zelSeekProgress_Quit() = 0;
  virtual int tvHostAqp_supportSeek() = 0;

  // The media player.
  virtual void zelMPLAY_mono_stop() = 0;
  virtual void zelMPLAY_mono_pause() = 0;
  virtual void zelMPLAY_mono_play() = 0;
  virtual void zelMPLAY_mono_volume_increase() = 0;
  virtual void zelMPLAY_mono_volume_decrease() = 0;
  virtual void zelMPLAY_mono_volume_mute() = 0;
  virtual void zelMPLAY_mono_channel_set(int n) = 0;
  virtual void zelMPLAY_mono_command_clean() = 0;
  virtual int zelMPLAY_getStatus() = 0;
  virtual int zelMPLAY_run(const _VRQMPLAY_MPlay_Obj& job) = 0;
  virtual int tvHostApp_get_errorno() = 0;

  // The channel manager, the fetch and the media sync.
  virtual void doChannelKey(int message, int code, int key) = 0;
  virtual void zelYLMChannel_Run(int channel) = 0;
  virtual int zelYLMChannel_Link() = 0;
  // Prepares the buffering notice of the list just fetched and switches the
  // player's notice on or off.
  virtual void prepareBufferingNotice() = 0;
  virtual int _zel_get_channel() = 0;
  virtual bool hasIPTVMsg() = 0;  // getIPTVMsg() is not null
  virtual void zelGetHTTPChannel_Break() = 0;
  virtual int qjnbox_ftp_check_write_disk() = 0;
  virtual void qjnbox_ftp_write_disk() = 0;

  // Screen messages; a null port is the main window.
  virtual void draw_message_line(const char* text, zelHVIEWPORT port) = 0;
  virtual void clear_message_line(zelHVIEWPORT port) = 0;
  virtual void draw_two_line_message(const char* line1, const char* line2, zelHVIEWPORT port) = 0;
  virtual void _zel_osd_drawMessage(const char* text) = 0;
  virtual void clear_main_window() = 0;
  virtual zelHVIEWPORT current_osd_viewport() = 0;
  virtual void zelWinSys_ClearScreen(uint32_t colour) = 0;

  // The hand-off to the browser and the main window's input.
  virtual int sendAppMessage(const char* name, long message, long p1, long p2, long p3, long p4) = 0;
  virtual void takeInput() = 0;     // focus and capture to the main window
  virtual void releaseInput() = 0;  // the main window's capture released
  virtual char bootProgram() = 0;   // first character of setting boot_program

  virtual void sleepMs(int ms) = 0;
};

// The calls of the running box.
PlayerCalls& livePlayerCalls();
