// The drawing calls of this folder for either target of a _DrawInfor: the
// paint port's functions with m_nTarget 1, the view port's otherwise.
#pragma once

#include "layout/paint/DrawInfor.h"
#include "toolkit/draw/PaintPort.h"

class _Image;
class Bitmap;

// Port value keys.
enum : int { kPortFore = 0, kPortBack = 1, kPortFill = 2, kPortRaster = 5, kPortFontStyle = 6, kPortKey = 7 };

class DrawTarget {
 public:
  explicit DrawTarget(const _DrawInfor* info)
      : m_fPaint(info->toPaintPort()), m_pPaint(info->m_hPaintPort), m_hView(info->m_hViewPort) {}
  DrawTarget(bool paint, void* port)
      : m_fPaint(paint),
        m_pPaint(paint ? static_cast<PaintPort*>(port) : nullptr),
        m_hView(paint ? 0 : reinterpret_cast<zelHVIEWPORT>(port)) {}

  bool isPaintPort() const { return m_fPaint; }
  void setValue(int key, long value) const;
  void line(int x1, int y1, int x2, int y2) const;
  void rectangle(int l, int t, int r, int b) const;
  void ellipse(int l, int t, int r, int b) const;
  // Text through the page-text drawing (white space collapsed or kept).
  void text(const char* s, long length, long x, long y, long w, long h, bool reverse, int charset,
            bool preformat) const;
  // Plain text in the system font at a cell size, its top-left at (x, y).
  void markText(int x, int y, const char* s, int w, int h) const;
  // A whole picture, or its top-left part of w x h, with its top-left at (x, y).
  void image(_Image* image, long x, long y, long w, long h) const;
  void imagePart(_Image* image, long x, long y, long w, long h) const;
  // A bitmap at its own size with its top-left at (x, y).
  void bitmap(Bitmap* bitmap, long x, long y) const;
  // The picture's first frame scaled to w x h, without composing frames.
  void stillImage(_Image* image, long x, long y, long w, long h) const;

 private:
  bool m_fPaint;
  PaintPort* m_pPaint;
  zelHVIEWPORT m_hView;
};

// The piece box intersects the clip (all in page coordinates); no clip
// intersects nothing.
bool intersectsClip(const zelRect& piece, const zelRect* clip);
inline bool intersectsClipBox(const zelRect& box, const zelRect* clip) { return intersectsClip(box, clip); }
// Copies the page picture's area at (sx, sy) to (x, y) on the context's view
// port: what erases a focus outline.
void copyFromPage(const _DrawInfor* info, long x, long y, long sx, long sy, long w, long h);
