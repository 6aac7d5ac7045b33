// The browser's entry until the browser exists: it takes the setup hand-off
// as the browser would and says what it got, so the system tests can follow
// the hand-off and give control back with a key.
#include <cstdio>

#include "signage/messages/AppMessage.h"
#include "signage/startup/PrepareApps.h"
#include "toolkit/core/Message.h"
#include "toolkit/winsys/ViewApi.h"

void QTW() {
  const zelHPORT port = zelMsgPort_Create();
  const zelHVIEW view = zelView_Create(0, 0, 0, 10, 10, port);
  zelShell_RegApp(view, "QTW");
  zelHVIEW caller = 0;  // the window that handed over control
  tagMessage m;
  for (;;) {
    zelMsgPort_Get(port, &m);
    if (m.id == zelMSG_EXIT) break;
    if (m.id == BROWSER_LINK_NOTIFY) {
      char* url = reinterpret_cast<char*>(m.p1);
      printf("QTW msg %d %s %ld %ld %ld\n", m.id, url ? url : "(null)", static_cast<long>(m.p2),
             static_cast<long>(m.p3), static_cast<long>(m.p4));
      fflush(stdout);
      delete[] url;
      if (m.p3 == 1) zelView_SetVisible(view, 1);
      if (m.p4 == 1) {
        zelView_SetFocus(view);
        zelView_GetCapture(view);
      }
    } else if (m.id == BROWSER_INVOKE_NOTIFY) {
      caller = static_cast<zelHVIEW>(m.p1);
      printf("QTW msg %d\n", m.id);
      fflush(stdout);
    } else if ((m.id == zelMSG_KEY || m.id == zelMSG_KEYCTRL) && caller) {
      zelView_ReleaseCapture(view);
      zelView_SetVisible(view, 0);
      sendNotifyMessage(caller, BROWSER_RETURN_NOTIFY, 0, 0, 0, 0);
      printf("QTW returns to 0x%lx\n", static_cast<unsigned long>(caller));
      fflush(stdout);
      caller = 0;
    }
  }
  zelView_Destroy(view);
  zelMsgPort_Destroy(port);
}
