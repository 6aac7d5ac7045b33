// The values the signage player, its content players and the OSD hooks share:
// the player state, the player's main window and port, the worker-thread
// slots, the lock of channel switching, the semaphore the playlist thread
// waits on for the end of each video, and the prepared buffering notice.
// The signage player owns them and is their main writer.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>

#include "toolkit/core/Message.h"

class Bitmap;
class PaintPort;

// Player state: 1 idle, 2 playlist video, 3 VOD item full screen, 4 live
// IPTV, 5/6/7/9 a job being stopped before the VOD menu / IPTV / playlist /
// VOD menu, 13 "press any key to setup", 14 IPTV "file not found".
extern std::atomic<int32_t> g_nMPLAY_status;
extern zelHVIEW g_hAdplayMainWindow;
extern zelHPORT g_hAdplayMsgPort;
constexpr int kAdplayThreadSlots = 10;
extern zelHTHREAD g_hAdplay_Thread[kAdplayThreadSlots];

struct _SEMA_WMP_INITWAIT {
  sem_t sema;
};
// Made by the signage player at its start (semaphore at 0).
extern _SEMA_WMP_INITWAIT* g_pSemaWmpInitwait;
// Channel switching and the player state (initial value 1).
extern sem_t g_MutexPlay;

// The buffering notice prepared from the channel list's record.
class _BUFFERING_OSD {
 public:
  _BUFFERING_OSD() = default;
  virtual ~_BUFFERING_OSD();
  _BUFFERING_OSD(const _BUFFERING_OSD&) = delete;
  _BUFFERING_OSD& operator=(const _BUFFERING_OSD&) = delete;

  Bitmap* m_pPicture = nullptr;
  PaintPort* m_pCanvas = nullptr;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  int32_t m_nX = 0;
  int32_t m_nY = 0;
};
extern _BUFFERING_OSD* g_pBuffering_Osd;

// [0] the main setup page, [1] the server setup page.
extern const char* const g_pszQJNBOXMenuURL[2];

extern std::atomic<int32_t> g_nChannelRunning;
extern std::atomic<int32_t> g_nFtpRefreshPending;
// 0 nothing over the content, 1 seek bar shown, 2 VOD confirm dialog shown.
extern std::atomic<int32_t> g_nOverlayState;
// 1 the next setup hand-off opens the server setup page, else the main one.
extern std::atomic<int32_t> g_nSetupMenuIndex;
// 1 from the signage player's start until its shut-down has ended its
// content threads and the media player, which read the channel list's
// records; the list is not dropped at exit before that.
extern std::atomic<int32_t> g_nPlayerAppRunning;
// Left, top, right, bottom of the last one-line message.
extern int32_t g_rcMessageLine[4];

// 1 when a[0..3] equal b[0..3] pairwise.
int IsSameCoord(long* a, long* b);

class RunVRQ {
 public:
  virtual ~RunVRQ();
};
extern RunVRQ aRunVRQ;
