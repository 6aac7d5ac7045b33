/*
 * Draws straight into the frame buffer the device layer maps. The operations of Display check the
 * active flag and mostly the rectangle too, place the cursor of CP, then write pixels or runs,
 * largely through the two function pointers that setMode() switches between raster modes. All
 * state of CP is static, so one cursor and one mode serve every caller. Display::Initial has to
 * run first: until it has set the extents they are 0 and OnScreen() refuses every rectangle.
 */
#include "toolkit/draw/Display.h"

#include <algorithm>
#include <cstring>

#include "toolkit/draw/FrameBuffer.h"
#include "toolkit/device/HardwareInit.h"

CP::PixelOp CP::pixel = CP::NORMAL_pixel;
CP::RunOp CP::hLine = CP::NORMAL_hLine;
long CP::Mode = 0;
int CP::transparent = -1;
long CP::position = 0;
long CP::stride = 0;
long CP::count = 0;
uint32_t* CP::base = nullptr;
int CP::xres = 0;
int CP::yres = 0;

namespace {
// Only the low 32 bits of the colour count. Red, 0x000000FF, becomes the opaque pixel word
// 0xFFFF0000.
inline uint32_t px(unsigned long colour) { return zelColorToPixel(static_cast<uint32_t>(colour)); }
}  // namespace

void CP::initial() {
  Mode = 0;
  transparent = -1;
  pixel = NORMAL_pixel;
  hLine = NORMAL_hLine;
}

// A mode outside 0 to 3 is recorded and reported by getMode(), but the operations of the previous
// mode stay in force.
void CP::setMode(long m) {
  Mode = m;
  switch (m) {
    case 0: pixel = NORMAL_pixel; hLine = NORMAL_hLine; break;
    case 1: pixel = AND_pixel; hLine = AND_hLine; break;
    case 2: pixel = OR_pixel; hLine = OR_hLine; break;
    case 3: pixel = XOR_pixel; hLine = XOR_hLine; break;
    default: break;
  }
}

void CP::NORMAL_pixel(unsigned long colour) { base[position] = px(colour); }
void CP::AND_pixel(unsigned long colour) { base[position] &= px(colour); }
void CP::OR_pixel(unsigned long colour) { base[position] |= px(colour); }
// Works on the whole word, alpha byte included, so drawing the same colour twice restores the
// pixel.
void CP::XOR_pixel(unsigned long colour) { base[position] ^= px(colour); }

void CP::NORMAL_hLine(long n, unsigned long colour) { std::fill_n(base + position, n, px(colour)); }
void CP::AND_hLine(long n, unsigned long colour) {
  const uint32_t v = px(colour);
  uint32_t* p = base + position;
  for (long i = 0; i < n; ++i) p[i] &= v;
}
void CP::OR_hLine(long n, unsigned long colour) {
  const uint32_t v = px(colour);
  uint32_t* p = base + position;
  for (long i = 0; i < n; ++i) p[i] |= v;
}
void CP::XOR_hLine(long n, unsigned long colour) {
  const uint32_t v = px(colour);
  uint32_t* p = base + position;
  for (long i = 0; i < n; ++i) p[i] ^= v;
}

// Each pixel goes through the current raster mode. With 640 x 480 pixels and a stride of 640, a
// step down from position 306565 gives 307205, which wraps to 5: the same column in the top row.
void CP::drawVLine(int n, unsigned long colour) {
  for (int i = 0; i < n; ++i) {
    pixel(colour);
    position += stride;
    if (position >= count) position -= count;
  }
}

// Copies whatever the raster mode is and leaves the position alone. Nothing is checked here, so
// the caller must know that n pixels fit.
void CP::copyHLine(int n, const unsigned long* colours) {
  uint32_t* p = base + position;
  for (int i = 0; i < n; ++i) p[i] = px(colours[i]);
}

void CP::copyHLineIndex(int n, const unsigned char* indexes, const uint32_t* palette) {
  uint32_t* p = base + position;
  for (int i = 0; i < n; ++i) {
    // The default `transparent` of -1 equals no unsigned byte, so every index is drawn until
    // trans() sets one.
    if (indexes[i] != transparent) p[i] = zelColorToPixel(palette[indexes[i]]);
  }
}

void CP::getHLine(int n, unsigned long* out) {
  const uint32_t* p = base + position;
  for (int i = 0; i < n; ++i) out[i] = zelColorToPixel(p[i]);
}

void CP::clear(unsigned long colour) {
  if (!g_fZelDrvDisplayActive || !base) return;
  std::fill_n(base, static_cast<size_t>(xres) * yres, px(colour));
}

