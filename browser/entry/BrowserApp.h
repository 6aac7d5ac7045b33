// The running browser as every part of it reaches it: the window, the
// network loader, the document table and whether a modal box is up; the
// messages to the browser's windows and to other applications; the status
// line.
#pragma once

#include <atomic>

class _BrowserWin;
class _Loader;
class _DocumentTable;

struct _BrowserApp {
  static _BrowserWin* m_pBrowserWin;
  static _Loader* m_pLoader;
  static _DocumentTable* m_pDocTable;
  // Set while a modal browser box is up: nothing else may take the focus.
  static std::atomic<bool> m_fHtmlViewBackground;

  // Posts {handle, id, a, b, c, d}; nothing for a null handle. Any thread.
  static void sendNotifyMessage(void* handle, long id, long a, long b, long c, long d);
  // Posts the record to the window of the application registered under
  // name, waking it first when it has none: 1 when posted, 0 when there is
  // no such application or its window did not appear in time.
  static int sendAppMessage(const char* name, long id, long a, long b, long c, long d);
  static void setStatus(const char* text);
  static void showMessage(const char* prefix, const char* text);
  static void showByteMessage(long count, const char* text);
};
