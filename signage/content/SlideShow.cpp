// Two picture slide-shows, each a window of the player's main window with a
// worker thread (slots 2 and 3) that fetches, centres and draws the pictures
// of its list in turn.
#include "signage/content/SlideShow.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "signage/content/ContentLog.h"
#include "signage/content/PauseHandshake.h"
#include "signage/content/TransparentBlack.h"
#include "signage/content/SlideRules.h"
#include "signage/documents/ChannelRecords.h"
#include "signage/fetch/ChannelFetch.h"
#include "signage/state/SignageState.h"
#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/url/URL.h"

namespace {

constexpr int kShows = 2;
constexpr int kFirstSlot = 2;

std::unique_ptr<_CountingSemaphore> g_pJpgWakeSema[kShows];
zelHVIEWPORT g_hJpgPort[kShows];
zelHVIEW g_hJpgWin[kShows];
std::atomic<int32_t> g_nJpgRun[kShows];
std::atomic<int32_t> g_nJpgPause[kShows];
std::atomic<int32_t> g_nJpgPaused[kShows];
// The list and the cursor change on the player's thread only while the worker
// is parked (or before it starts).
_RSSChannelPLAYLIST_IMGLIST* g_pJpgList[kShows];
int32_t g_nJpgVisible[kShows];
void* g_posJpg[kShows];
// The rectangle the window was made or last moved with.
long g_rcJpgWin[kShows][4];

zelHTHREAD& jpgThread(int index) { return g_hAdplay_Thread[kFirstSlot + index]; }

bool validIndex(int index) { return index >= 0 && index < kShows; }

struct PictureTarget {
  int32_t left, top, right, bottom;
  int index;
};

// Takes over the bitmap: it is released here even when a pause or quit request keeps it off the
// window. The position is relative to the window, so a 600 by 400 picture in a window from (100,
// 50) to (740, 530) goes to (20, 40).
void drawPicture(Bitmap* bitmap, int width, int height, void* user) {
  if (!bitmap) return;
  auto* target = static_cast<PictureTarget*>(user);
  int i = target->index;
  if (g_nJpgRun[i] == 1 && g_nJpgPause[i] != 1) {
    SlidePoint at = slidePictureOrigin(target->left, target->top, target->right, target->bottom, width, height);
    zelViewPort_MoveTo(g_hJpgPort[i], at.x, at.y);
    zelViewPort_Bitmap(g_hJpgPort[i], bitmap);
  }
  zelBitmap_Release(bitmap);
}

bool isShowable(const _RSSChannelPLAYLIST_SMALL_IMG* picture) {
  if (!picture) return false;
  int type = picture->m_urlSrc.getType();
  return type == URL_TYPE_FILE || type == URL_TYPE_HTTP;
}

// True when the thread is to go on (a pause request or not), false when its
// run flag is cleared.
bool waitDisplayTime(int index, _RSSChannelPLAYLIST_IMGLIST* list, const _RSSChannelPLAYLIST_SMALL_IMG* picture) {
  auto undisturbed = [index] { return g_nJpgRun[index] && !g_nJpgPause[index]; };
  int32_t d = list->m_nTime;
  bool isFile = picture->m_urlSrc.getType() == URL_TYPE_FILE;
  if (slideHoldsPicture(d, isFile, list->m_listImages.m_nCount)) {
    // Looked at ten times a second: a channel change and the box's
    // shut-down wait for this thread to take its pause or its end.
    while (undisturbed()) usleep(100 * 1000);
  } else {
    // A display time of 5 gives 50 steps of 100 ms; the predicate lets a pause or quit request cut
    // the wait short.
    sleepSteps(slideDisplaySteps(d), 100, undisturbed);
  }
  return g_nJpgRun[index] != 0;
}

int myJPGMediaPlayer(void* arg) {
  int index = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  contentLog("run myJPGMediaPlayer(%d)\n", index);
  for (;;) {
    if (!g_nJpgRun[index]) break;
    // The run flag is tested again after the wake-up, because quit_showjpg_thread wakes a parked
    // worker to make it end. The list is also read afresh, since switchList replaces it during the
    // park.
    if (g_nJpgPause[index]) {
      contentLog("myJPGMediaPlayer stop(%d)\n", index);
      parkWorker(g_nJpgPaused[index], *g_pJpgWakeSema[index]);
      contentLog("myJPGMediaPlayer restart(%d)\n", index);
      continue;
    }
    _RSSChannelPLAYLIST_IMGLIST* list = g_pJpgList[index];
    if (!list) {
      sleep(1);
      continue;
    }
    if (!g_posJpg[index]) g_posJpg[index] = list->m_listImages.m_pFirst;
    if (!g_posJpg[index]) {
      sleep(1);
      continue;
    }
    auto* picture = static_cast<_RSSChannelPLAYLIST_SMALL_IMG*>(list->m_listImages.getNext(g_posJpg[index]));
    if (!isShowable(picture)) {
      // A null picture or one of another URL type costs one second, so a list without showable
      // pictures does not spin.
      sleep(1);
      continue;
    }
    PictureTarget target{list->m_nLeft, list->m_nTop, list->m_nRight, list->m_nBottom, index};
    _XML_IMG_CALLBACK_ARG callback{drawPicture, &target};
    zelXMLGetIMAGE(&picture->m_urlSrc, &callback);
    if (!waitDisplayTime(index, list, picture)) break;
  }
  contentLog("quit myJPGMediaPlayer(%d)\n", index);
  return 0;
}

void rememberRect(int index, const _RSSChannelPLAYLIST_IMGLIST* list) {
  long* rc = g_rcJpgWin[index];
  rc[0] = list->m_nLeft;
  rc[1] = list->m_nTop;
  rc[2] = list->m_nRight;
  rc[3] = list->m_nBottom;
}

void showWindow(int index) {
  if (g_nJpgVisible[index] || !g_hJpgWin[index]) return;
  zelView_SetVisible(g_hJpgWin[index], 1);
  g_nJpgVisible[index] = 1;
}

int pauseWait(int index) { return waitWorkerPaused(g_nJpgPause[index], g_nJpgPaused[index], jpgThread(index)); }

// Replaces the list of a running show. The pause request and the wait come first because the
// worker reads the list and the cursor without a lock; the wake-up comes last, when both belong to
// the new list.
void switchList(_RSSChannelPLAYLIST_IMGLIST* list, int index) {
  g_nJpgPause[index] = 1;
  pauseWait(index);
  g_pJpgList[index] = list;
  long rc[4] = {list->m_nLeft, list->m_nTop, list->m_nRight, list->m_nBottom};
  if (!IsSameCoord(rc, g_rcJpgWin[index])) {
    zelView_NewPosition(g_hJpgWin[index], list->m_nLeft, list->m_nTop, list->m_nRight, list->m_nBottom);
    rememberRect(index, list);
  }
  g_posJpg[index] = nullptr;
  showWindow(index);
  resumeWorker(g_nJpgPause[index], g_pJpgWakeSema[index].get());
}

void startShow(_RSSChannelPLAYLIST_IMGLIST* list, int index) {
  g_pJpgList[index] = list;
  g_posJpg[index] = nullptr;
  g_hJpgWin[index] =
      zelView_Create(g_hAdplayMainWindow, list->m_nLeft, list->m_nTop, list->m_nRight, list->m_nBottom, g_hAdplayMsgPort);
  rememberRect(index, list);
  if (g_hJpgWin[index]) {
    g_hJpgPort[index] = zelViewPort_Create(g_hJpgWin[index]);
    zelView_SetVisible(g_hJpgWin[index], 1);
    g_nJpgVisible[index] = 1;
  }
  if (!g_pJpgWakeSema[index]) g_pJpgWakeSema[index] = std::make_unique<_CountingSemaphore>(0);
  g_nJpgPause[index] = 0;
  // Flags and semaphore are ready before the thread exists: a worker that found the run flag at 0
  // would return at once, and parking dereferences the semaphore.
  g_nJpgRun[index] = 1;
  jpgThread(index) = zelThread_Create(g_hAdplayMainWindow, myJPGMediaPlayer, 0x4000,
                                      reinterpret_cast<void*>(static_cast<intptr_t>(index)));
}

}  // namespace

