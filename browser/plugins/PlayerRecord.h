// The media player as the browser's views share it: one record at a time
// owns the player and its job; the embedded view's record is registered so
// that the full-screen player and a hidden browser can pause it and start it
// again. While a job runs, a key hook takes the remote's media keys.
#pragma once

#include <memory>
#include <string>

#include "toolkit/core/Message.h"
#include "webbase/text/ObList.h"
#include "webbase/text/String.h"
#include "webbase/url/URL.h"

// The overlay states of lOverlayStatus.
constexpr long _OVERLAY_NONE = 1;
constexpr long _OVERLAY_FULL = 6;
constexpr long _OVERLAY_FREE = 7;

struct _WMPPlugin {
  std::unique_ptr<_URL> m_pURL;
  int m_nMode = 7;  // 7 in its window, 6 full screen
  std::string m_strPlay;
  zelHVIEW m_hReplyView = 0;
  int m_nJobType = 0;
  // The job may carry the box's login words (a link the box trusts).
  bool m_fSendLogin = false;
  int m_nX = 0, m_nY = 0, m_nWidth = 0, m_nHeight = 0;
  int m_fRangeSet = 0;
  uint8_t ZoomClean = 1;
};

// The player job type of a media link code (0 for an unknown code).
int WMPPlugin_jobTypeOf(long code);

void* WMPPlugin_New();
void WMPPlugin_Destory(void* record);
void WMPPlugin_Register(void* record);
void WMPPlugin_UnRegister(void* record);
int WMPPlugin_isPauseForRegister();
void WMPPlugin_setView(void* record, zelHVIEW view);
void WMPPlugin_setRange(void* record, int left, int top, int right, int bottom);
void WMPPlugin_setMode(void* record, int mode);
_URL* WMPPlugin_getURL(void* record);
void WMPPlugin_setURL(void* record, String src, String base);
// The PARAMs of an OBJECT: "url" (else "Filename") and "ZoomClean".
void WMPPlugin_setParamAttribute(void* record, _ObList* params, String base);
// Takes text (malloc'd; the record frees it). sendLogin: the link comes from
// a page or playlist the box trusts (playMediaLink).
void WMPPlugin_setPlayURL(void* record, char* text, int code, bool sendLogin = false);
// Starts the record's job. False when the player refused it: the overlay is
// then none, the key hook out, the page shown and "media player refused "
// printed with the address.
bool WMPPlugin_doWork(void* record);
void WMPPlugin_setKeyHandler(int on);
// The page behind a clip that key 66 switched: shown again in the clip's
// window, hidden with the screen cleared at full screen. Runs on the
// browser's thread (BROWSER_OVERLAY_NOTIFY at the reply view); a switch
// undone meanwhile or an ended clip leaves the page as it is.
void WMPPlugin_showOverlayPage(bool shown);
// Ends the record's job when it is the current one and no start came: the
// refusal above. Called when the start watch of the reply view runs out.
void WMPPlugin_refuse(void* record);

void WMPPlugin_init();
void WMPPlugin_uninit();

// The running player's record (tests).
void* WMPPlugin_current();

// The registered (embedded) record paused while another job or a hidden
// browser needs the screen, and started again from its beginning; 1 when
// done. The browser's entry points (PluginServices.h) call these.
int WMPPlugin_pauseRegistered();
int WMPPlugin_rewindRegistered();
// One remote key for the running job (message 1005 with the key, or a
// media key: value 6 with its scan code).
void WMPPlugin_playKey(long message, long value, long code);
