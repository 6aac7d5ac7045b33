// The browser's window and widget objects: a toolkit view handle with the
// rectangle it was last given (left, top, width, height). Tearing the object
// down clears the view's user value and destroys the toolkit view.
#pragma once

#include <cstdint>

#include "toolkit/core/Message.h"

class _xView {
 public:
  _xView() = default;
  _xView(const _xView&) = delete;
  _xView& operator=(const _xView&) = delete;
  virtual ~_xView();

  // A plain toolkit view inside parent at the corner rectangle; 1 when made.
  virtual int create(zelHVIEW parent, long left, long top, long right, long bottom, zelHPORT port);
  virtual void setFocus();
  // Moves the view so that its top-left corner is (x, y), keeping its size.
  virtual void move(long x, long y);
  // A message for this view: 1 when it was handled.
  virtual int msgProc(tagMessage* msg);
  virtual int msgProcDefault(tagMessage* msg);

  // Moves and resizes the toolkit view and records the new rectangle.
  void newPosition(long left, long top, long right, long bottom);
  zelHVIEW handle() const { return m_hView; }

  zelHVIEW m_hView = 0;
  long m_lLeft = 0;
  long m_lTop = 0;
  long m_lWidth = 0;
  long m_lHeight = 0;

 protected:
  // Records the corner rectangle as left, top, width and height.
  void record(long left, long top, long right, long bottom);
  // Clears the user value and destroys the toolkit view, once.
  void destroyView();
};
