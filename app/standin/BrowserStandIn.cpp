// The browser's upward calls of the page model whose code is not built yet:
// no script runs.
#include "document/page/PageServices.h"
#include "layout/tree/BrowserServices.h"

int zel_jsProcess(void*, const char*, long) { return 0; }
void brjs_removeDocElementObject(void*) {}
int Update() { return 0; }
void* brjs_createDocumentObject(_HtmlView*, _HTMLDocument*) { return nullptr; }
void brjs_removeDocumentObject(void*) {}
