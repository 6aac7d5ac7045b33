// The system cursor. The box has no pointing device, so it never shows
// anything; what works is pane tracking for a pen drag and its semaphore,
// which is the outermost drawing lock: recomputing visible regions and
// drawing on the screen take it before the drawing lock.
#pragma once
#include "toolkit/core/Geometry.h"
#include "toolkit/core/Mutex.h"

class Pane;

class SysCursor {
 public:
  SysCursor();
  ~SysCursor();
  SysCursor(const SysCursor&) = delete;
  SysCursor& operator=(const SysCursor&) = delete;

  static SysCursor* s_SysCursor;
  static SysCursor* theSysCursor() { return s_SysCursor; }

  void lock() { m_Sem.wait(); }
  void unlock() { m_Sem.signal(); }

  int IsSoftCursor() const { return 0; }
  void MoveCursor(int, int) {}
  void RestoreCursor() {}
  void ChangeCursor(int) {}
  void ShowCursor() {}
  void HideCursor() {}
  int NeedSave(const Point&) const { return 0; }
  int NeedSave(const Point&, const Point&) const { return 0; }
  int NeedSave(const zelRect&) const { return 0; }
  void SetShape(int shape);

  // Starts tracking `pane` (null stops it); returns the pane tracked before.
  Pane* Track(Pane* pane);
  Pane* Tracked() const { return m_pTrack; }
  // The tracked pane's rectangle moved by how far the pointer went.
  zelRect NewPanePosition() const;

 private:
  Point m_Pos;
  int m_nOffsetX = 0;
  int m_nOffsetY = 0;
  Pane* m_pTrack = nullptr;
  Point m_TrackStart;
  _Mutex m_Sem;
};

// Holds the cursor lock for one scope (nothing when there is no cursor).
class SysCursorLock {
 public:
  SysCursorLock() : m_pCursor(SysCursor::theSysCursor()) {
    if (m_pCursor) m_pCursor->lock();
  }
  ~SysCursorLock() {
    if (m_pCursor) m_pCursor->unlock();
  }
  SysCursorLock(const SysCursorLock&) = delete;
  SysCursorLock& operator=(const SysCursorLock&) = delete;

 private:
  SysCursor* m_pCursor;
};
