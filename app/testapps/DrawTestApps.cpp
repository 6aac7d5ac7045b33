/*
 * Places and shows one view, then fills it with a single colour on each paint message until the
 * exit message ends the loop.
 */
#include "app/testapps/DrawTestApps.h"

#include <cstdio>

#include "toolkit/winsys/ViewApi.h"
#include "toolkit/draw/ViewPort.h"

bool runDrawTestApp(const std::string& kind, int index, zelHPORT port, zelHVIEW view) {
  if (kind != "paint") return false;
  zelView_NewPosition(view, 100, 100, 299, 199);
  zelView_SetVisible(view, 1);
  for (;;) {
    tagMessage m{};
    zelMsgPort_Get(port, &m);
    if (m.id == zelMSG_EXIT) return true;
    if (m.id != zelMSG_PAINT) continue;
    // Made and destroyed within one paint message, so none stays open at exit.
    zelHVIEWPORT vp = zelViewPort_Create(view);
    zelViewPort_FillBackground(vp, 0x00336699);
    zelViewPort_Destroy(vp);
    printf("testapp %d %s painted\n", index, kind.c_str());
    fflush(stdout);
  }
}