// Overwrites the handles without destroying anything and leaves the thread slots alone, so it
// belongs before the first show or after uninit_showjpg.
void initial_showjpg() {
  for (int i = 0; i < kShows; ++i) {
    g_pJpgWakeSema[i].reset();
    g_hJpgPort[i] = 0;
    g_hJpgWin[i] = 0;
    g_nJpgRun[i] = 0;
    g_nJpgPause[i] = 0;
    g_nJpgPaused[i] = 0;
    g_pJpgList[i] = nullptr;
    g_nJpgVisible[i] = 0;
    g_posJpg[i] = nullptr;
    for (long& v : g_rcJpgWin[i]) v = 0;
  }
}

// Starts the show, switches it to another list, or, for the list it already has, shows the window
// and wakes a parked worker with its cursor kept. An empty list is ignored and leaves the present
// show as it is.
void xml_run_playlist_jpg(_RSSChannelPLAYLIST_IMGLIST* list, int index) {
  if (!validIndex(index) || !list || list->m_listImages.m_nCount == 0) return;
  if (!jpgThread(index)) {
    startShow(list, index);
    return;
  }
  if (list != g_pJpgList[index]) {
    switchList(list, index);
    return;
  }
  showWindow(index);
  if (pauseWait(index) == 1) resumeWorker(g_nJpgPause[index], g_pJpgWakeSema[index].get());
}

