// The browser's test applications: kind "browser" starts the network loader
// and the browser, kind "invoke:URL" hands the browser a URL as the signage
// player does and prints what the browser gives back ("invoke:URL1 URL2 ..."
// hands over the next URL after each hand-back), kind "exec" prints the
// texts page scripts hand it (BROWSER_EXEC_NOTIFY), kind "showon:PATH"
// shows the browser again (message 20003, as another application may) once
// the file PATH exists and prints "testapp <i> showon sent".
#pragma once
#include <string>

#include "toolkit/core/Message.h"

// Starts "LOADER" and registers "QTW" for start on demand; the shell's
// result.
int startBrowserApps();
// Runs the application of `kind` until zelMSG_EXIT; false for another kind.
bool runBrowserTestApp(const std::string& kind, int index, zelHPORT port, zelHVIEW view, const std::string& text);
