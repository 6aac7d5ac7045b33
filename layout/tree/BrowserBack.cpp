#include "layout/tree/BrowserServices.h"
#include "toolkit/core/Message.h"

void browserGoBack() {
  // A message to view 0 would reach every pane.
  const intptr_t panel = browserToolbarPanel();
  if (!panel) return;
  tagMessage msg{panel, static_cast<int>(BROWSER_COMMAND_NOTIFY), -1, 3, 0, 0, 0};
  zelMsgPort_Send(&msg);
}
