// The document view as the page model sees it: the geometry that layout
// reads, the window that takes notifications and native controls, the
// off-screen page, and the image loads elements ask for. The browser
// derives the real view; the layout tests a recording double.
#pragma once

#include "toolkit/core/Geometry.h"

class _TagBeh;
class PaintPort;

class _HtmlView {
 public:
  _HtmlView() = default;
  virtual ~_HtmlView() = default;
  _HtmlView(const _HtmlView&) = delete;
  _HtmlView& operator=(const _HtmlView&) = delete;

  // Adds the element's picture to its document's image set and starts
  // loading it; the view's answer (1 when a load started).
  virtual int loadTagImage(_TagBeh* element) = 0;

  // The view's rectangle, inclusive corners.
  zelRect m_rcView{0, 0, 0, 0};
  // The shown part of the page, in page coordinates.
  zelRect m_rcPage{0, 0, 0, 0};
  void* m_hWindow = nullptr;
  PaintPort* m_pPaintPort = nullptr;
};
