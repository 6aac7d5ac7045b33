/*
 * Runs the toolbar thread: open takes messages from the manager's port and delivers them to the
 * object bound to their view, and msgProc turns commands into requests to the panel. A new load
 * follows one order: set whether it enters the history, stop the running jobs, draw a new
 * transaction number, post the address. connected is the other end of that path; it records the
 * loaded page unless the load was a step through the history. The current address and the title
 * are shared between threads under m_textLock.
 */
#include "browser/toolbar/ToolbarManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser/entry/BrowserApp.h"
#include "browser/load/DocumentTable.h"
#include "browser/toolbar/ProgressBar.h"
#include "browser/toolbar/ToolBar.h"
#include "browser/toolbar/URLDlg.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/BrowserWin.h"
#include "browser/window/Dlg.h"
#include "browser/window/HistoryServices.h"
#include "browser/window/XPanel.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/BrowserServices.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/net/HTTPPackage.h"
#include "webbase/net/Loader.h"

namespace {

constexpr int kMsgIgnored = 1007;
constexpr long kFunctionKey = 6;
constexpr long kPenFromRemote = 2;
constexpr long kURLLength = 256;
// Sub-commands the manager passes on to the panel unchanged.
constexpr long kPassOnFirst = 8, kPassOnLast = 11;
constexpr long kStopOnly = 100;

}  // namespace

_BrwsrTlbrMgr::_BrwsrTlbrMgr(_BrowserWin* window) : m_pWindow(window), m_pHistory(new _HISTORY) {
  m_hParent = window ? window->m_hView : 0;
}

_BrwsrTlbrMgr::~_BrwsrTlbrMgr() {
  // The toolbar's window is a child of the manager's view, so it goes before destroyView.
  delete m_pToolBar;
  delete m_pHistory;
  delete m_pURLDlg;
  delete[] m_szCurURL;
  delete[] m_szTitle;
  destroyView();
}

int _BrwsrTlbrMgr::create(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT) {
  if (!m_hParent) m_hParent = parent;
  // The port passed in is ignored. The manager and its toolbar both use m_hPort, so the one loop
  // in open serves them both.
  const int made = _xView::create(parent, left, top, right, bottom, m_hPort);
  bindBrowserObject(this);
  if (!made) return 0;
  zelView_SetVisible(m_hView, 0);
  // Leaves no second toolbar behind when create is called again.
  delete m_pToolBar;
  m_pToolBar = new _BToolBar(m_hView, 0, 0, right - left, bottom - top, m_hPort, -1);
  m_fAddToHistory = true;
  m_fVisible = 0;
  m_fRunning = 1;
  return 1;
}

long _BrwsrTlbrMgr::open() {
  // The running flag is set when the manager is made, not here: the
  // browser's end may clear it before this thread reaches its loop.
  tagMessage msg{};
  while (m_fRunning.load()) {
    zelMsgPort_Get(m_hPort, &msg);
    if (msg.id == kMsgIgnored) continue;
    _xView* object = browserObjectOf(msg.view);
    if (!object) {
      // Nobody will take what the message carries.
      releaseMessageLoad(msg);
      continue;
    }
    if ((msg.id == zelMSG_PENDOWN && msg.p3 == kPenFromRemote) || (msg.id == zelMSG_KEY && msg.p1 == kFunctionKey)) {
      // These messages belong to the panel: a copy with the view changed to the parent is sent on,
      // and the toolbar's own objects never see it. The pen going up with the same mark is dropped
      // further down, as its pen down was not handled here.
      tagMessage copy = msg;
      copy.view = m_hParent;
      zelMsgPort_Send(&copy);
      continue;
    }
    if (msg.id == zelMSG_PENUP && msg.p3 == kPenFromRemote) continue;
    // An object found for the view gets the message only if it still holds that very view.
    if (object->m_hView == msg.view) deliverToObject(object, &msg);
  }
  setVisible(false);
  return m_lResult;
}

