// The browser's upward calls of the page model whose code is not built yet:
// no plug-in view is made.
#include "document/page/PageServices.h"
#include "layout/tree/BrowserServices.h"

int Update() { return 0; }
_PlugView* createPlugin(int) { return nullptr; }
