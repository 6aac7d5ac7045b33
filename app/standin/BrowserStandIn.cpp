// The browser's upward calls of the page model until the browser library
// exists: no view takes notifications yet and no script runs.
#include "layout/tree/BrowserServices.h"

void sendNotifyMessage(void*, long, long, long, long, long) {}
long getXctID() { return 0; }
int zel_jsProcess(void*, const char*, long) { return 0; }
void brjs_removeDocElementObject(void*) {}
