/*
 * Packs the words into a tagMessage and posts it to a view, either given directly or first looked
 * up by name, which can block the caller.
 */
#include "signage/messages/AppMessage.h"

void sendNotifyMessage(zelHVIEW view, long message, long p1, long p2, long p3, long p4) {
  if (!view) return;
  const tagMessage record{view, static_cast<int>(message), p1, p2, p3, p4, 0};
  zelMsgPort_Send(&record);
}

int sendAppMessage(const char* name, long message, long p1, long p2, long p3, long p4) {
  const zelHVIEW view = zelShell_WaitApHandle(name);
  if (!view) return 0;
  sendNotifyMessage(view, message, p1, p2, p3, p4);
  return 1;
}
