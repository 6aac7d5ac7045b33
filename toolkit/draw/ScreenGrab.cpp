// Reading the screen back for applications.
#include "toolkit/draw/ScreenGrab.h"

#include <new>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/Display.h"
#include "toolkit/draw/Graphic.h"
#include "toolkit/winsys/WinSys.h"

unsigned char* zelWinSys_GrabScreen(int left, int top, int right, int bottom, int colours) {
  const int w = right - left + 1;
  const int h = bottom - top + 1;
  if (w <= 0 || h <= 0) return new (std::nothrow) unsigned char[1];
  // The grab writes 32-bit colours for every count it serves, so the array
  // is sized for that rather than for the count's own row length.
  size_t rowBytes = Bitmap::BytePerRow(w, colours);
  if (colours == 32768 || colours == 65536 || colours == 0x1000000) rowBytes = 4 * static_cast<size_t>(w);
  auto* out = new (std::nothrow) unsigned char[rowBytes * static_cast<size_t>(h) + 1]();
  if (!out) return nullptr;
  WinSys* ws = WinSys::theWinSys();
  if (ws) ws->lock();
  {
    GraphicLock drawing;
    Display::Grab(left, top, right, bottom, colours, out);
  }
  if (ws) ws->unlock();
  return out;
}
