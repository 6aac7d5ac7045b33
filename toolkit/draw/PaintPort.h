// An off-screen canvas: a true-colour bitmap (one colour value 0xTTBBGGRR per
// pixel, stored as given) with the drawing attributes and operations of a
// view port. Everything is clipped to the canvas; nothing takes a lock (a
// paint port belongs to the thread that draws on it).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/Brush.h"
#include "toolkit/core/Geometry.h"

struct ZEL_DRVFONT;

class PaintPort : public Bitmap {
 public:
  // A canvas whose size is negative or too large to allocate has no pixels
  // and draws nothing.
  PaintPort(int width, int height);
  // With clearLater the canvas is cleared a row at a time like a later
  // background fill (see FillBackgroundLater), and a FillBackgroundLater
  // coming before a row was cleared writes that row once: its fill where it
  // fills, zeros in its holes. For a caller that settles the background
  // before the canvas is read as a bitmap, as a page's paint does.
  PaintPort(int width, int height, bool clearLater);
  ~PaintPort() override;
  PaintPort(const PaintPort&) = delete;
  PaintPort& operator=(const PaintPort&) = delete;

  static bool IsPaintPort(PaintPort* p);

  // Where the canvas lies on the larger picture it holds a part of (a
  // page's canvas of its visible part): the place of its first pixel
  // there, (0, 0) unless set. Drawing stays in canvas pixels; callers that
  // work in the larger picture's coordinates subtract it.
  Point origin() const { return m_Origin; }
  void setOrigin(const Point& at) { m_Origin = at; }

  int ForeColor(int c) { return m_Brush.ForeColor(c); }
  int BackColor(int c) { return m_Brush.BackColor(c); }
  int FillColor(int c) { return m_Brush.FillColor(c); }
  int OutlineColor(int c) { return m_Brush.OutlineColor(c); }
  void Transparent(long key) { m_nKey = static_cast<int32_t>(key); }
  void FontStyle(unsigned long s) { m_nStyle = s ? (m_nStyle | static_cast<uint32_t>(s)) : 0; }
  const Brush& brush() const { return m_Brush; }
  uint32_t fontStyle() const { return m_nStyle; }
  long key() const { return m_nKey; }

  void MoveTo(int x, int y) {
    m_Cur.x = x;
    m_Cur.y = y;
  }
  Point CurrentPoint() const { return m_Cur; }
  void Pixel();
  void Pixel(int x, int y) {
    MoveTo(x, y);
    Pixel();
  }
  void LineTo(int x, int y);
  void Line(int x1, int y1, int x2, int y2) {
    MoveTo(x1, y1);
    LineTo(x2, y2);
  }
  void DrawRectangle(const zelRect& r);
  void Rectangle(int l, int t, int r, int b);
  void DrawEllipse(const zelRect& r);
  void Ellipse(int l, int t, int r, int b);
  void FillRectangle(int l, int t, int r, int b, int colour);
  void FillBackground(int colour);
  // FillRectangle with the holes left as they are: for a caller that paints
  // every hole over with an opaque fill afterwards, so filling them first
  // would only cost stores.
  void FillRectangleAround(int l, int t, int r, int b, int colour, const std::vector<zelRect>& holes);
  // FillBackground with holes (as FillRectangleAround) carried out a row at a time: a row is filled when
  // it is first drawn on or read, the rest by SettleBackground. On a canvas
  // much larger than the caches the fill of a row then comes just before
  // what is drawn on it, which finds its lines still in the cache. Every
  // call that draws or reads pixels fills the rows it reaches first, so the
  // pixels are those of filling at once.
  void FillBackgroundLater(int colour, const std::vector<zelRect>& holes);
  // Fills every row still waiting.
  void SettleBackground() const {
    if (m_pWaiting) SettleRows(0, m_nHeight - 1);
  }
  // Fills the waiting rows among top..bottom.
  void SettleRows(int top, int bottom) const;
  void SizeDrawString(const char* text, int length, int glyphW, int glyphH, ZEL_DRVFONT* font);
  void DrawString(const char* text, int length, ZEL_DRVFONT* font);
  void Draw(const Bitmap& bitmap);
  void Draw(const Bitmap& bitmap, int sx, int sy, int w, int h);
  void StretchBitmap(int w, int h, const Bitmap& bitmap);
  void DrawBitmap(int x, int y, const Bitmap& bitmap, long key);
  void DrawBitmap(int x, int y, int sx, int sy, int w, int h, const Bitmap& bitmap, long key);
  // A true-colour bitmap scaled to w x h at (x, y), placed as
  // StretchBitmap places it, with an alpha per bitmap pixel (255 opaque):
  // each pixel is laid over what the canvas holds. The bitmap holds the
  // pixels that are not opaque composed over `back`. Only the canvas pixels
  // within `show` are drawn.
  void BlendBitmap(int x, int y, int w, int h, const Bitmap& bitmap, const unsigned char* alpha, uint32_t back,
                   const zelRect& show);
  // The colour value at (x, y), or -1 off the canvas.
  long GetInfo(int x, int y) const;
  // {0, 0, w, h} as four 32-bit words, then w x h 16-bit pixels (5-6-5) of
  // the rectangle; pixels off the canvas keep what out held.
  void SaveImage(int x, int y, int w, int h, unsigned char* out) const;