// Requests the pause without waiting, so that both shows can be asked before either is waited for.
// A null list differs from a current one too, so a channel without this show pauses it.
void xml_pause_playlist_jpg(_RSSChannelPLAYLIST_IMGLIST* list, int index) {
  if (validIndex(index) && list != g_pJpgList[index]) g_nJpgPause[index] = 1;
}

void set_pause_showjpg() {
  for (auto& pause : g_nJpgPause) pause = 1;
}

void wait_pause_showjpg() {
  for (int i = 0; i < kShows; ++i)
    if (jpgThread(i)) pauseWait(i);
}

void set_invisible_showjpg() {
  for (int i = 0; i < kShows; ++i) {
    if (!g_nJpgVisible[i]) continue;
    zelView_SetVisible(g_hJpgWin[i], 0);
    g_nJpgVisible[i] = 0;
  }
}

// The wait comes before the fill because a worker still drawing could put its picture over the
// cleared window.
void clean_showjpg_window() {
  for (int i = 0; i < kShows; ++i) {
    if (!g_hJpgPort[i] || !jpgThread(i)) continue;
    pauseWait(i);
    zelViewPort_FillBackground(g_hJpgPort[i], kTransparentBlack);
  }
}

// The lists are dropped, not freed. With a null pointer here the next xml_run_playlist_jpg sees a
// different list and goes through switchList, which also resets the cursor.
void showjpg_clear_content() {
  for (auto& list : g_pJpgList) list = nullptr;
}

// The run flag is cleared before the wake-up, so a woken worker ends instead of showing another
// picture. The thread slot keeps its handle.
void quit_showjpg_thread() {
  for (int i = 0; i < kShows; ++i) {
    if (!jpgThread(i)) continue;
    g_nJpgRun[i] = 0;
    if (pauseWait(i) == 1) resumeWorker(g_nJpgPause[i], g_pJpgWakeSema[i].get());
  }
}

// A parked worker still uses its semaphore, so the workers must have ended first. The port goes
// before the window it was created on.
void uninit_showjpg() {
  for (int i = 0; i < kShows; ++i) {
    g_pJpgWakeSema[i].reset();
    if (g_hJpgPort[i]) zelViewPort_Destroy(g_hJpgPort[i]);
    g_hJpgPort[i] = 0;
    if (g_hJpgWin[i]) zelView_Destroy(g_hJpgWin[i]);
    g_hJpgWin[i] = 0;
    g_nJpgVisible[i] = 0;
  }
}
