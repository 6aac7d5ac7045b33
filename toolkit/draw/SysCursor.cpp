/*
 * Registers the one current cursor and works out where a tracked pane would land.
 */
#include "toolkit/draw/SysCursor.h"

#include "toolkit/winsys/Pane.h"

SysCursor* SysCursor::s_SysCursor = nullptr;

SysCursor::SysCursor() { s_SysCursor = this; }

SysCursor::~SysCursor() {
  // A cursor made later has replaced the pointer, and destroying the older one must not unregister
  // it.
  if (s_SysCursor == this) s_SysCursor = nullptr;
}

void SysCursor::SetShape(int shape) {
  switch (shape) {
    case 2:
      m_nOffsetX = 0;
      m_nOffsetY = 10;
      break;
    case 3:
      m_nOffsetX = 4;
      m_nOffsetY = 10;
      break;
    default:
      m_nOffsetX = 0;
      m_nOffsetY = 0;
      break;
  }
}

Pane* SysCursor::Track(Pane* pane) {
  Pane* old = m_pTrack;
  m_pTrack = pane;
  // Movement is measured from here, so the offset starts at zero.
  if (pane) m_TrackStart = m_Pos;
  return old;
}

zelRect SysCursor::NewPanePosition() const {
  if (!m_pTrack) return zelRect();
  zelRect r = m_pTrack->absRect();
  Point d = m_Pos - m_TrackStart;
  return zelRect(r.left() + d.x, r.top() + d.y, r.right() + d.x, r.bottom() + d.y);
}
