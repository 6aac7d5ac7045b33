// The remote's keys, OK in the VOD menu and the start of a VOD item.
#include <strings.h>

#include <cstring>
#include <memory>

#include "player/core/MPlayJob.h"
#include "signage/documents/ChannelState.h"
#include "signage/playerapp/PlayLock.h"
#include "signage/playerapp/PlayerHandlers.h"
#include "signage/state/SignageState.h"
#include "toolkit/core/Message.h"
#include "webbase/text/StdTool.h"
#include "webbase/url/URL.h"

namespace {

constexpr uint32_t kTransparentBlack = 0xff000000u;

// Keys of zelMSG_KEY.
constexpr long kKeyUp = 1, kKeyDown = 2, kKeyRight = 3, kKeyLeft = 4, kKeyOk = 13;
constexpr long kKeyScan = 6;  // p2 then holds the scan code
// The two messages number their scan codes separately: 61 is Back here in zelMSG_KEY, while in
// zelMSG_KEYCTRL it is kSeekForward.
constexpr long kScanSetup = 66, kScanBack = 61;

// Scan codes of zelMSG_KEYCTRL.
constexpr long kChannelUp = 73, kChannelDown = 81, kInfo = 68, kVolumeUp = 63, kVolumeDown = 64,
               kMute = 67, kPause = 59, kPlay = 65, kStop = 60, kSeekForward = 61, kSeekBackward = 62;

// The remote types letters by repeated presses of a digit key; every row
// begins with its digit.
const char* const kMultiTap[10] = {"0 _-\\", "1./:@", "2abcABC", "3defDEF", "4ghiGHI",
                                   "5jklJKL", "6mnoMNO", "7pqrsPQRS", "8tuvTUV", "9wxyzWXYZ"};

bool running() { return g_nChannelRunning == 1; }
// Overlay 0 means nothing lies over the picture or menu, 1 that the seek bar is up, 2 that the
// confirmation for a VOD link is open.
int overlay() { return g_nOverlayState.load(); }

// State 13: any key opens the setup pages.
void leaveForSetup(PlayerCalls& calls) {
  // Leaving 13 first keeps the next key from opening the setup pages again. g_nSetupMenuIndex was
  // set along with the 13 and picks the page in goto_setup_menu.
  g_nMPLAY_status = 1;
  goto_setup_menu(calls);
}

void seekPlay(PlayerCalls& calls) {
  if (calls.zelSeekProgress_Play()) g_nOverlayState = 0;
}

int jobTypeOf(int scheme) {
  switch (scheme) {
    case URL_TYPE_HTTP: return MPLAY_JOB_HTTP;
    case URL_TYPE_FILE: return MPLAY_JOB_LOCAL;
    case URL_TYPE_MMS: return MPLAY_JOB_MMS;
    case URL_TYPE_IGMP: return MPLAY_JOB_IGMP;
    case URL_TYPE_RTPVOD: return MPLAY_JOB_RTPVOD;
    case URL_TYPE_RTP_TCPVOD: return MPLAY_JOB_RTP_TCPVOD;
    default: return -1;
  }
}

bool isXmlPage(const String& text) {
  const char* ext = StdTool::getFileExName(text.data(), text.length());
  return ext && strncasecmp(ext, "xml", 3) == 0;
}

// With no overlay, OK opens the selected link: an XML page loads into the menu, other links go to
// play_xmlui_link, and an RTP_TCPVOD link passes through zelXMLUI_doConfirm first. With the
// confirmation open, OK answers it instead.
void okInVodMenu(PlayerCalls& calls) {
  if (overlay() == 1) return;
  if (overlay() == 2) {
    if (calls.zelXMLUI_confirm_ok()) {
      PlayLock lock;
      play_xmlui_link(calls, calls.zelXMLUI_GetLink(), g_hAdplayMainWindow);
      g_nOverlayState = 0;
    } else {
      g_nOverlayState = 0;
      calls.zelXMLUI_Set_Visible(true, true);
      calls.zelXMLUI_Draw();
    }
    return;
  }
  _URL* link = calls.zelXMLUI_GetLink();
  PlayLock lock;
  if (!link || !link->getPart()) return;
  const int scheme = link->getType();
  if (isXmlPage(link->getPart()->getCompleteURL())) {
    if (scheme == URL_TYPE_FILE || scheme == URL_TYPE_HTTP) calls.zelXMLUI_Load(link);
    return;
  }
  if (scheme != URL_TYPE_RTP_TCPVOD) {
    play_xmlui_link(calls, link, g_hAdplayMainWindow);
    return;
  }
  // Results 1 and 2 leave the confirmation open: overlay 2 sends the next arrows to
  // zelXMLUI_confirm_key and the next OK to the branch above. Result 3 plays nothing; state 13
  // makes the next key open setup page 0.
  switch (calls.zelXMLUI_doConfirm()) {
    case 0:
      play_xmlui_link(calls, link, g_hAdplayMainWindow);
      break;
    case 1:
    case 2:
      g_nOverlayState = 2;
      break;
    case 3:
      g_nMPLAY_status = 13;
      g_nSetupMenuIndex = 0;
      break;
    default:
      break;
  }
}

void vodMenuKey(PlayerCalls& calls, long p1, long p2) {
  if (p1 >= kKeyUp && p1 <= kKeyLeft) {
    if (overlay() == 0)
      calls.zelXMLUI_key(static_cast<int>(p1));
    else if (overlay() == 2)
      calls.zelXMLUI_confirm_key(static_cast<int>(p1));
  } else if (p1 == kKeyOk) {
    okInVodMenu(calls);
  } else if (p1 == kKeyScan && p2 == kScanBack && overlay() == 0) {
    calls.zelXMLUI_BackLoad();
  }
}

}  // namespace

