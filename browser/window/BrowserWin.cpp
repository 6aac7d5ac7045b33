/*
 * Builds the browser window with its page view, status line and progress bar, and runs the toolbar
 * manager on a second thread that is started last and ended before the views go. Page loads reach
 * the main view with a transaction id, and history calls are passed to the toolbar manager's
 * history if there is one. The frame list and its current position decide which view gets the
 * focus. Status texts from other threads wait under a mutex until the window's own thread shows
 * them.
 */
#include "browser/window/BrowserWin.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "browser/entry/BrowserApp.h"
#include "browser/load/DocumentTable.h"
#include "browser/plugins/PlayerRecord.h"
#include "browser/toolbar/ProgressBar.h"
#include "browser/toolbar/ToolbarManager.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/FrameInfo.h"
#include "browser/window/HistoryServices.h"
#include "browser/window/PageViewServices.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/BrowserServices.h"
#include "signage/startup/PrepareApps.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/WinSysApi.h"

std::atomic<zelHVIEW> hbwsr_bwserPanel{0};
std::atomic<zelHVIEW> hbwsr_toolbarmgr{0};
zelHTHREAD gs_hThrd_BrwsrTlbrMgr = 0;
std::atomic<long> lOverlayStatus{1};

// The toolbar thread reports its start and its end through this count.
class ToolbarSemaphore {
 public:
  // The count remembers a post that comes before the wait, so the toolbar thread may report before
  // the browser thread starts waiting.
  void post() {
    std::lock_guard<std::mutex> hold(m_mutex);
    ++m_count;
    m_cv.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> hold(m_mutex);
    // The condition is tested again at each wake-up, so a wake-up without a post does not let the
    // waiter through.
    m_cv.wait(hold, [this] { return m_count > 0; });
    --m_count;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  int m_count = 0;
};

namespace {

constexpr long kUIProgressBar = 1;
constexpr long kUIStatusLine = 2;
constexpr long kUIStartHidden = 0x10;
constexpr int kLabelStyle = 0x4000;
constexpr int kWidgetLabel = 0;

ToolbarSemaphore* g_pSemaToolbarMgr = nullptr;

bool hasBit(long bit) { return (_BrowserConfig::m_nUIStatus & bit) != 0; }

}  // namespace

_BrowserWin::_BrowserWin(long x1, long y1, long x2, long y2) {
  // Both corners belong to the window: x1 of 0 and x2 of 719 give a width of 720.
  const long w = x2 - x1 + 1;
  const long h = y2 - y1 + 1;
  const long bh = _BrowserConfig::m_nBrowserProgressBarHeight;
  _xPanel::create(0, x1, y1, x2, y2, m_hPort);
  zelShell_RegApp(m_hView, "QTW");
  if (hasBit(kUIStatusLine)) {
    m_pStatusLine = new _xLabel;
    // With both bars the progress bar takes the right third: at width 720 the status line ends at
    // column 477 and the bar starts at 480.
    const long r = hasBit(kUIProgressBar) ? w - w / 3 - 3 : w - 1;
    const int glyph = static_cast<int>(bh - 2);
    m_pStatusLine->create(kWidgetLabel, m_hView, 0, h - bh, r, h - 1, kLabelStyle, 0, glyph, glyph, nullptr);
  }
  if (hasBit(kUIProgressBar)) {
    m_pProgressBar = new _ProgressBar;
    const long p = m_pStatusLine ? w - w / 3 : 0;
    m_pProgressBar->create(m_hView, p, h - bh, w - 1, h - 1, m_hPort);
  }
  hbwsr_bwserPanel = m_hView;
  m_pMainView = newMainHtmlView();
  if (m_pMainView) {
    // The page ends one row above the bars: with height 576 and bar height 20 its last row is 555
    // and the bars start at 556.
    const long b = (hasBit(kUIProgressBar) || hasBit(kUIStatusLine)) ? h - 1 - bh : h - 1;
    m_pMainView->create(reinterpret_cast<void*>(m_hView), nullptr, String(""), String(""), 0, 0, w - 1, b,
                        reinterpret_cast<void*>(m_hPort), 0);
    m_hFocusView = m_pMainView->m_hView;
  }
  if (hasBit(kUIStartHidden)) {
    m_fVisible = 0;
  } else {
    m_fVisible = 1;
    zelView_SetVisible(m_hView, 1);
  }
  // Started last, because the new thread reads this window's handle and height.
  startToolbarThread();
}

_BrowserWin::~_BrowserWin() {
  m_lsFrame.removeAll();
  // The shared pointer and handle are cleared only while they still name this window, so a later
  // window's values survive.
  if (_BrowserApp::m_pBrowserWin == this) _BrowserApp::m_pBrowserWin = nullptr;
  if (hbwsr_bwserPanel.load() == m_hView) hbwsr_bwserPanel = 0;
  // Only what the exit sequence has not already ended.
  stopToolbarThread();
  delete m_pStatusLine;
  delete m_pProgressBar;
  delete m_pMainView;
}

void _BrowserWin::startToolbarThread() {
  g_pSemaToolbarMgr = new ToolbarSemaphore;
  gs_hThrd_BrwsrTlbrMgr = zelThread_Create(0, xctr_BrwsrTlbrMgr, 0x4000, this);
  // Waits until the manager is published, so m_pTlbrMgr is set when the constructor returns.
  // Without a thread nobody would post, hence the test.
  if (gs_hThrd_BrwsrTlbrMgr) g_pSemaToolbarMgr->wait();
}

// The toolbar thread's body: it creates the manager, posts once when it is ready and once more
// when its loop has ended. The manager is not deleted here but in stopToolbarThread.
int xctr_BrwsrTlbrMgr(void* arg) {
  auto* win = static_cast<_BrowserWin*>(arg);
  const long h = win->m_lHeight;
  auto* mgr = new _BrwsrTlbrMgr(win);
  mgr->create(win->m_hView, 140, h - 114, 253, h - 1, 0);
  zelView_SetVisible(mgr->m_hView, 0);
  // Both values are stored before the post, since the browser thread goes on to use them as soon
  // as its wait returns.
  win->m_pTlbrMgr = mgr;
  hbwsr_toolbarmgr = mgr->m_hView;
  g_pSemaToolbarMgr->post();
  mgr->run();
  g_pSemaToolbarMgr->post();
  return 0;
}

// Ends the toolbar thread and clears all that belongs to it. A second call finds only zeros and
// does nothing, so both onExit and the destructor may call it.
void _BrowserWin::stopToolbarThread() {
  _BrwsrTlbrMgr* mgr = m_pTlbrMgr.load();
  if (gs_hThrd_BrwsrTlbrMgr && mgr) {
    mgr->m_lResult = 0;
    mgr->m_fRunning = 0;
    mgr->endModalBoxes();
    // Sent after m_fRunning is cleared and the boxes are ended, so a loop woken by this message
    // finds the flag already down.
    _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(mgr->m_hView), BROWSER_COMMAND_NOTIFY, 0, 0, 0, 0);
    g_pSemaToolbarMgr->wait();
    while (zelThread_GetStatus(gs_hThrd_BrwsrTlbrMgr) != 1) usleep(1000);
  }
  if (gs_hThrd_BrwsrTlbrMgr) {
    while (!zelThread_Release(gs_hThrd_BrwsrTlbrMgr)) usleep(1000);
    gs_hThrd_BrwsrTlbrMgr = 0;
  }
  // The semaphore can go only now: the thread posts to it at its very end, and the steps above
  // have waited for that.
  delete g_pSemaToolbarMgr;
  g_pSemaToolbarMgr = nullptr;
  hbwsr_toolbarmgr = 0;
  m_pTlbrMgr = nullptr;
  delete mgr;
}

