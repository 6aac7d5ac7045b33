// The plug-ins and the history until they are built: nothing plays, no
// page is recorded.
#include "browser/window/HistoryServices.h"
#include "browser/window/PluginServices.h"

// This and the other empty bodies here keep no state, so they can be called in any order and any
// number of times.
void Plugin_Allinit() {}
void Plugin_AllUninit() {}
void WMPPlugin_PauseRegister() {}
void WMPPlugin_RewindRegister() {}
// Null on every call, so a caller has to test the result before using it.
_xView* Plugin_getKeyHandler() { return nullptr; }
void WMPPlugin_PlayProcess(long, long, long) {}

_HISTORY::_HISTORY() = default;
_HISTORY::~_HISTORY() = default;
int _HISTORY::cmpFrmHistoryTreeToLink(long, _HtmlView*) { return 0; }
String _HISTORY::getParentURL() { return String(""); }
int _HISTORY::removeCurHstryNode() { return 0; }
int _HISTORY::updateFrameHistoryNodwByView(_HtmlView*, _HtmlView*) { return 0; }
void* _HISTORY::searchFrmHistoryNodeByView(_HtmlView*, _HtmlView*) { return nullptr; }
// Null whatever was given to addHistoryNode before, as that call keeps nothing.
const char* _HISTORY::back() { return nullptr; }
const char* _HISTORY::forward() { return nullptr; }
int _HISTORY::addHistoryNode(const char*, const char*) { return 0; }