  // Device level.
  void DeviceDrawPixel(int x, int y, uint32_t colour);
  void DeviceDrawHLine(int x1, int x2, int y, uint32_t colour);
  void DeviceDrawVLine(int x, int y1, int y2, uint32_t colour);
  void DeviceDrawLine(int x1, int y1, int x2, int y2, uint32_t colour);
  void DeviceDrawBitmap(int x, int y, const Bitmap& bitmap, const zelRect& part, long key);
  void DeviceStretchBitmap(int x, int y, int w, int h, const Bitmap& bitmap, const zelRect& part, long key);
  // Colour values of the part (canvas coordinates) into out, rows packed.
  void Grab(int x, int y, unsigned char* out, const zelRect& part, int colours) const;
  bool isXValid(int x) const { return x >= 0 && x <= m_nWidth - 1; }
  bool isYValid(int y) const { return y >= 0 && y <= m_nHeight - 1; }

  // The pixels, for reading or writing directly (the background settled).
  uint32_t* pixels() const {
    SettleBackground();
    return raw();
  }

 private:
  // Runs cut to the bound.
  void clippedHLine(int x1, int x2, int y, uint32_t colour);
  void clippedVLine(int x, int y1, int y2, uint32_t colour);
  bool cutBox(int x, int y, int w, int h, zelRect& cut) const;
  uint32_t* raw() const { return reinterpret_cast<uint32_t*>(m_pData); }
  void fillWaitingRow(int y) const;
  // Settles what drawing source on rows top..bottom reaches.
  void settleFor(const Bitmap& source, int top, int bottom) const;

  Brush m_Brush;
  uint32_t m_nStyle = 0;
  Point m_Cur;
  Point m_Origin;
  zelRect m_Bound;
  int32_t m_nKey = -1;
  struct WaitingFill;
  mutable std::unique_ptr<WaitingFill> m_pWaiting;
};

PaintPort* zelPaintPort_Create(int width, int height);
// A canvas cleared later (PaintPort(width, height, true)): the caller
// settles its background before it is read as a bitmap.
PaintPort* zelPaintPort_CreateClearedLater(int width, int height);
void zelPaintPort_Destroy(PaintPort* p);
void zelPaintPort_SetValue(PaintPort* p, int key, long value);
void zelPaintPort_MoveTo(PaintPort* p, int x, int y);
void zelPaintPort_LineTo(PaintPort* p, int x, int y);
void zelPaintPort_Rectangle(PaintPort* p, int l, int t, int r, int b);
void zelPaintPort_Ellipse(PaintPort* p, int l, int t, int r, int b);
void zelPaintPort_FillBackground(PaintPort* p, int colour);
void zelPaintPort_FillRectangleAround(PaintPort* p, int l, int t, int r, int b, int colour,
                                      const std::vector<zelRect>& holes);
void zelPaintPort_SizeText(PaintPort* p, const char* text, int length, int w, int h, ZEL_DRVFONT* font);
void zelPaintPort_Bitmap(PaintPort* p, Bitmap* bitmap);
void zelPaintPort_TailorBitmap(PaintPort* p, int sx, int sy, int w, int h, Bitmap* bitmap);
void zelPaintPort_StretchBitmap(PaintPort* p, int w, int h, Bitmap* bitmap);
void zelPaintPort_BlendBitmap(PaintPort* p, int x, int y, int w, int h, Bitmap* bitmap, const unsigned char* alpha,
                              uint32_t back, const zelRect& show);
void zelPaintPort_GetImage(PaintPort* p, int x, int y, int w, int h, unsigned char* buffer);
void zelPaintPort_Text(PaintPort* p, const char* text, int length, ZEL_DRVFONT* font);
void zelPaintPort_Line(PaintPort* p, int x1, int y1, int x2, int y2);
void zelPaintPort_Pixel(PaintPort* p, int x, int y);
void zelPaintPort_GetCurrentPosition(PaintPort* p, int* xy);
unsigned char* zelPaintPort_GetData(PaintPort* p);
void zelPaintPort_FillBackgroundLater(PaintPort* p, int colour, const std::vector<zelRect>& holes);
void zelPaintPort_SettleBackground(PaintPort* p);
long zelPaintPort_GetPixel(PaintPort* p, int x, int y);
void zelPaintPort_Flush();
