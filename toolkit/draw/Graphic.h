// One drawing call on the screen: a clip rectangle (never leaving its
// bound), the owner's brush, and the primitives that clip and then draw
// through Display. The owner holds the drawing lock s_mutex and enables the
// Graphic meanwhile; pixels, lines, rectangles and ellipses draw nothing
// while it is disabled.
#pragma once
#include <cstdint>

#include "toolkit/draw/Brush.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/core/Mutex.h"

class Bitmap;

class Graphic {
 public:
  explicit Graphic(const zelRect* bound);
  virtual ~Graphic() = default;
  Graphic(const Graphic&) = delete;
  Graphic& operator=(const Graphic&) = delete;

  virtual void DrawPixel(int x, int y);
  virtual void DrawLine(int x1, int y1, int x2, int y2);
  virtual void DrawRectangle(const zelRect& r);
  virtual void DrawEllipse(const zelRect& r);
  virtual void DrawPattern(int x, int y, const Bitmap& bitmap, bool italic);
  virtual void DrawGrayScalePattern(int x, int y, const Bitmap& bitmap, bool italic);
  virtual void DrawBiGrayScalePattern(int x, int y, const Bitmap& bitmap, bool italic);
  virtual void DrawBitmap(int x, int y, const Bitmap& bitmap, long key);
  virtual void DrawBitmap(int x, int y, const Bitmap& bitmap, int sx, int sy, int w, int h, long key);
  virtual void DrawIcon(int x, int y, const Bitmap& image, const Bitmap& mask);
  virtual void StretchBitmap(int x, int y, int w, int h, const Bitmap& bitmap, long key);
  // The picture with alpha scaled to w x h at (x, y), within `show`.
  void BlendBitmap(int x, int y, int w, int h, const Bitmap& bitmap, const unsigned char* alpha, uint32_t back,
                   const zelRect& show);
  // Clip = r cut to the bound; 1 when something is left, else 0.
  virtual int SetClip(const zelRect& r);

  // Hardware, the screen cleared to black and the drawing lock.
  static void Initial(int mode);
  static void Release();
  static _Mutex* s_mutex;

  void FillRectangle(int left, int top, int right, int bottom, int colour);

  void setBrush(Brush* brush) { m_pBrush = brush; }
  Brush* brush() const { return m_pBrush; }
  void enable(bool on) { m_fEnabled = on ? 1 : 0; }
  bool enabled() const { return m_fEnabled != 0; }
  const zelRect& clip() const { return m_Clip; }
  uint32_t m_nSpare = 0;

 private:
  void _drawHLine(int x1, int x2, int y, int colour);
  void _drawVLine(int x, int y1, int y2, int colour);
  void _set4Pixels(int x1, int y1, int x2, int y2);
  void _draw2Lines(int x1, int y1, int x2, int y2);
  // The picture's box at (x, y) cut to the clip; false when nothing is left.
  bool cutBox(int x, int y, int w, int h, zelRect& cut) const;
  // The three pattern kinds land alike: an italic one leans right by up to
  // half its height. False when nothing of it shows (or there is no brush).
  bool patternCut(int x, int y, const Bitmap& bitmap, bool italic, zelRect& cut, zelRect& part) const;

  zelRect m_Clip;
  const zelRect* m_pBound;
  Brush* m_pBrush = nullptr;
  unsigned char m_fEnabled = 0;
};

// Holds the drawing lock for one scope.
class GraphicLock {
 public:
  GraphicLock() {
    if (Graphic::s_mutex) Graphic::s_mutex->wait();
  }
  ~GraphicLock() {
    if (Graphic::s_mutex) Graphic::s_mutex->signal();
  }
  GraphicLock(const GraphicLock&) = delete;
  GraphicLock& operator=(const GraphicLock&) = delete;
};