long _BrowserWin::newXctID() {
  std::lock_guard<std::mutex> hold(m_mxXctID);
  // Ids run from 1 to 65535 and then start at 1 again, so 0 is never given out. The lock makes
  // reading and storing one step, or two threads could get the same id.
  const long id = m_lXctID.load() >= 65535 ? 1 : m_lXctID.load() + 1;
  m_lXctID = id;
  return id;
}

// Loads an address under an id the caller already holds. The caller keeps the url buffer, which is
// not freed here.
long _BrowserWin::go(long id, char* url) {
  if (!url) return 0;
  addToHistory(true);
  stop();
  if (!m_pMainView) return 0;
  m_pMainView->link(id, String(url));
  return 1;
}

// Unlike go, this does not stop the running load; the result is 0 when the main view shows no
// frameset.
long _BrowserWin::linkTarget(long id, String target, String url) {
  addToHistory(true);
  if (!m_pMainView) return 0;
  return htmlViewLinkTarget(m_pMainView, id, target, url);
}

zelHVIEW _BrowserWin::getTargetHandle(String name) {
  if (!m_pMainView || !htmlViewHasFrame(m_pMainView)) return 0;
  return htmlViewTargetHandle(m_pMainView, name);
}

void _BrowserWin::stop() {
  // Whatever comes next, the page the viewer left is not wanted back.
  m_strLeftURL.clear();
  if (_BrowserApp::m_pDocTable) _BrowserApp::m_pDocTable->resetCounter();
  if (m_pProgressBar) m_pProgressBar->clean();
  if (m_pMainView) htmlViewStopGO(m_pMainView);
}

