// Screen drawing without clipping: the frame-buffer cursor CP with its
// raster modes, and the static screen operations of Display. Screen pixels
// are 32-bit words 0xAARRGGBB; a colour 0xTTBBGGRR becomes the word with
// alpha 255 - TT (and a pixel read back becomes a colour by the same rule).
// Nothing here takes a lock: callers hold the drawing lock.
#pragma once
#include <cstdint>

#include "toolkit/core/Geometry.h"

class Bitmap;

// Colour value <-> screen pixel word (the conversion is its own inverse).
inline uint32_t zelColorToPixel(uint32_t c) {
  return ((c ^ 0xFF000000u) & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

class CP {
 public:
  typedef void (*PixelOp)(unsigned long colour);
  typedef void (*RunOp)(long count, unsigned long colour);

  static void initial();
  static void move(long x, long y) { position = x + y * stride; }
  static void trans(int index) { transparent = index; }
  static void setMode(long m);
  static long getMode() { return Mode; }

  static void NORMAL_pixel(unsigned long colour);
  static void AND_pixel(unsigned long colour);
  static void OR_pixel(unsigned long colour);
  static void XOR_pixel(unsigned long colour);
  static void NORMAL_hLine(long count, unsigned long colour);
  static void AND_hLine(long count, unsigned long colour);
  static void OR_hLine(long count, unsigned long colour);
  static void XOR_hLine(long count, unsigned long colour);

  // Column of count pixels down from the position (wrapping at the end of
  // the frame buffer).
  static void drawVLine(int count, unsigned long colour);
  static void copyHLine(int count, const unsigned long* colours);
  // Palette colours of the indexes, copy mode whatever the raster mode;
  // the index `transparent` is skipped.
  static void copyHLineIndex(int count, const unsigned char* indexes, const uint32_t* palette);
  static void getHLine(int count, unsigned long* out);
  static void clear(unsigned long colour);
  // One pixel through the raster mode, then one step on (the position stays
  // on the last pixel of the frame buffer).
  static void pixelAndStep(unsigned long colour) {
    pixel(colour);
    step();
  }
  static void step() {
    if (position + 1 < count) ++position;
  }
  static uint32_t readColor() { return zelColorToPixel(base[position]); }

  static PixelOp pixel;
  static RunOp hLine;
  static long Mode;
  static int transparent;
  static long position;
  static long stride;
  static long count;
  static uint32_t* base;
  static int xres;
  static int yres;
};

// A saved screen block: position, size, then w x h colour values.
struct zelScreenBlock {
  int x;
  int y;
  int w;
  int h;
  uint32_t colours[1];
};

class Display {
 public:
  static void Initial(int mode);
  static void Release();
  static int GetMode() { return static_cast<int>(CP::getMode()); }
  static void SetMode(int m) { CP::setMode(m); }
  static int GetColors() { return 0x1000000; }

  static void DrawPixel(int x, int y, int colour);
  static void DrawHLine(int x1, int x2, int y, int colour, unsigned char unused = 255);
  static void DrawVLine(int x, int y1, int y2, int colour);
  static void DrawRectangle(int left, int top, int right, int bottom, int colour);
  static void Clear(unsigned long colour);
  // Rows of 32-bit colour values (whatever `colours` asks for, which must be
  // 32768, 65536 or 0x1000000).
  static void Grab(int left, int top, int right, int bottom, int colours, unsigned char* out);
  static void SaveBlock(int x, int y, int w, int h, zelScreenBlock* block);
  static void RestoreBlock(const zelScreenBlock* block);
  static int BlockBufferSize(int w, int h);

  // Pictures: (x, y) is where the part's top-left lands on the screen; the
  // part is in the unclipped picture's coordinates.
  static void DrawPattern(int x, int y, const Bitmap* bitmap, const zelRect* part, int ink, int background,
                          int slant);
  static void DrawGrayScalePattern(int x, int y, const Bitmap* bitmap, const zelRect* part, int ink,
                                   int background, int slant);
  static void DrawBiGrayScalePattern(int x, int y, const Bitmap* bitmap, const zelRect* part, int c1, int c2,
                                     int c3, int slant);
  static void DrawBitmap(int x, int y, const Bitmap* bitmap, const zelRect* part, int key);
  static void StretchBitmap(int x, int y, int w, int h, const Bitmap* bitmap, const zelRect* part, int key);
  // As StretchBitmap for a true-colour picture with an alpha per picture
  // pixel, laid over the screen (see PaintPort::BlendBitmap).
  static void BlendBitmap(int x, int y, int w, int h, const Bitmap* bitmap, const zelRect* part,
                          const unsigned char* alpha, uint32_t back);

  // True when the whole rectangle lies on the screen (drawing elsewhere
  // would write outside the mapped memory).
  static bool OnScreen(int left, int top, int right, int bottom) {
    return left >= 0 && top >= 0 && right < CP::xres && bottom < CP::yres && left <= right && top <= bottom;
  }
};

// Nearest-neighbour scalers behind Display::StretchBitmap.
void _stretch_bitmap256(int x, int y, int w, int h, const Bitmap& bitmap, const zelRect* part, int key);
void _stretch_bitmap32768(int x, int y, int w, int h, const Bitmap& bitmap, const zelRect* part);
void _stretch_bitmapTRUECOLOR(int x, int y, int w, int h, const Bitmap& bitmap, const zelRect* part);
