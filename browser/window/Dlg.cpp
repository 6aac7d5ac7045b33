/*
 * Runs the browser thread's message loop and decides which object each message reaches.
 * browserOpen takes messages from the port one at a time and gives them to m_fxnBrDispatchMsg,
 * which routes by message kind and window and delivers through deliverToObject. Messages set aside
 * by a modal box wait in one shared queue, which the loop empties before it goes back to the port.
 * When a message's window has no object, or the queue is dropped at shut-down, releaseMessageLoad
 * frees what the message carries.
 */
#include "browser/window/Dlg.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <new>

#include "browser/entry/BrowserApp.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/BrowserWin.h"
#include "browser/window/ModalBoxes.h"
#include "browser/window/PageViewServices.h"
#include "browser/window/PluginServices.h"
#include "layout/tree/BrowserServices.h"
#include "signage/messages/AppMessage.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/net/FileJob.h"
#include "webbase/net/HTTPPackage.h"

namespace {

// Messages a modal box took from the browser's port but did not handle; the
// browser thread alone touches them.
std::deque<tagMessage>& keptMessages() {
  static std::deque<tagMessage> kept;
  return kept;
}

// A message the browser has no use for.
constexpr int kMsgIgnored = 1007;
// Both key classes have the value 6; the message id (zelMSG_KEY or zelMSG_KEYCTRL) tells them
// apart, so each test needs the id as well.
constexpr int kFunctionKey = 6;
constexpr int kMediaKey = 6;
constexpr int kBackspace = 8;

bool isFunctionKey(long scan) { return (scan >= 59 && scan <= 68) || scan == 87 || scan == 88; }

// The road selects the type the address is cast to, so it must be the road the package came by;
// for any other road nothing is released.
void releasePackage(intptr_t package, long road) {
  if (!package) return;
  if (road == kLoadRoadHTTP) reinterpret_cast<_HTTPPackage*>(package)->deRef();
  if (road == kLoadRoadFile) reinterpret_cast<_FilePackage*>(package)->deRef();
}

template <typename T>
void freeText(T word) {
  free(reinterpret_cast<void*>(word));
}

template <typename T>
void deleteArray(T word) {
  // These loads must come from new char[], those given to freeText from malloc's family; mixing
  // the two is undefined behaviour.
  delete[] reinterpret_cast<char*>(word);
}

_xView* browserWindowObject() { return _BrowserApp::m_pBrowserWin; }

}  // namespace

void releaseMessageLoad(const tagMessage& msg) {
  switch (msg.id) {
    case BROWSER_HTMLDOC_NOTIFY:
    case BROWSER_XMLDOC_NOTIFY:
    case BROWSER_IMAGEDOC_NOTIFY:
    case BROWSER_TEXTDOC_NOTIFY:
    case BROWSER_ASXDOC_NOTIFY:
      releasePackage(msg.p1, static_cast<long>(msg.p2));
      break;
    case BROWSR_LOADIMG_NOTIFY:
      if (msg.p1) htmlViewReleaseImageRequest(reinterpret_cast<void*>(msg.p1));
      break;
    case BROWSER_PROGRESS_NOTIFY:
    case BROWSER_FILESELECTED_NOTIFY:
    case BROWSER_LOCATION_NOTIFY:
    case BROWSER_MEDIAPLAY_NOTIFY:
      freeText(msg.p1);
      break;
    case BROWSER_COMMAND_NOTIFY:
      // Only these two commands with p1 of -1 carry an array in p3; for others p3 is left alone,
      // as it need not be a pointer.
      if (msg.p1 == -1 && (msg.p2 == kCmdLoadURL || msg.p2 == kCmdInputURL)) deleteArray(msg.p3);
      break;
    case BROWSER_LINK_NOTIFY:
      deleteArray(msg.p1);
      break;
    default:
      break;
  }
}

// A page view ends its own page when an allocation fails (its msgProc);
// what fails for the window, a plug-in or the toolbar ends the main page.
void deliverToObject(_xView* object, tagMessage* msg) {
  if (!object) return;
  try {
    if (!object->msgProc(msg)) object->msgProcDefault(msg);
  } catch (const std::bad_alloc&) {
    _BrowserWin* win = _BrowserApp::m_pBrowserWin;
    std::printf("browser: out of memory\n");
    std::fflush(stdout);
    if (win && win->m_pMainView) htmlViewEndPageOutOfMemory(win->m_pMainView);
  }
}

void _Dlg::m_fxnBrDispatchMsg(tagMessage msg) {
  if (msg.id == kMsgIgnored) return;
  _xView* target = browserObjectOf(msg.view);
  if (!target) {
    releaseMessageLoad(msg);
    return;
  }
  // While the overlay status is 6, function keys skip this branch and go on to the object of their
  // own window.
  if (lOverlayStatus.load() != 6 && msg.id == zelMSG_KEY && msg.p1 == kFunctionKey && isFunctionKey(msg.p2)) {
    deliverToObject(browserWindowObject(), &msg);
    return;
  }
  if (msg.id == zelMSG_KEYCTRL && msg.p1 == kMediaKey) {
    _xView* handler = Plugin_getKeyHandler();
    deliverToObject(handler ? handler : browserWindowObject(), &msg);
    return;
  }
  if (msg.id == zelMSG_KEY && msg.p1 == kBackspace) {
    // Without a plug-in key handler the object is null and deliverToObject ignores the key.
    deliverToObject(Plugin_getKeyHandler(), &msg);
    return;
  }
  if (msg.id == zelMSG_KEY && msg.p1 >= '0' && msg.p1 <= '9') {
    WMPPlugin_PlayProcess(zelMSG_KEY, static_cast<long>(msg.p1), static_cast<long>(msg.p2));
    return;
  }
  if (target->m_hView == msg.view) deliverToObject(target, &msg);
}

void keepForBrowserLoop(const tagMessage& msg) { keptMessages().push_back(msg); }

void dispatchKeptMessages(_Dlg* loop) {
  auto& kept = keptMessages();
  while (!kept.empty()) {
    // Copied and removed before the dispatch, because a handler may open a modal box that adds to
    // this queue; what it adds is dispatched in the same run.
    const tagMessage msg = kept.front();
    kept.pop_front();
    loop->m_fxnBrDispatchMsg(msg);
  }
}

void dropKeptMessages() {
  auto& kept = keptMessages();
  while (!kept.empty()) {
    releaseMessageLoad(kept.front());
    kept.pop_front();
  }
}

long _Dlg::browserOpen() {
  m_fRunning = 1;
  tagMessage msg{};
  while (m_fRunning.load()) {
    brClearBoxesLeft();
    dispatchKeptMessages(this);
    // A kept message may have ended the loop; without this test one more message would be taken
    // from the port first.
    if (!m_fRunning.load()) break;
    zelMsgPort_Get(m_hPort, &msg);
    m_fxnBrDispatchMsg(msg);
  }
  if (m_hView) zelView_SetVisible(m_hView, 0);
  return m_lResult;
}

_Dlg::~_Dlg() { destroyView(); }

int _Frame::msgProcDefault(tagMessage* msg) {
  if (msg->id != zelMSG_CAPTIONUP) return 0;
  if (m_hView) zelView_SetVisible(m_hView, 0);
  return 1;
}