long _BrowserWin::stopAtOnce() {
  if (_BrwsrTlbrMgr* mgr = m_pTlbrMgr.load()) mgr->tlbrStop();
  // The new id is taken before the view is stopped, so work still under way from the old page
  // carries a number that is no longer current.
  const long id = newXctID();
  stop();
  return id;
}

namespace {

_HISTORY* historyOf(_BrwsrTlbrMgr* mgr) { return mgr ? mgr->m_pHistory : nullptr; }

}  // namespace

void _BrowserWin::back(tagMessage* msg, long) {
  stop();
  m_fHistoryWalk = 1;
  // Direction 1 tells saveHistoryFocus that the page being left is the entry after the current
  // one; forward sets 2 for the entry before it.
  m_lHistoryDirection = 1;
  _FrameInfo::ms_lSeqFrameNodeID = 1;
  if (_HISTORY* history = historyOf(m_pTlbrMgr.load()))
    history->cmpFrmHistoryTreeToLink(static_cast<long>(msg->p4), m_pMainView);
}

void _BrowserWin::forward(tagMessage* msg, long) {
  stop();
  m_fHistoryWalk = 1;
  m_lHistoryDirection = 2;
  _FrameInfo::ms_lSeqFrameNodeID = 1;
  if (_HISTORY* history = historyOf(m_pTlbrMgr.load()))
    history->cmpFrmHistoryTreeToLink(static_cast<long>(msg->p4), m_pMainView);
}

void _BrowserWin::endHistoryWalk() {
  m_fHistoryWalk = 0;
  m_lHistoryDirection = 0;
}

void _BrowserWin::addToHistory(bool add) {
  // Recording and walking exclude each other, so switching recording on ends the walk; switching
  // it off leaves the walk's state alone.
  if (add) endHistoryWalk();
  if (_BrwsrTlbrMgr* mgr = m_pTlbrMgr.load()) mgr->m_fAddToHistory = add;
}

bool _BrowserWin::isAddToHistory() const {
  _BrwsrTlbrMgr* mgr = m_pTlbrMgr.load();
  return mgr && mgr->m_fAddToHistory.load();
}

int _BrowserWin::removeCurHstryNode() {
  if (!m_fRemoveCurHstryNode) return 0;
  // The request holds for one call: it is cleared even when there is no history to remove an entry
  // from.
  m_fRemoveCurHstryNode = 0;
  _HISTORY* history = historyOf(m_pTlbrMgr.load());
  return history ? history->removeCurHstryNode() : 0;
}