void Display::Initial(int mode) {
  zelGUI_hardware_init(mode);
  CP::position = 0;
  CP::base = static_cast<uint32_t*>(zelGUI_get_FB_Base());
  const int bpp = zelGUI_get_bits_per_pixel();
  if (CP::base && bpp >= 8) {
    // The pitch is in bytes and the stride in pixels: 2560 bytes at 32 bits per pixel give 640.
    // The test for at least 8 bits keeps the divisor from being 0.
    CP::stride = zelGUI_get_Pitch() / (bpp / 8);
    CP::xres = zelGUI_get_ResolutionX();
    CP::yres = zelGUI_get_ResolutionY();
    // Rows longer than the visible width would need the pitch in every
    // bound below; the device is always set up with rows of 4 x xres.
    if (CP::stride != CP::xres) CP::xres = std::min<long>(CP::xres, CP::stride);
    CP::count = static_cast<long>(CP::xres) * CP::yres;
  } else {
    // Without a usable buffer the cleared flag stops the drawing operations, and the zero extents
    // make OnScreen() fail as well.
    g_fZelDrvDisplayActive = 0;
    CP::base = nullptr;
    CP::stride = 0;
    CP::count = 0;
    CP::xres = 0;
    CP::yres = 0;
  }
  CP::initial();
}

void Display::Release() { zelGUI_hardware_release(); }

void Display::DrawPixel(int x, int y, int colour) {
  if (!g_fZelDrvDisplayActive || !OnScreen(x, y, x, y)) return;
  CP::move(x, y);
  CP::pixel(static_cast<uint32_t>(colour));
}

// A run that crosses a screen edge or has x1 > x2 is dropped whole, not clipped. Both ends are
// drawn: 10 to 12 is 3 pixels.
void Display::DrawHLine(int x1, int x2, int y, int colour, unsigned char) {
  if (!g_fZelDrvDisplayActive || !OnScreen(x1, y, x2, y)) return;
  CP::move(x1, y);
  CP::hLine(x2 - x1 + 1, static_cast<uint32_t>(colour));
}

void Display::DrawVLine(int x, int y1, int y2, int colour) {
  if (!g_fZelDrvDisplayActive || !OnScreen(x, y1, x, y2)) return;
  CP::move(x, y1);
  CP::drawVLine(y2 - y1 + 1, static_cast<uint32_t>(colour));
}

void Display::DrawRectangle(int left, int top, int right, int bottom, int colour) {
  if (!g_fZelDrvDisplayActive || !OnScreen(left, top, right, bottom)) return;
  const long n = right - left + 1;
  for (int y = top; y <= bottom; ++y) {
    // hLine leaves the position at the start of its run, so each row has to be placed anew.
    CP::move(left, y);
    CP::hLine(n, static_cast<uint32_t>(colour));
  }
}

void Display::Clear(unsigned long colour) {
  if (g_fZelDrvDisplayActive) CP::clear(colour);
}

void Display::Grab(int left, int top, int right, int bottom, int colours, unsigned char* out) {
  if (!g_fZelDrvDisplayActive || !out || !OnScreen(left, top, right, bottom)) return;
  if (colours != 32768 && colours != 65536 && colours != 0x1000000) return;
  const int w = right - left + 1;
  for (int y = top; y <= bottom; ++y) {
    const uint32_t* src = CP::base + static_cast<long>(y) * CP::stride + left;
    // Output rows are packed w values apart, not a screen stride apart, so `out` needs 4 * w * h
    // bytes, aligned for 32-bit access.
    uint32_t* dst = reinterpret_cast<uint32_t*>(out) + static_cast<size_t>(y - top) * w;
    for (int i = 0; i < w; ++i) dst[i] = zelColorToPixel(src[i]);
  }
}

void Display::SaveBlock(int x, int y, int w, int h, zelScreenBlock* block) {
  if (!g_fZelDrvDisplayActive || !block || w <= 0 || h <= 0) return;
  // The header is filled in before Grab() tests the rectangle. For a block partly off the screen
  // the colours stay unwritten, and RestoreBlock() refuses that same rectangle.
  block->x = x;
  block->y = y;
  block->w = w;
  block->h = h;
  Grab(x, y, x + w - 1, y + h - 1, 0x1000000, reinterpret_cast<unsigned char*>(block->colours));
}

void Display::RestoreBlock(const zelScreenBlock* block) {
  if (!g_fZelDrvDisplayActive || !block || !OnScreen(block->x, block->y, block->x + block->w - 1,
                                                     block->y + block->h - 1))
    return;
  for (int row = 0; row < block->h; ++row) {
    CP::move(block->x, block->y + row);
    const uint32_t* src = block->colours + static_cast<size_t>(row) * block->w;
    for (int i = 0; i < block->w; ++i) {
      // Written directly, so a restore gives back the saved pixels even while an AND, OR or XOR
      // mode is set.
      CP::base[CP::position] = zelColorToPixel(src[i]);
      CP::step();
    }
  }
}

// Sized for what SaveBlock writes: the header and 32-bit values.
int Display::BlockBufferSize(int w, int h) { return 4 * w * h + 16; }
