// Root of every object a flat-interface handle can name, and the three
// registries of live objects through which every handle is checked.
#pragma once
#include "toolkit/core/DList.h"

class WinObj;

// A registry of live objects. An object adds itself in its constructor and
// removes itself in its destructor; a handle is live while it is listed.
class ObjMan : public TDList<WinObj*> {
 public:
  void add(WinObj* obj) { AddTail(obj); }
  void remove(WinObj* obj) { RemoveFind(obj); }
  // Compares addresses only, so a stale handle is never used as an object.
  // A handle is the address of the object, which is its WinObj part (every
  // registered class derives from WinObj through its first base).
  bool has(const void* obj);
};

class WinObj {
 public:
  WinObj() = default;
  virtual ~WinObj() = default;
  WinObj(const WinObj&) = delete;
  WinObj& operator=(const WinObj&) = delete;

  // 0 WinObj and ViewPort, 1 Pane and plain widgets, 2 View and Panel,
  // 3 Desktop, 4 ListBox, 5 ComboBox, 6 MultiTextField, 7 Caption,
  // 9 bitmaps and paint ports, 11 Font.
  virtual int ClassId() const { return 0; }

  static ObjMan* PaneManager;      // every live Pane (views, widgets, desktop, screen)
  static ObjMan* ViewPortManager;  // every live ViewPort
  static ObjMan* BitmapManager;    // every live Bitmap, UserBitmap, FileBitmap, PaintPort

  // Made together at window-system start-up and deleted together at its end
  // (the pointers are null outside that time).
  static void InitialObjMan();
  static void ReleaseObjMan();
};