// Gathers the address and title of the page now shown and hands them to the manager with the new
// address. The two arrays allocated here are passed on and not freed in this method.
long _BrowserWin::connected(char* url, char* text) {
  _BrwsrTlbrMgr* mgr = m_pTlbrMgr.load();
  if (!url || !mgr) return 0;
  const String current = m_pMainView ? htmlViewURL(m_pMainView) : String("");
  char* currentCopy = new char[current.length() + 1];
  for (long i = 0; i < current.length(); ++i) currentCopy[i] = current.data()[i];
  currentCopy[current.length()] = '\0';
  // The buffer starts zeroed and takes at most 255 characters, so it always ends in a NUL: a title
  // of 300 characters is cut to its first 255.
  char* title = new char[256]();
  if (m_pMainView) {
    const String t = htmlViewTitle(m_pMainView);
    const long n = t.length() < 255 ? t.length() : 255;
    for (long i = 0; i < n; ++i) title[i] = t.data()[i];
  }
  return mgr->connected(url, text, currentCopy, title);
}

int _BrowserWin::updateFrameHistoryNodwByView(_HtmlView* view) {
  _HISTORY* history = historyOf(m_pTlbrMgr.load());
  return view && history ? history->updateFrmTreeByView(m_pMainView, view) : 0;
}

void* _BrowserWin::searchFrmHistoryNodeByView(_HtmlView* view) {
  _HISTORY* history = historyOf(m_pTlbrMgr.load());
  return view && history ? history->searchFrmHistoryNodeByView(m_pMainView, view) : nullptr;
}

int _BrowserWin::cmpFrmHistoryTreeToLink(long xct, _HtmlView* view) {
  _HISTORY* history = historyOf(m_pTlbrMgr.load());
  return view && history ? history->cmpFrmHistoryTreeToLink(xct, m_pMainView) : 0;
}

void _BrowserWin::saveHistoryFocus(_HtmlView* view, const TYPE_FocusInfor& record) {
  _BrwsrTlbrMgr* mgr = m_pTlbrMgr.load();
  _HISTORY* history = historyOf(mgr);
  if (!history || !view) return;
  // Recording: the entry being left is still current. Walking: the step has
  // moved already (back: the left page is the next entry) until its page is
  // set up; a reload, or a page left after that, keeps none.
  if (mgr->m_fAddToHistory.load()) {
    // The last argument is the entry's distance from the current one: 0 for the entry itself, 1
    // for the next and -1 for the one before.
    history->m_fxnSaveRefFocusRegByView(m_pMainView, view, &record, 0);
  } else if (m_fHistoryWalk && m_lHistoryDirection == 1) {
    history->m_fxnSaveRefFocusRegByView(m_pMainView, view, &record, 1);
  } else if (m_fHistoryWalk && m_lHistoryDirection == 2) {
    history->m_fxnSaveRefFocusRegByView(m_pMainView, view, &record, -1);
  }
}

TYPE_FocusInfor _BrowserWin::historyFocus(_HtmlView* view) {
  // Without a history or a view the caller gets this record as its constructor leaves it.
  TYPE_FocusInfor record;
  if (_HISTORY* history = historyOf(m_pTlbrMgr.load()); history && view)
    history->m_fxnGetRefFocusRegByView(m_pMainView, view, &record, 0);
  return record;
}

std::unique_ptr<_FrameInfo> _BrowserWin::recordedFrames(_HtmlView* view) {
  _HISTORY* history = historyOf(m_pTlbrMgr.load());
  return history && view ? history->copyFrmHistoryNodeByView(m_pMainView, view) : nullptr;
}