void _BrwsrTlbrMgr::toPanel(long p1, long sub, intptr_t p3, long p4) const {
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(m_hParent), BROWSER_COMMAND_NOTIFY, p1, sub, p3, p4);
}

long _BrwsrTlbrMgr::newXctID() const { return m_pWindow ? m_pWindow->newXctID() : 0; }

int _BrwsrTlbrMgr::msgProc(tagMessage* msg) {
  if (msg->id == BROWSER_PROGRESS_NOTIFY) {
    // Taken and ignored, but what it carries is the receiver's.
    releaseMessageLoad(*msg);
    return 1;
  }
  if (msg->id == BROWSER_FILESELECT_NOTIFY) {
    fileSelect(msg);
    return 1;
  }
  // Only commands with first value -1 are taken, which is the value the toolbar is created with
  // and stopLink sends.
  if (msg->id != BROWSER_COMMAND_NOTIFY || msg->p1 != -1) return 0;
  const long first = static_cast<long>(msg->p1);
  const long sub = static_cast<long>(msg->p2);
  switch (sub) {
    case kCmdStop:
      tlbrStop();
      // Called for its effect alone; the stop message itself carries 0.
      newXctID();
      toPanel(first, kCmdStop, 0, 0);
      return 1;
    case kCmdInputURL:
      tlbrUrldlg(msg);
      return 1;
    case kCmdBack:
      tlbrBack(msg, 1);
      return 1;
    case kCmdHomepage: {
      // The text travels with the message and is not freed here. An address longer than 255
      // characters is cut.
      char* url = new (std::nothrow) char[kURLLength]();
      if (!url) return 1;
      snprintf(url, kURLLength, "%s", _BrowserConfig::m_szHomeURLStr);
      m_fAddToHistory = true;
      tlbrStop();
      // The number is drawn after the stop, so it belongs to the new load and not to the one just
      // ended.
      toPanel(-1, kCmdInputURL, reinterpret_cast<intptr_t>(url), newXctID());
      return 1;
    }
    case kCmdForward:
      tlbrForward(msg, 1);
      return 1;
    case kCmdHide:
      if (m_hParent) zelView_SetVisible(m_hParent, 0);
      toPanel(first, kCmdHide, 0, 0);
      return 1;
    case kStopOnly:
      tlbrStop();
      return 1;
    default:
      // Sub-commands 8 to 11 need nothing from the manager; 9, for instance, reaches the panel as
      // 9 with no text or number.
      if (sub >= kPassOnFirst && sub <= kPassOnLast) {
        toPanel(first, sub, 0, 0);
        return 1;
      }
      return 0;
  }
}

void _BrwsrTlbrMgr::tlbrStop() {
  // Only the browser's own jobs: the signage player's fetches go on.
  if (_BrowserApp::m_pDocTable) _BrowserApp::m_pDocTable->stopClients(_BrowserApp::m_pLoader);
  _BrowserApp::setStatus("");
  if (m_pWindow && m_pWindow->m_pProgressBar) m_pWindow->m_pProgressBar->clean();
}

void _BrwsrTlbrMgr::loadStep(tagMessage* msg, long sub, HistoryText url) {
  // At the end of the history there is no address, and returning here leaves a running load
  // untouched.
  if (!url) return;
  // Tells connected not to record this page, as it is in the history already.
  m_fAddToHistory = false;
  tlbrStop();
  // The posted text is the manager's copy, kept until the next step; the
  // window reads the history itself.
  m_szStepURL = std::move(url);
  toPanel(static_cast<long>(msg->p1), sub, reinterpret_cast<intptr_t>(m_szStepURL.get()), newXctID());
}

void _BrwsrTlbrMgr::tlbrBack(tagMessage* msg, long count) {
  if (!m_pHistory) return;
  // A current entry marked for removal counts as the first step back, since removing it uncovers
  // the one before. With count 1 nothing is left to step and the new top is loaded; with count 3
  // two real steps follow.
  if (m_pWindow && m_pWindow->isRemoveCurHstryNode()) {
    --count;
    m_pWindow->removeCurHstryNode();
    if (count == 0) {
      const String top = m_pHistory->getParentURL();
      loadStep(msg, kCmdBack, top.length() ? HistoryText(String2Char(top)) : nullptr);
      return;
    }
  }
  if (count < 1) return;
  HistoryText url;
  // Only the last address is loaded; those passed on the way just move the history's position.
  for (long i = 0; i < count; ++i) url = m_pHistory->back();
  loadStep(msg, kCmdBack, std::move(url));
}

