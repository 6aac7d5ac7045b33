#include "signage/state/SignageState.h"

#include <cstdio>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/PaintPort.h"

std::atomic<int32_t> g_nMPLAY_status{1};
zelHVIEW g_hAdplayMainWindow = 0;
zelHPORT g_hAdplayMsgPort = 0;
zelHTHREAD g_hAdplay_Thread[kAdplayThreadSlots] = {};
_SEMA_WMP_INITWAIT* g_pSemaWmpInitwait = nullptr;
sem_t g_MutexPlay;
_BUFFERING_OSD* g_pBuffering_Osd = nullptr;
const char* const g_pszQJNBOXMenuURL[2] = {"file://setup/QJNBox_setup_menu.htm",
                                           "file://setup/QJNBox_server_setup_menu.htm"};
std::atomic<int32_t> g_nChannelRunning{0};
std::atomic<int32_t> g_nFtpRefreshPending{0};
std::atomic<int32_t> g_nOverlayState{0};
std::atomic<int32_t> g_nSetupMenuIndex{0};
std::atomic<int32_t> g_nPlayerAppRunning{0};
int32_t g_rcMessageLine[4] = {};

_BUFFERING_OSD::~_BUFFERING_OSD() {
  if (m_pPicture) zelBitmap_Release(m_pPicture);
  if (m_pCanvas) zelPaintPort_Destroy(m_pCanvas);
}

int IsSameCoord(long* a, long* b) {
  for (int i = 0; i < 4; ++i)
    if (a[i] != b[i]) return 0;
  return 1;
}

RunVRQ::~RunVRQ() {
  printf("\nGood-bye !\n");
  fflush(stdout);
}

namespace {

// The lock must exist before any application thread starts, and the greeting
// comes first on the console; the order of these statics is the order of the
// start-up lines.
struct SignageStart {
  SignageStart() {
    sem_init(&g_MutexPlay, 0, 1);
    printf("\nSinage player!\n");
    fflush(stdout);
  }
  ~SignageStart() { sem_destroy(&g_MutexPlay); }
};

}  // namespace

// Defined before aRunVRQ in this file so its constructor runs first and its
// destructor after "Good-bye !".
static SignageStart signageStart;
RunVRQ aRunVRQ;
