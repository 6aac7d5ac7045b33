// The browser's upward calls of the page model until the browser library
// exists: no view takes notifications yet, no script runs, and views have
// no geometry.
#include "layout/tree/BrowserServices.h"

void sendNotifyMessage(void*, long, long, long, long, long) {}
long getXctID() { return 0; }
int zel_jsProcess(void*, const char*, long) { return 0; }
void brjs_removeDocElementObject(void*) {}
zelRect htmlViewRect(const _HtmlView*) { return zelRect(); }
zelRect htmlViewPageRect(const _HtmlView*) { return zelRect(); }
void* htmlViewWindow(const _HtmlView*) { return nullptr; }
PaintPort* htmlViewPaintPort(const _HtmlView*) { return nullptr; }
