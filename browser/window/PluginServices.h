// The script engine and the plug-ins as the browser window uses them:
// defined by their own code (the program links stand-ins until the plug-ins
// exist, the tests recorders).
#pragma once

#include "browser/script/ScriptEngine.h"

class _xView;

void Plugin_Allinit();
void Plugin_AllUninit();
// Pauses the embedded media player while the browser is hidden, and starts
// it again when the browser shows.
void WMPPlugin_PauseRegister();
void WMPPlugin_RewindRegister();
// The object that takes media keys while a plug-in plays; null for none.
_xView* Plugin_getKeyHandler();
// Digit keys of the media plug-in.
void WMPPlugin_PlayProcess(long id, long a, long b);
