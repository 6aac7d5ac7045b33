// Two running texts. Per text a refetch thread (slots 6 and 7) fetches the
// text, renders it once into a canvas when it changed and fetches it again
// every interval; a scroll thread (slots 4 and 5) takes each new canvas over
// and moves it through the text's window step by step.
#include "signage/content/Marquee.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "signage/content/ContentLog.h"
#include "signage/content/MarqueeCanvas.h"
#include "signage/content/MarqueeText.h"
#include "signage/content/PauseHandshake.h"
#include "signage/content/TransparentBlack.h"
#include "signage/documents/ChannelState.h"
#include "signage/fetch/ChannelFetch.h"
#include "signage/state/SignageState.h"
#include "toolkit/core/Mutex.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/url/URL.h"

namespace {

constexpr int kTexts = 2;
constexpr int kScrollSlot = 4;
constexpr int kRefetchSlot = 6;

// Changed on the player's thread only while both threads of the index are
// parked (or before they start); the scroll thread reads it on every step.
std::atomic<_RSSChannelPLAYLIST_MARQUEE*> g_pMarqueeItem[kTexts];
zelHVIEW g_hMarqueeWin[kTexts];
zelHVIEWPORT g_hMarqueePort[kTexts];
int32_t g_nMarqueeVisible[kTexts];
// The rectangle the window was made or last moved with.
long g_rcMarqueeWin[kTexts][4];
// Refetch thread only (and uninit_marquee after the threads ended).
MarqueeText g_pMarqueeText[kTexts];
int32_t g_nMarqueeTextLen[kTexts];
// The hand-over, under g_pMarqueeDrawSema.
_MarqueeTextPaintPort* g_pMarqueeCanvas[kTexts];
_MarqueeTextPaintPort* g_pMarqueeNewCanvas[kTexts];
std::atomic<int32_t> g_nMarqueeNewText[kTexts];
std::atomic<int32_t> g_nMarqueeCanvasDir[kTexts];
std::atomic<uint8_t> g_bMarqueeRedraw[kTexts];
std::atomic<int32_t> g_nMarqueeRun[kTexts];
std::atomic<int32_t> g_nMarqueePause[kTexts];
std::atomic<int32_t> g_nMarqueePaused[kTexts];
std::unique_ptr<_CountingSemaphore> g_pMarqueeWakeSema[kTexts];
std::atomic<int32_t> g_nMarqueeIntervalRun[kTexts];
std::atomic<int32_t> g_nXMLMarqueeInterval_Pause[kTexts];
std::atomic<int32_t> g_nMarqueeIntervalPaused[kTexts];
// Set while a refetch thread fetches or waits out its interval: it works on
// its own copies then and reads no record of the channel list.
std::atomic<int32_t> g_nMarqueeIntervalAway[kTexts];
std::unique_ptr<_CountingSemaphore> g_pMarqueeIntervalSema[kTexts];
std::unique_ptr<_Mutex> g_pMarqueeDrawSema;

zelHTHREAD& scrollThread(int i) { return g_hAdplay_Thread[kScrollSlot + i]; }
zelHTHREAD& refetchThread(int i) { return g_hAdplay_Thread[kRefetchSlot + i]; }

void* indexArg(int i) { return reinterpret_cast<void*>(static_cast<intptr_t>(i)); }
int argIndex(void* arg) { return static_cast<int>(reinterpret_cast<intptr_t>(arg)); }

// What the text callback needs of the record, copied before the fetch: a
// reload waits for the refetch thread only until it is away from the records
// (see wait_pause_marquee), not for the fetch to end.
struct TextTarget {
  int index;
  int32_t direction;
  int32_t fontSize;
  uint32_t colour;
};

void takeText(const char* data, int count, void* user) {
  if (!data || count <= 0) return;
  const auto* target = static_cast<TextTarget*>(user);
  const int i = target->index;
  MarqueeText text = convertMarqueeText(data, count);
  const bool unchanged = text == g_pMarqueeText[i];
  if (!unchanged) {
    g_pMarqueeText[i] = std::move(text);
    g_nMarqueeTextLen[i] = static_cast<int32_t>(g_pMarqueeText[i].bytes.size());
  }
  if (unchanged && g_nMarqueeCanvasDir[i] == target->direction) return;
  // Rendered before the hand-over lock: the canvas is nobody else's yet.
  std::unique_ptr<_MarqueeTextPaintPort> canvas =
      renderMarqueeCanvas(g_pMarqueeText[i], target->direction, target->fontSize, target->colour);
  if (!canvas) return;  // the old canvas stays; a later fetch tries again
  _MutexHold hold(*g_pMarqueeDrawSema);
  g_nMarqueeCanvasDir[i] = target->direction;
  delete g_pMarqueeNewCanvas[i];
  g_pMarqueeNewCanvas[i] = canvas.release();
  g_nMarqueeNewText[i] = 1;
}

int myMarqueeInterval(void* arg) {
  const int i = argIndex(arg);
  contentLog("run  marquee interval thread (%d)\n", i);
  auto undisturbed = [i] { return g_nMarqueeIntervalRun[i] && !g_nXMLMarqueeInterval_Pause[i]; };
  for (;;) {
    // Cleared before the pause request is looked at, so a pause wait that
    // saw it set knows the thread reads no record until it has parked.
    g_nMarqueeIntervalAway[i] = 0;
    if (!g_nMarqueeIntervalRun[i]) break;
    if (g_nXMLMarqueeInterval_Pause[i]) {
      contentLog("doIntervalPlayer thread : g_nXMLMarqueeInterval_Pause is 1\n");
      contentLog("myMarqueeInterval stop(%d)\n", i);
      parkWorker(g_nMarqueeIntervalPaused[i], *g_pMarqueeIntervalSema[i]);
      contentLog("myMarqueeInterval restart(%d)\n", i);
      continue;
    }
    _RSSChannelPLAYLIST_MARQUEE* r = g_pMarqueeItem[i];
    if (!r) {
      sleep(1);
      continue;
    }
    _URL url(r->m_urlSrc);
    const int32_t n = r->m_nInterval;
    TextTarget target{i, r->m_nDirection, r->m_nFontSize, r->m_nColor};
    _XML_DATA_CALLBACK_ARG callback{takeText, &target};
    g_nMarqueeIntervalAway[i] = 1;
    zelXMLGetContent(&url, &callback);
    if (n <= 0) {
      contentLog("nSec is %d g_nXMLMarqueeInterval_Pause set 1\n", n);
      g_nXMLMarqueeInterval_Pause[i] = 1;
      continue;
    }
    sleepSteps(n, 1000, undisturbed);
  }
  contentLog("marquee interval thread quit (%d)\n", i);
  return 0;
}

void takeNewCanvas(int i) {
  _MutexHold hold(*g_pMarqueeDrawSema);
  if (g_pMarqueeNewCanvas[i]) {
    delete g_pMarqueeCanvas[i];
    g_pMarqueeCanvas[i] = g_pMarqueeNewCanvas[i];
    g_pMarqueeNewCanvas[i] = nullptr;
    zelViewPort_FillBackground(g_hMarqueePort[i], kTransparentBlack);
    g_bMarqueeRedraw[i] = 1;
  }
  g_nMarqueeNewText[i] = 0;
}

enum class PassEnd { kDone, kQuit };

// One pass of the text through the window, from its right (bottom) edge until
// it has left it on the left (top), or until a pause or the end.
PassEnd scrollPass(int i, _RSSChannelPLAYLIST_MARQUEE* r) {
  const bool column = isMarqueeColumn(r->m_nDirection);
  const int64_t extent = column ? int64_t{r->m_nBottom} - r->m_nTop : int64_t{r->m_nRight} - r->m_nLeft;
  const int tw = g_pMarqueeCanvas[i]->m_nWidth;
  const int th = g_pMarqueeCanvas[i]->m_nHeight;
  const int64_t length = column ? th : tw;
  if (extent + length <= 0) {
    // A window that can never show the text: nothing to step through.
    sleep(1);
    return PassEnd::kDone;
  }
  if (!g_nMarqueeRun[i]) return PassEnd::kQuit;
  if (g_nMarqueePause[i]) return PassEnd::kDone;
  const useconds_t stepUs = static_cast<useconds_t>(r->m_nScrollDelay) * (column ? 1000u : 100u);
  int64_t pos = extent;
  int a = r->m_nScrollAmount;
  for (;;) {
    pos -= a;
    if (g_hMarqueePort[i]) drawMarqueeStep(g_hMarqueePort[i], *g_pMarqueeCanvas[i], column, pos, a, extent);
    usleep(stepUs);
    if (pos + length <= 0) return PassEnd::kDone;
    if (!g_nMarqueeRun[i]) return PassEnd::kQuit;
    if (g_nMarqueePause[i]) return PassEnd::kDone;
    a = r->m_nScrollAmount;
  }
}

int myMarqueePlayer(void* arg) {
  const int i = argIndex(arg);
  contentLog("run  marquee thread (%d)\n", i);
  for (;;) {
    if (!g_nMarqueeRun[i]) break;
    if (g_nMarqueePause[i]) {
      contentLog("myMarqueePlayer stop(%d)\n", i);
      parkWorker(g_nMarqueePaused[i], *g_pMarqueeWakeSema[i]);
      contentLog("myMarqueePlayer restart(%d)\n", i);
      continue;
    }
    if (g_nMarqueeNewText[i]) takeNewCanvas(i);
    _RSSChannelPLAYLIST_MARQUEE* r = g_pMarqueeItem[i];
    if (!g_pMarqueeCanvas[i] || !r) {
      sleep(1);
      continue;
    }
    if (r->m_nScrollAmount <= 0) {
      if (g_bMarqueeRedraw[i]) {
        if (g_hMarqueePort[i]) drawMarqueeCanvas(g_hMarqueePort[i], *g_pMarqueeCanvas[i], 0, 0);
        g_bMarqueeRedraw[i] = 0;
      }
      sleep(1);
      continue;
    }
    if (scrollPass(i, r) == PassEnd::kQuit) break;
  }
  contentLog("marquee thread quit (%d)\n", i);
  return 0;
}

void rememberRect(int i, const _RSSChannelPLAYLIST_MARQUEE* r) {
  long* rc = g_rcMarqueeWin[i];
  rc[0] = r->m_nLeft;
  rc[1] = r->m_nTop;
  rc[2] = r->m_nRight;
  rc[3] = r->m_nBottom;
}

void showWindow(int i) {
  if (g_nMarqueeVisible[i] || !g_hMarqueeWin[i]) return;
  zelView_SetVisible(g_hMarqueeWin[i], 1);
  g_nMarqueeVisible[i] = 1;
}

int scrollPauseWait(int i) { return waitWorkerPaused(g_nMarqueePause[i], g_nMarqueePaused[i], scrollThread(i)); }

int refetchPauseWait(int i) {
  return waitWorkerPaused(g_nXMLMarqueeInterval_Pause[i], g_nMarqueeIntervalPaused[i], refetchThread(i));
}

// Returns once the refetch thread has parked or is away from the records; a
// fetch in progress (which may take long) is not waited for.
int refetchPauseWaitOffRecords(int i) {
  return waitWorkerPaused(g_nXMLMarqueeInterval_Pause[i], g_nMarqueeIntervalPaused[i], refetchThread(i),
                          &g_nMarqueeIntervalAway[i]);
}

void resumeScroll(int i) { resumeWorker(g_nMarqueePause[i], g_pMarqueeWakeSema[i].get()); }
void resumeRefetch(int i) { resumeWorker(g_nXMLMarqueeInterval_Pause[i], g_pMarqueeIntervalSema[i].get()); }

void startText(int i, _RSSChannelPLAYLIST_MARQUEE* r) {
  g_pMarqueeItem[i] = r;
  g_hMarqueeWin[i] = zelView_Create(0, r->m_nLeft, r->m_nTop, r->m_nRight, r->m_nBottom, g_hAdplayMsgPort);
  rememberRect(i, r);
  if (g_hMarqueeWin[i]) {
    g_hMarqueePort[i] = zelViewPort_Create(g_hMarqueeWin[i]);
    zelView_SetVisible(g_hMarqueeWin[i], 1);
    g_nMarqueeVisible[i] = 1;
  }
  if (!g_pMarqueeWakeSema[i]) g_pMarqueeWakeSema[i] = std::make_unique<_CountingSemaphore>(0);
  if (!g_pMarqueeIntervalSema[i]) g_pMarqueeIntervalSema[i] = std::make_unique<_CountingSemaphore>(0);
  g_nXMLMarqueeInterval_Pause[i] = 0;
  g_nMarqueeIntervalRun[i] = 1;
  refetchThread(i) = zelThread_Create(g_hAdplayMainWindow, myMarqueeInterval, 0x4000, indexArg(i));
  g_nMarqueePause[i] = 0;
  g_nMarqueeRun[i] = 1;
  scrollThread(i) = zelThread_Create(g_hAdplayMainWindow, myMarqueePlayer, 0x4000, indexArg(i));
}

void resumeText(int i, _RSSChannelPLAYLIST_MARQUEE* r) {
  showWindow(i);
  // Without an interval the text was fetched once and stays.
  if (r->m_nInterval > 0 && g_nXMLMarqueeInterval_Pause[i] && refetchPauseWait(i) == 1) resumeRefetch(i);
  if (g_nMarqueePause[i] && scrollPauseWait(i) == 1) resumeScroll(i);
}

void switchText(int i, _RSSChannelPLAYLIST_MARQUEE* r) {
  contentLog("xml_run_marquee:: set g_nXMLMarqueeInterval_Pause \n");
  g_nMarqueePause[i] = 1;
  g_nXMLMarqueeInterval_Pause[i] = 1;
  scrollPauseWait(i);
  refetchPauseWait(i);
  g_pMarqueeItem[i] = r;
  long rc[4] = {r->m_nLeft, r->m_nTop, r->m_nRight, r->m_nBottom};
  if (!IsSameCoord(rc, g_rcMarqueeWin[i])) {
    contentLog("marquee zelView_NewPosition \n");
    zelView_NewPosition(g_hMarqueeWin[i], r->m_nLeft, r->m_nTop, r->m_nRight, r->m_nBottom);
    rememberRect(i, r);
  }
  showWindow(i);
  g_nMarqueeCanvasDir[i] = 0;
  delete g_pMarqueeCanvas[i];
  g_pMarqueeCanvas[i] = nullptr;
  g_nMarqueeNewText[i] = 0;
  resumeRefetch(i);
  resumeScroll(i);
}

}  // namespace

