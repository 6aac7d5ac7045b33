// The plug-ins until they are built: nothing plays.
#include "browser/window/PluginServices.h"

void Plugin_Allinit() {}
void Plugin_AllUninit() {}
void WMPPlugin_PauseRegister() {}
void WMPPlugin_RewindRegister() {}
_xView* Plugin_getKeyHandler() { return nullptr; }
void WMPPlugin_PlayProcess(long, long, long) {}
