/*
 * Passes messages to views and text to the browser window's status line, both reached through
 * process-wide pointers that start out null. Every status text goes through one helper, which does
 * nothing while there is no window, so callers need not check first.
 */
#include "browser/entry/BrowserApp.h"

#include <cstdio>
#include <string>

#include "browser/load/PageLoad.h"
#include "browser/window/BrowserWin.h"
#include "toolkit/core/Message.h"
#include "webbase/text/ShownHead.h"

_BrowserWin* _BrowserApp::m_pBrowserWin = nullptr;
_Loader* _BrowserApp::m_pLoader = nullptr;
_DocumentTable* _BrowserApp::m_pDocTable = nullptr;
std::atomic<bool> _BrowserApp::m_fHtmlViewBackground{false};

void _BrowserApp::sendNotifyMessage(void* handle, long id, long a, long b, long c, long d) {
  if (!handle) return;
  const tagMessage record{reinterpret_cast<zelHVIEW>(handle), static_cast<int>(id), a, b, c, d, 0};
  zelMsgPort_Send(&record);
}

// A result of 1 means only that a view was found under the name and the message was handed on, not
// that it was handled.
int _BrowserApp::sendAppMessage(const char* name, long id, long a, long b, long c, long d) {
  const zelHVIEW view = name ? zelShell_WaitApHandle(name) : 0;
  if (!view) return 0;
  sendNotifyMessage(reinterpret_cast<void*>(view), id, a, b, c, d);
  return 1;
}

namespace {

// Gives 0 when either the window or its status line is missing, which callers use to skip building
// text.
zelHVIEW statusLine() {
  _BrowserWin* win = _BrowserApp::m_pBrowserWin;
  return win && win->m_pStatusLine ? win->m_pStatusLine->m_hView : 0;
}

void setLine(const char* text) {
  if (_BrowserWin* win = _BrowserApp::m_pBrowserWin) win->setStatusText(text);
}

}  // namespace

// Traced, so that what the status line said can be read from outside; the
// byte counts of a running load are not.
void _BrowserApp::setStatus(const char* text) {
  setLine(text);
  // Flushed at once, so a reader on a pipe sees the line without waiting for the buffer to fill.
  if (loadTraceOn() && statusLine()) {
    std::printf("trace status %s\n", shownHead(text).c_str());
    std::fflush(stdout);
  }
}

void _BrowserApp::showMessage(const char* prefix, const char* text) {
  if (!statusLine() || !prefix || !text) return;
  setStatus((std::string(prefix) + text).c_str());
}

void _BrowserApp::showByteMessage(long count, const char* text) {
  if (!statusLine()) return;
  setLine(("recieved " + std::to_string(count) + " bytes " + (text ? text : "")).c_str());
}