_HtmlView* _BrowserWin::getCurFocusView() {
  // A single frame in the list is not enough: the main view is the answer until there are at least
  // two frames and a current position.
  if (m_lsFrame.m_nCount > 1 && m_posCurFrame) {
    auto* frame = static_cast<_FrameInfo*>(m_lsFrame.getAt(m_posCurFrame));
    if (frame && frame->m_pView) return frame->m_pView;
  }
  return m_pMainView;
}

int _BrowserWin::hasFrame() { return m_pMainView ? htmlViewHasFrame(m_pMainView) : 0; }

void _BrowserWin::addFrame(_FrameInfo* frame) {
  // A new frameset: its focus is placed anew.
  if (m_lsFrame.m_nCount == 0) m_fFrameFocusPlaced = false;
  m_lsFrame.addTail(frame);
}

long _BrowserWin::removeFrame(zelHVIEW handle) {
  for (void* pos = m_lsFrame.m_pFirst; pos;) {
    auto* at = static_cast<_ListNode*>(pos);
    // getNext moves pos on to the following node, so `at` can be removed while pos stays usable.
    auto* frame = static_cast<_FrameInfo*>(m_lsFrame.getNext(pos));
    if (!frame || frame->handle() != handle) continue;
    // The current position must leave the node before it is removed. After the last node it
    // becomes null, and setFocus then starts again at the first frame.
    if (m_posCurFrame == at) m_posCurFrame = static_cast<_ListNode*>(pos);
    m_lsFrame.removeAt(at);
    setFocus();
    return 1;
  }
  return 0;
}

void _BrowserWin::setPosition(zelHVIEW handle) {
  for (void* pos = m_lsFrame.m_pFirst; pos;) {
    auto* at = static_cast<_ListNode*>(pos);
    auto* frame = static_cast<_FrameInfo*>(m_lsFrame.getNext(pos));
    if (frame && frame->handle() == handle) {
      m_posCurFrame = at;
      return;
    }
  }
  // An unknown handle puts the position on the first frame, or on null when the list is empty.
  m_posCurFrame = m_lsFrame.m_pFirst;
}

namespace {

bool holdsFrameset(_ObList& list, _ListNode* pos) {
  auto* frame = static_cast<_FrameInfo*>(list.getAt(pos));
  return frame && frame->m_pView && htmlViewHasFrame(frame->m_pView);
}

// A frame the focus stops on: it shows a page with a stop in view (a link,
// a control), not a frameset nor a banner without any.
bool takesFocus(_ObList& list, _ListNode* pos) {
  auto* frame = static_cast<_FrameInfo*>(list.getAt(pos));
  return frame && frame->m_pView && !htmlViewHasFrame(frame->m_pView) && htmlViewShowsFocusStop(frame->m_pView);
}

_ListNode* firstTakingFocus(_ObList& list) {
  for (_ListNode* pos = list.m_pFirst; pos; pos = pos->m_pNext)
    if (takesFocus(list, pos)) return pos;
  return nullptr;
}

}  // namespace

// Chooses the current frame and gives it the input focus, or the main view when there are no
// frames. While a box is up the position is still brought up to date, but the focus itself is left
// alone.
void _BrowserWin::setFocus() {
  if (!m_fVisible.load()) return;
  if (m_lsFrame.m_nCount > 0) {
    if (!m_posCurFrame) m_posCurFrame = m_lsFrame.m_pFirst;
    if (m_posCurFrame && holdsFrameset(m_lsFrame, m_posCurFrame) && m_posCurFrame->m_pNext)
      m_posCurFrame = m_posCurFrame->m_pNext;
    // A frameset opens on its first frame that shows a stop, so that OK
    // follows a link at once when a banner without any comes first.
    if (!m_fFrameFocusPlaced) {
      // When no frame shows a stop yet the flag stays false, so the next call searches again.
      if (_ListNode* first = firstTakingFocus(m_lsFrame)) {
        m_posCurFrame = first;
        m_fFrameFocusPlaced = true;
      }
    }
    if (_BrowserApp::m_fHtmlViewBackground.load() || !m_posCurFrame) return;
    auto* frame = static_cast<_FrameInfo*>(m_lsFrame.getAt(m_posCurFrame));
    if (frame && frame->handle()) zelView_SetFocus(frame->handle());
    return;
  }
  if (_BrowserApp::m_fHtmlViewBackground.load() || !m_pMainView) return;
  printf("call zelView_SetFocus 0x%lx\n", static_cast<unsigned long>(m_pMainView->m_hView));
  zelView_SetFocus(m_pMainView->m_hView);
}

