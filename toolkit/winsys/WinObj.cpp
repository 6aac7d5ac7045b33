/*
 * Holds the three registries of live objects, which exist between InitialObjMan and ReleaseObjMan,
 * and looks up addresses in them.
 */
#include "toolkit/winsys/WinObj.h"

ObjMan* WinObj::PaneManager = nullptr;
ObjMan* WinObj::ViewPortManager = nullptr;
ObjMan* WinObj::BitmapManager = nullptr;

bool ObjMan::has(const void* obj) {
  if (!obj) return false;
  // The search walks the list under its lock, so its cost grows with the number of live objects.
  _MutexHold hold(Semaphore());
  for (DListIterator<WinObj*> it(*this); it.Valid(); ++it) {
    if (static_cast<const void*>(*it) == obj) return true;
  }
  return false;
}

void WinObj::InitialObjMan() {
  PaneManager = new ObjMan;
  ViewPortManager = new ObjMan;
  BitmapManager = new ObjMan;
}

void WinObj::ReleaseObjMan() {
  delete PaneManager;
  delete ViewPortManager;
  delete BitmapManager;
  PaneManager = nullptr;
  ViewPortManager = nullptr;
  BitmapManager = nullptr;
}
