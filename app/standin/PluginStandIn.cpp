// The script runtime and the plug-ins until they are built: nothing
// starts, nothing plays.
#include "browser/window/PluginServices.h"

void brjs_init() {}
void brjs_uninit() {}
void Plugin_Allinit() {}
void Plugin_AllUninit() {}
void WMPPlugin_PauseRegister() {}
void WMPPlugin_RewindRegister() {}
_xView* Plugin_getKeyHandler() { return nullptr; }
void WMPPlugin_PlayProcess(long, long, long) {}