namespace {

// Steps around the frame list (wrapping) past framesets, and with
// `stopsOnly` past frames that show no stop; the frame reached, or null
// when the walk came back to where it started.
_ListNode* stepFrame(_ObList& list, _ListNode* from, bool forward, bool stopsOnly) {
  _ListNode* pos = from;
  do {
    pos = forward ? pos->m_pNext : pos->m_pPrev;
    // Past an end the walk goes on at the other: from the last of three frames, forward leads to
    // the first. `from` must be a node of this list, or the loop would not see that it is back.
    if (!pos) pos = forward ? list.m_pFirst : list.m_pLast;
  } while (pos != from && (stopsOnly ? !takesFocus(list, pos) : holdsFrameset(list, pos)));
  return pos == from ? nullptr : pos;
}

}  // namespace

// Moves the input focus to the next or previous frame of the window.
int _BrowserWin::stepFrameFocus(bool forward, bool stopsOnly) {
  if (m_lsFrame.m_nCount < 2) return 1;
  if (!m_posCurFrame) m_posCurFrame = m_lsFrame.m_pFirst;
  _ListNode* to = stepFrame(m_lsFrame, m_posCurFrame, forward, stopsOnly);
  if (!to) return 1;
  m_posCurFrame = to;
  // A step by the user counts as placing the focus, so setFocus does not pull it back to the first
  // frame with a stop.
  m_fFrameFocusPlaced = true;
  auto* frame = static_cast<_FrameInfo*>(m_lsFrame.getAt(to));
  if (frame && frame->handle()) {
    zelView_SetFocus(frame->handle());
    zelView_Redraw(frame->handle());
  }
  return 1;
}

int _BrowserWin::setNextFocus() { return stepFrameFocus(true, false); }

int _BrowserWin::setPrevFocus() { return stepFrameFocus(false, false); }

int _BrowserWin::setNextStopFocus() { return stepFrameFocus(true, true); }

int _BrowserWin::setPrevStopFocus() { return stepFrameFocus(false, true); }

// Repeats the constructor's layout of the bottom row for a new size, and has to be changed
// together with it.
void _BrowserWin::placeBars(long w, long h) {
  const long bh = _BrowserConfig::m_nBrowserProgressBarHeight;
  if (m_pStatusLine && hasBit(kUIStatusLine))
    m_pStatusLine->newPosition(0, h - bh, hasBit(kUIProgressBar) ? w - w / 3 - 3 : w - 1, h - 1);
  if (m_pProgressBar && hasBit(kUIProgressBar))
    m_pProgressBar->newPosition(m_pStatusLine ? w - w / 3 : 0, h - bh, w - 1, h - 1);
}

int _BrowserWin::m_fxnBr_NewPosSize(long x1, long y1, long x2, long y2) {
  const long w = x2 - x1 + 1;
  const long h = y2 - y1 + 1;
  newPosition(x1, y1, x2, y2);
  if (m_pMainView) m_pMainView->m_fxnRePosSize(0, 0, w - 1, h - 1 - _BrowserConfig::m_nBrowserProgressBarHeight);
  placeBars(w, h);
  return 1;
}

bool _BrowserWin::areaDiffers(long x1, long y1, long x2, long y2) const {
  // The far edges are inclusive, hence the -1: left 100 and width 200 put the right edge at 299.
  return x1 != m_lLeft || y1 != m_lTop || x2 != m_lLeft + m_lWidth - 1 || y2 != m_lTop + m_lHeight - 1;
}

