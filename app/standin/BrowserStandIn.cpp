// The browser's upward calls of the page model whose code is not built yet:
// no script runs, no plug-in or inline-frame view is made.
#include "layout/tree/BrowserServices.h"

int zel_jsProcess(void*, const char*, long) { return 0; }
void brjs_removeDocElementObject(void*) {}
int Update() { return 0; }
_PlugView* createPlugin(int) { return nullptr; }
_HtmlView* newHtmlView() { return nullptr; }