void initial_marquee() {
  for (int i = 0; i < kTexts; ++i) {
    g_pMarqueeItem[i] = nullptr;
    g_hMarqueeWin[i] = 0;
    g_hMarqueePort[i] = 0;
    g_nMarqueeVisible[i] = 0;
    for (long& v : g_rcMarqueeWin[i]) v = 0;
    g_pMarqueeText[i] = MarqueeText();
    g_nMarqueeTextLen[i] = 0;
    g_pMarqueeCanvas[i] = nullptr;
    g_pMarqueeNewCanvas[i] = nullptr;
    g_nMarqueeNewText[i] = 0;
    g_nMarqueeCanvasDir[i] = 0;
    g_bMarqueeRedraw[i] = 0;
    g_nMarqueeRun[i] = 0;
    g_nMarqueePause[i] = 0;
    g_nMarqueePaused[i] = 0;
    g_pMarqueeWakeSema[i].reset();
    g_nMarqueeIntervalRun[i] = 0;
    g_nXMLMarqueeInterval_Pause[i] = 0;
    g_nMarqueeIntervalPaused[i] = 0;
    g_nMarqueeIntervalAway[i] = 0;
    g_pMarqueeIntervalSema[i].reset();
  }
  g_pMarqueeDrawSema.reset();
}