void _BrwsrTlbrMgr::tlbrForward(tagMessage* msg, long count) {
  if (!m_pHistory) return;
  // Unlike in tlbrBack, the removal doesn't use up a step here.
  if (m_pWindow && m_pWindow->isRemoveCurHstryNode()) m_pWindow->removeCurHstryNode();
  if (count < 1) return;
  HistoryText url;
  for (long i = 0; i < count; ++i) url = m_pHistory->forward();
  loadStep(msg, kCmdForward, std::move(url));
}

// Runs the dialog as a nested loop on the dialog's own port. Until it returns, open takes no
// messages from the manager's port. result must come in zeroed, because it is written only when
// the dialog ends with 1.
void _BrwsrTlbrMgr::runURLDialog(_URLDlg* dlg, char* result) {
  setVisible(false);
  _BrowserApp::m_fHtmlViewBackground = true;
  dlg->setFocus();
  zelView_SetVisible(dlg->m_hView, 1);
  zelView_SetModal(dlg->m_hView, 1);
  dlg->m_fRunning = 1;
  // Set only around the loop, so that endModalBoxes has a view to send its Esc to just while the
  // dialog waits.
  m_hOpenDialog = dlg->m_hView;
  tagMessage msg{};
  // The browser's end closes the dialog (endModalBoxes).
  while (dlg->m_fRunning.load() && m_fRunning.load()) {
    zelMsgPort_Get(dlg->m_hPort, &msg);
    if (msg.id == kMsgIgnored) continue;
    _xView* object = browserObjectOf(msg.view);
    if (object && object->m_hView == msg.view) deliverToObject(object, &msg);
  }
  m_hOpenDialog = 0;
  zelView_SetVisible(dlg->m_hView, 0);
  if (dlg->m_fRunning.load()) dlg->m_lResult = 0;  // ended by the browser's end
  if (dlg->m_lResult == 1 && dlg->m_text.m_hView) zelWidget_GetText(dlg->m_text.m_hView, result, kURLLength);
  zelView_SetModal(dlg->m_hView, 0);
  printf("_BrwsrTlbrMgr::tlbrUrldlg call zelView_SetFocus 0x%x\n", static_cast<unsigned>(m_hParent));
  if (m_hParent) zelView_SetFocus(m_hParent);
  _BrowserApp::m_fHtmlViewBackground = false;
}

// Makes the dialog at the first call and reuses it afterwards with a fresh address. When the
// history has no address, the last known one stays.
_URLDlg* _BrwsrTlbrMgr::preparedURLDialog() {
  std::lock_guard<std::mutex> hold(m_textLock);
  // Read under the lock: a page recorded meanwhile then puts its own
  // address after this one, never the other way round.
  const String top = m_pHistory ? m_pHistory->getParentURL() : String();
  if (top.length()) {
    delete[] m_szCurURL;
    m_szCurURL = String2Char(top);
  }
  if (!m_pURLDlg) {
    m_pURLDlg = new _URLDlg(reinterpret_cast<void*>(m_hParent), m_szCurURL);
  } else if (m_szCurURL && m_pURLDlg->m_text.m_hView) {
    zelWidget_SetText(m_pURLDlg->m_text.m_hView, m_szCurURL);
  }
  return m_pURLDlg;
}

