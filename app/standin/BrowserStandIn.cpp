// The browser's upward calls of the page model whose code is not built yet:
// no script runs, no plug-in view is made.
#include "document/page/PageServices.h"
#include "layout/tree/BrowserServices.h"

int zel_jsProcess(void*, const char*, long) { return 0; }
void brjs_removeDocElementObject(void*) {}
_PlugView* createPlugin(int) { return nullptr; }
void* brjs_createDocumentObject(_HtmlView*, _HTMLDocument*) { return nullptr; }
void brjs_removeDocumentObject(void*) {}
