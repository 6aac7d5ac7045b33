// The document view as the page model sees it: the geometry that layout
// reads, the window that takes notifications and native controls, the
// off-screen page, and the image loads elements ask for. The browser
// derives the real view; the layout tests a recording double. An inline
// frame owns the child view it places on its box (moved with `_xView`'s
// `move`).
#pragma once

#include "layout/views/XView.h"
#include "toolkit/core/Geometry.h"
#include "webbase/text/String.h"

class _TagBeh;
class PaintPort;

// View kind of create: a child view of an inline frame.
constexpr long kHtmlViewInlineFrame = 2;

class _HtmlView : public _xView {
 public:
  _HtmlView() = default;
  ~_HtmlView() override = default;

  // Adds the element's picture to its document's image set and starts
  // loading it; the view's answer (1 when a load started).
  virtual int loadTagImage(_TagBeh* element) = 0;

  using _xView::create;
  // Makes the view's window as a child of the parent's window at the corner
  // rectangle; kind kHtmlViewInlineFrame for an inline frame. 1 when made.
  virtual int create(void* window, _HtmlView* parent, String name, String name2, long left, long top, long right,
                     long bottom, void* port, long kind) {
    (void)window, (void)parent, (void)name, (void)name2, (void)port, (void)kind;
    record(left, top, right, bottom);
    return 0;
  }
  // Loads url into the view; an empty url loads nothing.
  virtual void link(long xct, String url) { (void)xct, (void)url; }
  // Moves and resizes the view to the corner rectangle, lays its page out
  // again at the new width and redraws it; 1.
  virtual int m_fxnRePosSize(long left, long top, long right, long bottom) {
    record(left, top, right, bottom);
    return 1;
  }

  // Draws the view again (an inline frame's view when it took the focus).
  virtual void redraw();
  // The owner (a frame element or record) lets the view go. A view whose
  // own message is being handled when its frame goes (its page's parse or
  // script waits in a message box) goes once that handling returns.
  virtual void release() { delete this; }

  // The view's rectangle, inclusive corners.
  zelRect m_rcView{0, 0, 0, 0};
  // The shown part of the page, in page coordinates.
  zelRect m_rcPage{0, 0, 0, 0};
  void* m_hWindow = nullptr;
  PaintPort* m_pPaintPort = nullptr;
};