// Shows or hides the page and the bars, not the panel around them, and notes the state for
// showPanel and setShown.
void _BrowserWin::showContent(bool shown) {
  const zelHVIEW panes[] = {m_pMainView ? m_pMainView->m_hView : 0, m_pStatusLine ? m_pStatusLine->m_hView : 0,
                            m_pProgressBar ? m_pProgressBar->m_hView : 0};
  for (const zelHVIEW pane : panes)
    if (pane) zelView_SetVisible(pane, shown ? 1 : 0);
  m_fContentHidden = !shown;
}

void _BrowserWin::showPanel(bool shown) {
  // What a full-screen video hid comes back with the panel, once the video
  // no longer covers the screen: a panel shown again over a playing clip
  // (an application that could not be started) keeps its page hidden.
  const bool covered = shown && lOverlayStatus.load() == _OVERLAY_FULL && m_fContentHidden;
  // In the covered case the panel is made visible below, but m_fVisible stays 0 so that the page
  // does not draw over the clip.
  if (!shown || covered)
    m_fVisible = 0;
  else
    setShown(true);
  if (m_hView) zelView_SetVisible(m_hView, shown ? 1 : 0);
  // The panel drew itself again: the screen is made see-through once more,
  // as the clip left it.
  if (covered) zelWinSys_ClearScreen(0xFF000000u);
}

void _BrowserWin::setShown(bool shown) {
  // Recorded first: the page draws only for a shown browser.
  m_fVisible = shown ? 1 : 0;
  // True when the content is already in the wanted state, for example shown is true and
  // m_fContentHidden false; then neither the panes nor the focus are touched.
  if (shown == !m_fContentHidden) return;
  showContent(shown);
  // Hiding took the focus from the page.
  if (shown) setFocus();
}

void _BrowserWin::setStatusText(const char* text) {
  if (!m_pStatusLine) return;
  if (std::this_thread::get_id() == m_owner) {
    {
      // A text still waiting from another thread is older than this one.
      std::lock_guard<std::mutex> hold(m_mxStatus);
      // Only the waiting text is cancelled. Its message may still be on the way, so
      // m_fStatusPosted stays set and showWaitingStatus will find nothing to show.
      m_fStatusWaiting = false;
    }
    zelWidget_SetText(m_pStatusLine->m_hView, text ? text : "");
    return;
  }
  bool post = false;
  {
    std::lock_guard<std::mutex> hold(m_mxStatus);
    m_strWaitingStatus = text ? text : "";
    m_fStatusWaiting = true;
    // At most one message is under way: three texts set in quick succession send one message, and
    // the last text is the one shown.
    post = !m_fStatusPosted;
    m_fStatusPosted = true;
  }
  if (post) _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(m_hView), BROWSER_STATUS_NOTIFY, 0, 0, 0, 0);
}

void _BrowserWin::showWaitingStatus() {
  std::string text;
  {
    std::lock_guard<std::mutex> hold(m_mxStatus);
    // Cleared even when no text waits, or later texts would never send a message again.
    m_fStatusPosted = false;
    if (!m_fStatusWaiting) return;
    m_fStatusWaiting = false;
    // The text is taken out under the lock, and the widget is set after it is released, so other
    // threads do not wait for the drawing.
    text.swap(m_strWaitingStatus);
  }
  if (m_pStatusLine) zelWidget_SetText(m_pStatusLine->m_hView, text.c_str());
}

zelHVIEW _BrowserWin::toolbarWindow() const {
  _BrwsrTlbrMgr* mgr = m_pTlbrMgr.load();
  return mgr ? mgr->m_hView : 0;
}

void _BrowserWin::postToolbar(long subCommand) {
  // The -1 in p1 marks a sub-command, as onCommand reads it for this window's own messages.
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(toolbarWindow()), BROWSER_COMMAND_NOTIFY, -1, subCommand,
                                 0, 0);
}