void xml_run_marquee() {
  _RSSChannelPLAYLIST_MARQUEE** records = _zel_get_channel_marquee();
  if (!records) return;
  if (!g_pMarqueeDrawSema) g_pMarqueeDrawSema = std::make_unique<_Mutex>();
  for (int i = 0; i < kTexts; ++i) {
    _RSSChannelPLAYLIST_MARQUEE* r = records[i];
    if (!r) continue;
    g_bMarqueeRedraw[i] = 1;
    if (!scrollThread(i))
      startText(i, r);
    else if (r == g_pMarqueeItem[i])
      resumeText(i, r);
    else
      switchText(i, r);
  }
}

void set_pause_marquee() {
  contentLog("set_pause_marquee\n");
  for (int i = 0; i < kTexts; ++i) {
    g_bMarqueeRedraw[i] = 0;
    g_nMarqueePause[i] = 1;
    g_nXMLMarqueeInterval_Pause[i] = 1;
    if (g_nMarqueeVisible[i]) {
      zelView_SetVisible(g_hMarqueeWin[i], 0);
      g_nMarqueeVisible[i] = 0;
    }
  }
}

void wait_pause_marquee() {
  for (int i = 0; i < kTexts; ++i) {
    if (scrollThread(i)) scrollPauseWait(i);
    if (refetchThread(i)) refetchPauseWaitOffRecords(i);
  }
}

