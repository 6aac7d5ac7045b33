// The stop request other parts of the box send to the browser's toolbar
// manager.
#include "browser/entry/BrowserApp.h"
#include "browser/toolbar/ToolbarManager.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/BrowserWin.h"
#include "layout/tree/BrowserServices.h"

void zelPgmanagerAPI_stopLink() {
  const zelHVIEW manager = hbwsr_toolbarmgr.load();
  if (!manager) return;
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(manager), BROWSER_COMMAND_NOTIFY, -1, kCmdStop, 0, 0);
}
