// The script runtime and the history until they are built: nothing
// starts, no page is recorded.
#include "browser/window/HistoryServices.h"

void brjs_init() {}
void brjs_uninit() {}

_HISTORY::_HISTORY() = default;
_HISTORY::~_HISTORY() = default;
int _HISTORY::cmpFrmHistoryTreeToLink(long, _HtmlView*) { return 0; }
String _HISTORY::getParentURL() { return String(""); }
int _HISTORY::removeCurHstryNode() { return 0; }
int _HISTORY::updateFrameHistoryNodwByView(_HtmlView*, _HtmlView*) { return 0; }
void* _HISTORY::searchFrmHistoryNodeByView(_HtmlView*, _HtmlView*) { return nullptr; }
const char* _HISTORY::back() { return nullptr; }
const char* _HISTORY::forward() { return nullptr; }
int _HISTORY::addHistoryNode(const char*, const char*) { return 0; }
