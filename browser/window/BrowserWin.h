// The browser's top-level window: one panel over the browser area with the
// status line, the progress bar and the main page view, and the toolbar
// manager on a thread of its own. It owns the page-load transaction id, the
// list of frame views and the window's visibility, carries out the browser
// commands and the messages through which other applications invoke the
// browser, and gives control back to the invoking application.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "browser/window/Dlg.h"
#include "document/frames/FrameInfo.h"
#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

class _BrwsrTlbrMgr;
struct _FrameInfo;
class _HtmlView;
class _ProgressBar;
class ToolbarSemaphore;

class _BrowserWin : public _Frame {
 public:
  _BrowserWin(long x1, long y1, long x2, long y2);
  ~_BrowserWin() override;

  int msgProc(tagMessage* msg) override;
  void setFocus() override;

  long newXctID();
  long getXctID() const { return m_lXctID.load(); }
  long go(long id, char* url);
  long linkTarget(long id, String target, String url);
  zelHVIEW getTargetHandle(String name);
  void stop();
  // Stops the page loads in progress at once, on the browser's thread, as
  // the toolbar manager's stop does; the new transaction's id.
  long stopAtOnce();
  void back(tagMessage* msg, long unused = 0);
  void forward(tagMessage* msg, long unused = 0);
  void addToHistory(bool add);
  bool isAddToHistory() const;
  bool isRemoveCurHstryNode() const { return m_fRemoveCurHstryNode != 0; }
  int removeCurHstryNode();
  long connected(char* url, char* text);
  int updateFrameHistoryNodwByView(_HtmlView* view);
  void* searchFrmHistoryNodeByView(_HtmlView* view);
  int cmpFrmHistoryTreeToLink(long xct, _HtmlView* view);
  void setFocusView(zelHVIEW handle) { m_hFocusView = handle; }
  _HtmlView* getCurFocusView();
  int hasFrame();
  bool isHistoryWalk() const { return m_fHistoryWalk != 0; }
  // The page a back or forward step loaded is set up: a page left from now
  // on is that page, no longer the one beside it in the history.
  void historyStepShown() { m_lHistoryDirection = 0; }
  // The focus of a view's page for the history: saved when the page goes
  // (where by the step under way), fetched for the page being set up.
  void saveHistoryFocus(_HtmlView* view, const TYPE_FocusInfor& record);
  TYPE_FocusInfor historyFocus(_HtmlView* view);
  // A copy of the frames recorded for the view in the current entry.
  std::unique_ptr<_FrameInfo> recordedFrames(_HtmlView* view);
  void addFrame(_FrameInfo* frame);
  long removeFrame(zelHVIEW handle);
  void setPosition(zelHVIEW handle);
  int setNextFocus();
  int setPrevFocus();
  // TAB's steps: to the next or previous frame that shows a stop (a link, a
  // control), past a banner without any; the arrows reach every frame, so
  // that a frame of text can be paged.
  int setNextStopFocus();
  int setPrevStopFocus();
  bool isLoadImage() const { return true; }
  int m_fxnBr_NewPosSize(long x1, long y1, long x2, long y2);
  // Runs a function-key command.
  void m_fxnParseFunType(String cmd);
  int m_fxnBr_LinkURL(const char* url);
  int m_fxnBr_Reload();
  int m_fxnBr_Stop();
  int m_fxnBr_InputURL();
  int m_fxnBr_Backward();
  int m_fxnBr_Forward();
  int m_fxnBr_LoadHomepage();
  int m_fxnBr_AppClose();

  // Shows or hides the panel and records it.
  void showPanel(bool shown);
  // Records whether the browser shows while its panel stays in place (a
  // full-screen video covers it and takes the keys meanwhile). The page, the
  // status line and the progress bar hide and come back with the record:
  // each draws itself when a load or a script changes it, and would draw
  // over the video. Coming back, they are drawn again and the page takes
  // the focus.
  void setShown(bool shown);
  // The status line's text. Set on the window's own thread, it shows at
  // once; set on another (a loader's, for each step of each load), it waits
  // for the window's thread, which shows the latest one. Drawing the label
  // needs the font, which the window's thread takes for every word while it
  // lays out and paints a page: a loader waiting for it held the window
  // system, and every other load with it.
  void setStatusText(const char* text);
  // Shows the text waiting from another thread (BROWSER_STATUS_NOTIFY).
  void showWaitingStatus();

  _xLabel* m_pStatusLine = nullptr;
  _ProgressBar* m_pProgressBar = nullptr;
  // Set by the toolbar manager's thread before it reports its start.
  std::atomic<_BrwsrTlbrMgr*> m_pTlbrMgr{nullptr};
  zelHVIEW m_hFocusView = 0;
  _HtmlView* m_pMainView = nullptr;
  _ListNode* m_posCurFrame = nullptr;
  std::atomic<long> m_lXctID{0};
  std::mutex m_mxXctID;
  std::atomic<long> m_fVisible{0};
  _ObList m_lsFrame;
  uint8_t m_fHistoryWalk = 0;
  long m_lHistoryDirection = 0;
  uint8_t m_fRemoveCurHstryNode = 0;

 private:
  int stepFrameFocus(bool forward, bool stopsOnly);
  int onKey(tagMessage* msg);
  int onCommand(tagMessage* msg);
  int onLink(tagMessage* msg);
  // A page key (it comes as a media key) for the view that holds the
  // focus: the page, a frame or an inline frame.
  void pageFocusedView(tagMessage* msg);
  // A page opened anew (not by back, forward or reload) takes its own focus,
  // not one the history saved.
  void endHistoryWalk();
  void onExit();
  void startToolbarThread();
  void stopToolbarThread();
  // The toolbar manager's window, 0 while there is none.
  zelHVIEW toolbarWindow() const;
  void postToolbar(long subCommand);
  bool areaDiffers(long x1, long y1, long x2, long y2) const;
  void placeBars(long w, long h);
  // The page, status line and progress bar panes shown or hidden.
  void showContent(bool shown);
  void runPluginCommand(const String& cmd, long from);
  // A reload's start: no new history entry, the loads in progress end; the
  // new transaction's id.
  long startReload();
  // The viewer left for the invoking application's screen: the page goes
  // with everything it holds (its scripts, frames and pictures), and the
  // browser keeps only its address.
  void dropLeftPage();
  // Shown again with no new page: the page left comes back, loaded anew.
  void restoreLeftPage();

  const std::thread::id m_owner = std::this_thread::get_id();
  std::mutex m_mxStatus;
  std::string m_strWaitingStatus;
  bool m_fStatusWaiting = false;
  bool m_fStatusPosted = false;
  // Set while setShown keeps the panel's content hidden.
  bool m_fContentHidden = false;
  // Set once a frameset's focus went to a frame that shows a stop, or a key
  // moved it: until then each setFocus looks for the first such frame
  // (frames load one after another).
  bool m_fFrameFocusPlaced = false;
  // The address of the page dropped when the viewer left; empty once a
  // page is asked for.
  std::string m_strLeftURL;
};

// The panel's window; the toolbar manager's window (0 while there is none).
extern std::atomic<zelHVIEW> hbwsr_bwserPanel;
extern std::atomic<zelHVIEW> hbwsr_toolbarmgr;
// The toolbar manager's thread.
extern zelHTHREAD gs_hThrd_BrwsrTlbrMgr;
// The media player's state: 1 none, 6 video over the whole screen, 7 video
// in a plug-in window.
extern std::atomic<long> lOverlayStatus;
// The toolbar manager's thread: makes the manager in the window's panel and
// runs its loop.
int xctr_BrwsrTlbrMgr(void* window);