int multiTapDigit(long character) {
  // Zero must be refused here, because strchr would find it as the terminator of row 0 and report
  // digit 0. For example, 'b' is in row 2 and gives 2, while arrow code 4 and OK code 13 are in no
  // row and give -1.
  if (character <= 0 || character > 0x7f) return -1;
  for (int digit = 0; digit < 10; ++digit)
    if (strchr(kMultiTap[digit], static_cast<int>(character))) return digit;
  return -1;
}

// The order of the tests matters: state 13 takes any key, digits change the channel even from the
// VOD menu, and the menu takes the arrows before they can mean channel or volume.
void handleKey(PlayerCalls& calls, long p1, long p2) {
  if (g_nMPLAY_status == 13) {
    if (overlay() == 2) {
      g_nOverlayState = 0;
      calls.zelXMLUI_Set_Visible(false, false);
      calls.clear_main_window();
    }
    leaveForSetup(calls);
    return;
  }
  if (p1 == kKeyScan && p2 == kScanSetup) {
    // A box whose boot_program begins with 3 is started without the QTW browser, so it has nothing
    // to hand over to.
    if (overlay() != 0 || calls.bootProgram() == '3') return;
    qjnbox_stop_all_player(calls);
    goto_setup_menu(calls);
    return;
  }
  const int digit = multiTapDigit(p1);
  if (digit >= 0) {
    // A letter counts as its digit: 'b' is passed on as '2'.
    if (running() && overlay() == 0) calls.doChannelKey(zelMSG_KEY, '0' + digit, 0);
    return;
  }
  if (running() && zelXMLUI_GET_STATUS() == 2) {
    vodMenuKey(calls, p1, p2);
    return;
  }
  switch (p1) {
    case kKeyUp:
      // Up is passed on as the channel-up scan code, so doChannelKey gets the same arguments as
      // from handleKeyCtrl.
      if (running() && overlay() == 0) calls.doChannelKey(zelMSG_KEYCTRL, kKeyScan, kChannelUp);
      break;
    case kKeyDown:
      if (running() && overlay() == 0) calls.doChannelKey(zelMSG_KEYCTRL, kKeyScan, kChannelDown);
      break;
    case kKeyRight:
      if (overlay() == 0) calls.zelMPLAY_mono_volume_increase();
      break;
    case kKeyLeft:
      if (overlay() == 0) calls.zelMPLAY_mono_volume_decrease();
      break;
    case kKeyOk:
      if (overlay() == 1) seekPlay(calls);
      break;
    default:
      break;
  }
}

