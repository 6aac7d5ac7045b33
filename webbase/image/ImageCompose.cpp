// The 16-bit composition of animated GIFs: frames drawn with their
// transparency, disposed, and the composition scaled.
#include <algorithm>

#include "toolkit/draw/Bitmap.h"
#include "webbase/image/Image.h"

namespace {
// The part of a frame that lies on the picture, in frame coordinates.
struct Clip {
  long x0, y0, x1, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Clip clipToPicture(const _BitmapNode* node, long frameW, long frameH, long picW, long picH) {
  Clip c;
  c.x0 = std::max(0L, -static_cast<long>(node->m_lLeft));
  c.y0 = std::max(0L, -static_cast<long>(node->m_lTop));
  c.x1 = std::min(frameW, picW - node->m_lLeft);
  c.y1 = std::min(frameH, picH - node->m_lTop);
  return c;
}

bool isFrameBitmap(const Bitmap* bitmap) {
  return bitmap && bitmap->Colors() == 256 && bitmap->Data() && bitmap->Palette();
}
}  // namespace

// Frames reaching outside the picture are clipped to it.
void _Image::_bitmap256to64k(_BitmapNode* node) {
  if (!m_pCompose || !node || !isFrameBitmap(node->m_hBitmap)) return;
  const Bitmap* bitmap = node->m_hBitmap;
  const long bw = bitmap->Width(), bh = bitmap->Height();
  if (m_lHeight < bh) return;
  const Clip c = clipToPicture(node, bw, bh, m_lWidth, m_lHeight);
  if (c.empty()) return;
  uint16_t colours[256];
  const uint32_t* palette = bitmap->Palette();
  for (int i = 0; i < 256; ++i) {
    colours[i] = to64k(palette[i]);
    // An opaque pixel is never taken for the transparent mark.
    if (colours[i] == m_wBackColor) colours[i] ^= kGreenLowBit;
  }
  const bool keyed = node->m_fTransparent != 0;
  const unsigned char key = node->m_nTransIndex;
  for (long y = c.y0; y < c.y1; ++y) {
    const unsigned char* src = bitmap->Data() + static_cast<size_t>(y) * bw;
    uint16_t* dst = m_pCompose + static_cast<size_t>(node->m_lTop + y) * m_lWidth + node->m_lLeft;
    for (long x = c.x0; x < c.x1; ++x) {
      if (keyed && src[x] == key) continue;
      dst[x] = colours[src[x]];
    }
  }
}

void _Image::_fill256to64k(_BitmapNode* node, uint16_t colour) {
  if (!m_pCompose || !node || !node->m_hBitmap) return;
  const long bw = node->m_hBitmap->Width(), bh = node->m_hBitmap->Height();
  const Clip c = clipToPicture(node, bw, bh, m_lWidth, m_lHeight);
  if (c.empty()) return;
  for (long y = c.y0; y < c.y1; ++y) {
    uint16_t* dst = m_pCompose + static_cast<size_t>(node->m_lTop + y) * m_lWidth + node->m_lLeft;
    std::fill(dst + c.x0, dst + c.x1, colour);
  }
}

// Disposal 2 makes the frame's area transparent again (the screen's
// background, whatever the frame's own palette holds at the background
// index). Disposal 3 (back to the previous picture) is not undone: the
// frame stays, as with disposal 1.
void _Image::DisposalDraw(_BitmapNode* node) {
  if (!node || node->m_nDisposal != 2 || !isFrameBitmap(node->m_hBitmap)) return;
  if (m_lHeight < node->m_hBitmap->Height()) return;
  _fill256to64k(node, m_wBackColor);
}

void _Image::DisposalDraw() {
  if (m_lFrames <= 0 || m_nPrevFrame == -1) return;
  if (m_nPrevFrame >= m_lFrames || m_nPrevFrame < 0) m_nPrevFrame = 0;
  DisposalDraw(frameAt(m_nPrevFrame));
}

void _Image::ReDrawVPdata(int prev, int cur, _BitmapNode* node) {
  if (!m_pCompose) return;
  const int last = m_lFrames - 1;
  // Draws frames from..to in order, disposing each but the last; a run from
  // the first frame starts on a clear picture.
  auto drawRun = [this](int from, int to) {
    if (from == 0) std::fill(m_pCompose, m_pCompose + static_cast<size_t>(m_lWidth) * m_lHeight, m_wBackColor);
    _BitmapNode* n = frameAt(from);
    for (int i = from; i <= to && n; ++i, n = n->m_pNext) {
      _bitmap256to64k(n);
      if (i < to) DisposalDraw(n);
    }
  };
  if (cur != 0 && cur < prev) {
    drawRun(0, cur);
  } else if (cur == prev + 1 || (cur == 0 && prev == last)) {
    _bitmap256to64k(node);
  } else if (prev < cur) {
    drawRun(prev + 1, cur);
  } else if (prev == 0 && cur == 0) {
    _bitmap256to64k(frameAt(0));
  }
}

void _Image::_stretch_VPto64k(uint16_t* dst, const uint16_t* src, long w, long h, uint16_t key) {
  const long long W = m_lWidth, H = m_lHeight;
  if (!dst || !src || w <= 0 || h <= 0 || W <= 0 || H <= 0) return;
  for (long y = 0; y < h; ++y) {
    long long sy = ((y + 1) * H + h - 1) / h - 1;
    sy = std::clamp(sy, 0LL, H - 1);
    const uint16_t* srow = src + sy * W;
    uint16_t* drow = dst + static_cast<size_t>(y) * w;
    for (long x = 0; x < w; ++x) {
      long long sx = w >= W ? ((x + 1) * W + w - 1) / w - 1 : (x * W + w - 1) / w;
      sx = std::clamp(sx, 0LL, W - 1);
      if (srow[sx] != key) drow[x] = srow[sx];
    }
  }
}