void _BrwsrTlbrMgr::tlbrUrldlg(tagMessage* msg) {
  if (!m_fRunning.load()) return;
  _URLDlg* dlg = preparedURLDialog();
  char* result = new (std::nothrow) char[kURLLength]();
  if (!result) return;
  runURLDialog(dlg, result);
  // A cancelled dialog and an empty input look the same here, and neither stops the page being
  // loaded.
  if (!result[0]) {
    delete[] result;
    return;
  }
  m_fAddToHistory = true;
  tlbrStop();
  // The buffer passes to the receiver of the message, so there is no delete on this path.
  toPanel(static_cast<long>(msg->p1), kCmdInputURL, reinterpret_cast<intptr_t>(result), newXctID());
}

// Takes over all four texts, which must come from new[], and frees or keeps them on each path.
// Returns 0 without an address, 1 for a load that isn't recorded, and otherwise 1 only if there
// was a title.
long _BrwsrTlbrMgr::connected(char* url, char* buffer, char* topURL, char* title) {
  if (!url) {
    delete[] buffer;
    delete[] topURL;
    delete[] title;
    return 0;
  }
  if (!m_fAddToHistory.load()) {
    delete[] url;
    delete[] buffer;
    delete[] topURL;
    delete[] title;
    return 1;
  }
  // Recorded before topURL is handed over: once it is the current address,
  // the toolbar thread may replace and free it.
  if (m_pHistory) m_pHistory->addHistoryNode(url, topURL);
  const bool titled = title != nullptr;
  if (topURL || title) {
    // The same lock as in preparedURLDialog, so the current address can't be replaced while the
    // dialog is being made from it or its text is set.
    std::lock_guard<std::mutex> hold(m_textLock);
    if (topURL) {
      delete[] m_szCurURL;
      m_szCurURL = topURL;
      if (m_pURLDlg && m_pURLDlg->m_text.m_hView) zelWidget_SetText(m_pURLDlg->m_text.m_hView, m_szCurURL);
    }
    if (title) {
      // The title is kept until the next one arrives or the manager is destroyed; topURL is kept
      // in the same way.
      delete[] m_szTitle;
      m_szTitle = title;
    }
  }
  delete[] url;
  delete[] buffer;
  return titled ? 1 : 0;
}

void _BrwsrTlbrMgr::setVisible(bool visible) {
  m_fVisible = visible ? 1 : 0;
  // The toolbar's window was hidden separately when it was made, so it is shown and hidden along
  // with the manager's.
  if (m_hView) zelView_SetVisible(m_hView, visible ? 1 : 0);
  if (m_pToolBar && m_pToolBar->m_hView) zelView_SetVisible(m_pToolBar->m_hView, visible ? 1 : 0);
}

long _BrwsrTlbrMgr::getCycleState() const { return m_pToolBar ? m_pToolBar->m_btnFont.m_nState : 0; }

void _BrwsrTlbrMgr::setCycleState(long state) {
  if (!m_pToolBar) return;
  m_pToolBar->m_btnFont.m_nState = static_cast<int32_t>(state);
  m_pToolBar->m_btnFont.draw();
}

// Wakes a thread that waits in a modal loop and would not notice m_fRunning being cleared. The Esc
// arrives through the port on which the dialog waits; a box that isn't open is passed over.
void _BrwsrTlbrMgr::endModalBoxes() {
  const zelHVIEW dialog = m_hOpenDialog.load();
  if (dialog) {
    const tagMessage esc{dialog, zelMSG_KEY, 27, 0, 0, 0, 0};
    zelMsgPort_Send(&esc);
  }
  endFileChooser();
}

void _BrwsrTlbrMgr::fileSelect(tagMessage* msg) {
  if (!m_fRunning.load()) return;
  // Blocks until the user has chosen, so m_fRunning is tested again afterwards. The name comes
  // from calloc, hence free and not delete[].
  char* name = FileSelectManager();
  if (!name) return;
  if (!m_fRunning.load()) {
    // The browser is ending: the view will take no answer.
    free(name);
    return;
  }
  // p1 of the request is the view that asked and p2 goes back to it unchanged. The name goes with
  // the message, and an empty one is sent too, so the view also hears of a cancel.
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(msg->p1), BROWSER_FILESELECTED_NOTIFY,
                                 reinterpret_cast<intptr_t>(name), static_cast<long>(msg->p2), 0, 0);
}
