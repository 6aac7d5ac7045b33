#include "layout/tests/support/BrowserDouble.h"

BrowserDouble& browserDouble() {
  static BrowserDouble d;
  return d;
}

void sendNotifyMessage(void* handle, long id, long p1, long p2, long p3, long p4) {
  if (!handle) return;
  browserDouble().posted.push_back({handle, id, p1, p2, p3, p4});
}
long getXctID() { return browserDouble().xct; }
int zel_jsProcess(void* context, const char* text, long length) {
  if (!context || !text || length <= 0) return 0;
  const std::string script(text, static_cast<size_t>(length));
  browserDouble().scripts.push_back(script);
  if (browserDouble().onScript) browserDouble().onScript(script);
  return 1;
}
void brjs_removeDocElementObject(void* handle) { browserDouble().releasedScriptObjects.push_back(handle); }
intptr_t g_nBrowserINVOKE_NOTIFY_AP = 0;
int brMessageDlg(zelRect rect, const char* title, const char* text, int kind, char*, char*) {
  browserDouble().dialogs.push_back({rect, title ? title : "", text ? text : "", kind});
  return 1;
}
int Update() { return ++browserDouble().updates; }
intptr_t browserWinView() { return browserDouble().winView; }
void browserWinSetShown(int shown) { browserDouble().winShown = shown; }
intptr_t browserToolbarPanel() { return browserDouble().toolbarPanel; }
