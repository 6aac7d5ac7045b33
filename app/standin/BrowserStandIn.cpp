// The browser's upward calls of the page model until the browser library
// exists: no view takes notifications yet and no script runs.
#include "layout/tree/BrowserServices.h"

void sendNotifyMessage(void*, long, long, long, long, long) {}
long getXctID() { return 0; }
int zel_jsProcess(void*, const char*, long) { return 0; }
void brjs_removeDocElementObject(void*) {}
intptr_t g_nBrowserINVOKE_NOTIFY_AP = 0;
int brMessageDlg(zelRect, const char*, const char*, int, char*, char*) { return 0; }
int Update() { return 0; }
intptr_t browserWinView() { return 0; }
void browserWinSetShown(int) {}
intptr_t browserToolbarPanel() { return 0; }
_PlugView* createPlugin(int) { return nullptr; }
_HtmlView* newHtmlView() { return nullptr; }
