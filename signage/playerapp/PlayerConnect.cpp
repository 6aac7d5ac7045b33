// Fetching and running the list, the setup hand-off to the browser and its
// return, and the reload.
#include <cstring>

#include "signage/documents/ChannelState.h"
#include "signage/messages/AppMessage.h"
#include "signage/playerapp/PlayLock.h"
#include "signage/playerapp/PlayerHandlers.h"
#include "signage/state/SignageState.h"

namespace {

constexpr uint32_t kTransparentBlack = 0xff000000u;

void clearContents(PlayerCalls& calls) {
  PlayLock lock;
  calls.marquee_clear_content();
  calls.showjpg_clear_content();
  calls.video_player_clear_content();
  calls.iptv_msg_clear_content();
}

}  // namespace

void connect_channel_list(PlayerCalls& calls) {
  calls.draw_message_line("Connecting To Server", 0);
  if (!calls.zelYLMChannel_Link()) {
    calls.clear_message_line(0);
    g_nMPLAY_status = 13;
    g_nSetupMenuIndex = 1;
    calls.draw_two_line_message("Failed To Connect", "press any key to setup", 0);
    return;
  }
  calls.prepareBufferingNotice();
  calls.zelYLMChannel_Run(0);
  calls.clear_main_window();
  g_nChannelRunning = 1;
}

void goto_setup_menu(PlayerCalls& calls) {
  const char* url = g_pszQJNBOXMenuURL[g_nSetupMenuIndex == 1 ? 1 : 0];
  const size_t length = strlen(url);
  char* copy = new char[length + 1];
  memcpy(copy, url, length + 1);
  // The browser frees the copy once it has it.
  if (calls.sendAppMessage("QTW", BROWSER_LINK_NOTIFY, reinterpret_cast<long>(copy), -1, 1, 1) == 0) {
    delete[] copy;
    return;
  }
  calls.releaseInput();
  calls.sendAppMessage("QTW", BROWSER_INVOKE_NOTIFY, static_cast<long>(g_hAdplayMainWindow), 0, 0, 0);
}

void browserReturn(PlayerCalls& calls) {
  calls.zelWinSys_ClearScreen(kTransparentBlack);
  if (g_nChannelRunning == 1) {
    switch (zelXMLUI_GET_STATUS()) {
      case 2:
        calls.zelXMLUI_Set_Visible(true, false);
        calls.zelXMLUI_Draw();
        break;
      case 1:
        g_nMPLAY_status = 4;
        calls.xml_iptv_player();
        calls.xml_run_marquee();
        break;
      case 4:
        // The screen is cleared, but a slide-show the player did not pause
        // (another application showed the browser) would only show its
        // window again, and a held picture is drawn once: paused, each is
        // resumed by the run and draws its picture anew.
        calls.set_pause_showjpg();
        calls.xml_run_marquee();
        calls.xml_run_playlist();
        break;
      case 0:
        connect_channel_list(calls);
        break;
      default:
        break;
    }
  }
  calls.takeInput();
}

void reloadChannels(PlayerCalls& calls) {
  calls.zelWinSys_ClearScreen(kTransparentBlack);
  clearContents(calls);
  connect_channel_list(calls);
  calls.takeInput();
}