void marquee_clear_content() {
  for (auto& item : g_pMarqueeItem) item = nullptr;
}

void quit_marquee_thread() {
  for (int i = 0; i < kTexts; ++i) {
    if (!scrollThread(i)) continue;
    g_nMarqueeRun[i] = 0;
    g_nMarqueeIntervalRun[i] = 0;
    if (g_nMarqueePause[i] && scrollPauseWait(i) == 1) resumeScroll(i);
    if (g_nXMLMarqueeInterval_Pause[i] && refetchPauseWait(i) == 1) resumeRefetch(i);
  }
}

void uninit_marquee() {
  contentLog("run uninit_marquee\n");
  for (int i = 0; i < kTexts; ++i) {
    delete g_pMarqueeCanvas[i];
    g_pMarqueeCanvas[i] = nullptr;
    delete g_pMarqueeNewCanvas[i];
    g_pMarqueeNewCanvas[i] = nullptr;
    g_pMarqueeWakeSema[i].reset();
    g_pMarqueeIntervalSema[i].reset();
    g_pMarqueeText[i] = MarqueeText();
    g_nMarqueeTextLen[i] = 0;
    if (g_hMarqueePort[i]) zelViewPort_Destroy(g_hMarqueePort[i]);
    g_hMarqueePort[i] = 0;
    if (g_hMarqueeWin[i]) zelView_Destroy(g_hMarqueeWin[i]);
    g_hMarqueeWin[i] = 0;
    g_nMarqueeVisible[i] = 0;
  }
  g_pMarqueeDrawSema.reset();
}