void handleKeyCtrl(PlayerCalls& calls, long p1, long p2) {
  if (g_nMPLAY_status == 13) {
    leaveForSetup(calls);
    return;
  }
  if (p1 != kKeyScan) return;
  const bool run = running();
  const int over = overlay();
  switch (p2) {
    case kChannelUp:
    case kChannelDown:
    case kInfo:
      if (run && over == 0) calls.doChannelKey(zelMSG_KEYCTRL, kKeyScan, static_cast<int>(p2));
      break;
    case kVolumeUp:
      if (over == 0) calls.zelMPLAY_mono_volume_increase();
      break;
    case kVolumeDown:
      if (over == 0) calls.zelMPLAY_mono_volume_decrease();
      break;
    case kMute:
      if (over == 0) calls.zelMPLAY_mono_volume_mute();
      break;
    case kPause:
      if (!run) break;
      if (over == 1) {
        seekPlay(calls);
      } else if (over == 0) {
        calls.pauseplay_video_player_jpg();
        calls.zelMPLAY_mono_pause();
      }
      break;
    case kPlay:
      if (!run) break;
      calls.play_video_player_jpg();
      if (over == 1)
        seekPlay(calls);
      else if (over == 0)
        calls.zelMPLAY_mono_play();
      break;
    case kStop:
      if (run) {
        // Stop with the seek bar up only closes the bar; the job itself stops on the next press.
        if (over == 1) {
          calls.zelSeekProgress_Quit();
          g_nOverlayState = 0;
        } else if (over == 0) {
          calls.stop_video_player_jpg();
          calls.zelMPLAY_mono_stop();
        }
      }
      // Outside the running test, because connect_channel_list fetches the list before
      // g_nChannelRunning becomes 1.
      calls.zelGetHTTPChannel_Break();
      break;
    case kSeekForward:
    case kSeekBackward:
      // Overlay 1 is let through so that repeated presses keep driving the open bar; the
      // confirmation blocks seeking.
      if (over != 0 && over != 1) break;
      if (calls.tvHostAqp_supportSeek() && calls.zelSeekProgress_Run(p2 == kSeekForward)) g_nOverlayState = 1;
      break;
    default:
      break;
  }
}

void play_xmlui_link(PlayerCalls& calls, _URL* link, zelHVIEW reply) {
  if (!link) return;
  const int type = jobTypeOf(link->getType());
  if (type < 0) return;
  std::unique_ptr<char[]> name;
  if (_SchemePart* part = link->getPart()) {
    const String text = type == MPLAY_JOB_LOCAL && link->getFILEPart() ? link->getFILEPart()->getPath()
                                                                          : part->getCompleteURL();
    // make_unique zeroes the array, so the extra byte ends the string: five characters take six
    // bytes.
    name = std::make_unique<char[]>(static_cast<size_t>(text.length()) + 1);
    if (text.length() > 0) memcpy(name.get(), text.data(), static_cast<size_t>(text.length()));
  }
  _VRQMPLAY_MPlay_Obj job(name.get());
  job.m_nID = 1;
  job.m_nDisplayMode = 6;
  job.m_nJobType = type;
  job.m_pReplyWin = reply;
  while (calls.zelMPLAY_getStatus() == 2) calls.sleepMs(5);
  calls.zelMPLAY_mono_command_clean();
  // The second argument keeps the menu's view under the film; a later switch to a live or playlist
  // channel takes it away in hideTheFilmsMenu.
  calls.zelXMLUI_Set_Visible(false, true);
  zelXMLUI_SET_STATUS(3);
  calls.zelWinSys_ClearScreen(kTransparentBlack);
  // Set before the run, so that the job's end message finds state 3 and normalEnd brings the menu
  // back.
  g_nMPLAY_status = 3;
  if (calls.zelMPLAY_run(job) != 0) {
    // No end message will come for a job the player did not take: the item
    // ends here, as an ended VOD item does.
    g_nMPLAY_status = 1;
    calls.zelXMLUI_Set_Visible(true, false);
    calls.zelXMLUI_Draw();
    zelXMLUI_SET_STATUS(2);
  }
}
