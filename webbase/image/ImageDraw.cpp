// Drawing an image's current frame on view ports and paint ports, and the
// background store behind animations that do not cover their picture.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/draw/ViewPort.h"
#include "webbase/image/Image.h"

namespace {
// Set to a frame's transparent index or to m_wBackColor just before a keyed draw and put back to
// -1 right after it, so that the key does not carry over to the next thing drawn on the port.
constexpr int kTransparentKey = 7;  // the ports' key-colour attribute
// Bytes in front of the pixels, both in m_pBackStore and in the buffer zelPaintPort_GetImage
// fills; every pixel access into either has to step over them.
constexpr size_t kStoreHeader = 16;

// The two kinds of port behind one set of calls.
struct ViewTarget {
  zelHVIEWPORT vp;
  void blend(const _Image& image, Bitmap* b, long x, long y, long w, long h, const zelRect& show) const {
    zelViewPort_BlendBitmap(vp, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h), b,
                            image.m_pAlpha.get(), image.m_nAlphaBack, show);
  }
  void moveTo(long x, long y) const { zelViewPort_MoveTo(vp, static_cast<int>(x), static_cast<int>(y)); }
  void key(long k) const { zelViewPort_SetValue(vp, kTransparentKey, k); }
  void bitmap(Bitmap* b) const { zelViewPort_Bitmap(vp, b); }
  void stretch(long w, long h, Bitmap* b) const {
    zelViewPort_StretchBitmap(vp, static_cast<int>(w), static_cast<int>(h), b);
  }
};

// Offers the same calls as ViewTarget, since drawSized, drawStill and drawUncomposed are templates
// that take either one. A call added to those templates is needed in both structs.
struct PaintTarget {
  PaintPort* pp;
  void blend(const _Image& image, Bitmap* b, long x, long y, long w, long h, const zelRect& show) const {
    zelPaintPort_BlendBitmap(pp, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h), b,
                             image.m_pAlpha.get(), image.m_nAlphaBack, show);
  }
  void moveTo(long x, long y) const { zelPaintPort_MoveTo(pp, static_cast<int>(x), static_cast<int>(y)); }
  void key(long k) const { zelPaintPort_SetValue(pp, kTransparentKey, k); }
  void bitmap(Bitmap* b) const { zelPaintPort_Bitmap(pp, b); }
  void stretch(long w, long h, Bitmap* b) const {
    zelPaintPort_StretchBitmap(pp, static_cast<int>(w), static_cast<int>(h), b);
  }
};

// Draws as is at the bitmap's own size, else scaled to (w, h).
template <class Target>
void drawSized(const Target& t, Bitmap* b, long w, long h, long ownW, long ownH) {
  if (w == ownW && h == ownH)
    t.bitmap(b);
  else
    t.stretch(w, h, b);
}

// The right and bottom edges are inclusive: x 10 with w 20 gives 10 to 29.
zelRect boxOf(long x, long y, long w, long h) {
  return zelRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w - 1), static_cast<int>(y + h - 1));
}

// True when the image's alpha goes with this frame.
bool hasAlpha(const _Image& image, const _BitmapNode* node) {
  // The alpha is used only with a single true-colour frame of exactly the image's size; any
  // mismatch makes the callers draw the bitmap without blending.
  const Bitmap* b = node->m_hBitmap;
  return image.m_pAlpha && image.m_lFrames == 1 && b && b->Colors() == 0x1000000 && b->Width() == image.m_lWidth &&
         b->Height() == image.m_lHeight;
}

// Still pictures, and GIFs of one frame (with the frame's transparency).
template <class Target>
void drawStill(const Target& t, const _Image& image, const _BitmapNode* node, long x, long y, long w, long h) {
  // The bitmap and stretch calls take no position, so the port is moved first; only blend is given
  // x and y itself.
  t.moveTo(x, y);
  if (image.m_lFileType != 1) {
    if (hasAlpha(image, node)) {
      t.blend(image, node->m_hBitmap, x, y, w, h, boxOf(x, y, w, h));
      return;
    }
    drawSized(t, node->m_hBitmap, w, h, image.m_lWidth, image.m_lHeight);
    return;
  }
  if (node->m_fTransparent) t.key(node->m_nTransIndex);
  // Measured against the frame's own bitmap, which may be smaller than the image: a 50 x 50 frame
  // asked for at 100 x 100 is stretched, even when the image itself is 100 x 100.
  drawSized(t, node->m_hBitmap, w, h, node->m_hBitmap->Width(), node->m_hBitmap->Height());
  if (node->m_fTransparent) t.key(-1);
}

struct BitmapRelease {
  void operator()(Bitmap* b) const { zelBitmap_Release(b); }
};
using BitmapHandle = std::unique_ptr<Bitmap, BitmapRelease>;

// Returns an empty handle when creation fails, which callers test before drawing. The handle
// releases only the bitmap; the pixel array belongs to the caller, and each caller keeps it alive
// until the handle is gone.
BitmapHandle bitmap64k(long w, long h, uint16_t* pixels) {
  return BitmapHandle(zelBitmap_Create(static_cast<int>(w), static_cast<int>(h), 65536,
                                       reinterpret_cast<unsigned char*>(pixels), nullptr));
}

// The port's own content shows where the composition is transparent. Ports
// scale 16-bit bitmaps without their key, so a picture drawn at another size
// is scaled here first, transparent mark and all.
void drawKeyedOnPort(const PaintTarget& t, _Image& image, long x, long y, long w, long h) {
  // Declared before the bitmap handle, so it is destroyed after the bitmap built on it.
  std::unique_ptr<uint16_t[]> scaled;
  uint16_t* pixels = image.m_pCompose;
  long bw = image.m_lWidth, bh = image.m_lHeight;
  if (w != image.m_lWidth || h != image.m_lHeight) {
    if (!_Image::sizeAllowed(w, h)) return;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    scaled.reset(new (std::nothrow) uint16_t[count]);
    if (!scaled) return;
    // _stretch_VPto64k leaves a destination pixel untouched where the source holds the key, so the
    // buffer must start out filled with the key or those places would be uninitialised.
    std::fill(scaled.get(), scaled.get() + count, image.m_wBackColor);
    image._stretch_VPto64k(scaled.get(), image.m_pCompose, w, h, image.m_wBackColor);
    pixels = scaled.get();
    bw = w;
    bh = h;
  }
  BitmapHandle b = bitmap64k(bw, bh, pixels);
  if (!b) return;
  t.moveTo(x, y);
  t.key(image.m_wBackColor);
  t.bitmap(b.get());
  t.key(-1);
}
}  // namespace

// Returns a node only for a GIF of several frames that has a composition, which the caller must
// then compose and draw. Null means there is nothing left to do: the picture was drawn here or
// cannot be drawn. Callers check m_lFrames first, because m_pHead is used without a test.
template <class Target>
_BitmapNode* _Image::drawUncomposed(const Target& target, long x, long y, long w, long h) {
  if (m_lFileType != 1) {
    if (m_pHead->m_hBitmap) drawStill(target, *this, m_pHead, x, y, w, h);
    return nullptr;
  }
  _BitmapNode* node = frameToShow();
  if (!node || !node->m_hBitmap) return nullptr;
  if (m_lFrames == 1) {
    drawStill(target, *this, node, x, y, w, h);
    return nullptr;
  }
  return m_pCompose ? node : nullptr;
}

void _Image::draw(void* viewPort, long x, long y, long w, long h) {
  if (!viewPort || m_lFrames <= 0) return;
  const ViewTarget t{reinterpret_cast<zelHVIEWPORT>(viewPort)};
  _BitmapNode* node = drawUncomposed(t, x, y, w, h);
  if (!node) return;
  if (!m_fNeedBack) {
    t.moveTo(x, y);
    // Brings m_pCompose from the last shown frame to the current one; going from 2 to 5 draws 3, 4
    // and 5. When both are the same later frame, the composition is left as it is and simply drawn
    // again.
    ReDrawVPdata(m_nPrevFrame, m_nCurFrame, node);
    BitmapHandle b = bitmap64k(m_lWidth, m_lHeight, m_pCompose);
    if (b) drawSized(t, b.get(), w, h, m_lWidth, m_lHeight);
    // Must follow ReDrawVPdata, which needs the old value to know which frames the composition
    // already holds.
    m_nPrevFrame = m_nCurFrame;
    return;
  }
  drawAnimationOnView(viewPort, x, y, w, h);
}

// The animation over the saved background: the owner saved it at the size
// it draws.
int _Image::drawAnimationOnView(void* viewPort, long x, long y, long w, long h) {
  // Needs m_pCompose to exist, which draw has established through drawUncomposed. A return of 0
  // leaves m_nPrevFrame alone, so the next call still composes from the frame last shown.
  if (!m_pBackStore || !sizeAllowed(w, h)) return 0;
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  // Keeps the copy of count pixels below within the store.
  if (static_cast<size_t>(m_lBackWidth) * static_cast<size_t>(m_lBackHeight) < count) return 0;
  std::unique_ptr<uint16_t[]> buffer(new (std::nothrow) uint16_t[count]);
  if (!buffer) return 0;
  const auto* store = reinterpret_cast<const uint16_t*>(m_pBackStore + kStoreHeader);
  // Store rows may be longer than the drawn ones, so they are copied one by one: with a store 120
  // wide and w 100, row 2 is read from pixel 240 and written at pixel 200.
  if (m_lBackWidth >= w && m_lBackHeight >= h) {
    for (long r = 0; r < h; ++r)
      std::memcpy(&buffer[static_cast<size_t>(r) * w], store + static_cast<size_t>(r) * m_lBackWidth, w * 2);
  } else {
    std::memcpy(buffer.get(), store, count * 2);
  }
  _BitmapNode* node = frameToShow();
  const size_t picture = static_cast<size_t>(m_lWidth) * static_cast<size_t>(m_lHeight);
  // Each pass of the animation starts on a clear picture; otherwise pixels of the previous pass
  // would stay where the first frame is transparent.
  if (m_nCurFrame == 0) std::fill(m_pCompose, m_pCompose + picture, m_wBackColor);
  ReDrawVPdata(m_nPrevFrame, m_nCurFrame, node);
  // Both ways skip pixels equal to m_wBackColor, so the saved background already in the buffer
  // shows there.
  if (w == m_lWidth && h == m_lHeight) {
    for (size_t i = 0; i < count; ++i)
      if (m_pCompose[i] != m_wBackColor) buffer[i] = m_pCompose[i];
  } else {
    _stretch_VPto64k(buffer.get(), m_pCompose, w, h, m_wBackColor);
  }
  BitmapHandle b = bitmap64k(w, h, buffer.get());
  if (b) {
    const ViewTarget t{reinterpret_cast<zelHVIEWPORT>(viewPort)};
    t.moveTo(x, y);
    t.bitmap(b.get());
  }
  m_nPrevFrame = m_nCurFrame;
  return 1;
}

void _Image::drawMemDC(void* paintPort, long x, long y, long w, long h) {
  if (!paintPort || m_lFrames <= 0) return;
  auto* port = static_cast<PaintPort*>(paintPort);
  const PaintTarget t{port};
  _BitmapNode* node = drawUncomposed(t, x, y, w, h);
  if (!node) return;
  if (m_fNeedBack) {
    // The grab happens before this frame is drawn, so it holds what was on the port beforehand. A
    // store that already exists is kept. If none can be made, nothing is drawn and m_nPrevFrame
    // does not advance.
    if (!m_pBackStore) {
      zelRect from(x, y, x + w - 1, y + h - 1);
      zelRect to(0, 0, w - 1, h - 1);
      saveBackImage(paintPort, from, to, w, h);
      if (!m_pBackStore) return;
    }
    if (m_nCurFrame == 0)
      std::fill(m_pCompose, m_pCompose + static_cast<size_t>(m_lWidth) * m_lHeight, m_wBackColor);
    ReDrawVPdata(m_nPrevFrame, m_nCurFrame, node);
    drawKeyedOnPort(t, *this, x, y, w, h);
  } else {
    ReDrawVPdata(m_nPrevFrame, m_nCurFrame, node);
    BitmapHandle b = bitmap64k(m_lWidth, m_lHeight, m_pCompose);
    t.moveTo(x, y);
    if (b) drawSized(t, b.get(), w, h, m_lWidth, m_lHeight);
  }
  // Advances even if no bitmap could be made, since the composition itself has moved on to the
  // current frame.
  m_nPrevFrame = m_nCurFrame;
}

// Draws part of the frame's own bitmap unscaled, without touching the composition or m_nPrevFrame.
void _Image::tailordrawMemDC(void* paintPort, long x, long y, long sx, long sy, long w, long h) {
  if (!paintPort || m_lFrames <= 0) return;
  _BitmapNode* node = m_lFileType == 1 ? frameToShow() : m_pHead;
  if (!node || !node->m_hBitmap) return;
  auto* port = static_cast<PaintPort*>(paintPort);
  // With x 100 and sx 30 the picture is placed at 70, so its column 30 lands on 100, where the
  // visible box begins.
  if (m_lFileType != 1 && hasAlpha(*this, node)) {
    // The part from (sx, sy) at (x, y): the whole picture placed so, shown
    // within the part's box.
    PaintTarget{port}.blend(*this, node->m_hBitmap, x - sx, y - sy, m_lWidth, m_lHeight, boxOf(x, y, w, h));
    return;
  }
  const bool keyed = m_lFileType == 1 && node->m_fTransparent;
  zelPaintPort_MoveTo(port, static_cast<int>(x), static_cast<int>(y));
  if (keyed) zelPaintPort_SetValue(port, kTransparentKey, node->m_nTransIndex);
  zelPaintPort_TailorBitmap(port, static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(w), static_cast<int>(h),
                            node->m_hBitmap);
  if (keyed) zelPaintPort_SetValue(port, kTransparentKey, -1);
}

// Rows of the grab that fall outside the store are cut off.
void _Image::saveBackImage(void* paintPort, zelRect& from, zelRect& to, long w, long h) {
  if (!paintPort) return;
  const long fw = from.getWidth(), fh = from.getHeight();
  if (!sizeAllowed(fw, fh) || !sizeAllowed(w, h)) return;
  const size_t grabBytes = static_cast<size_t>(fw) * static_cast<size_t>(fh) * 2 + kStoreHeader;
  // Allocated before the store is touched, so a failure here leaves the old store and its sizes
  // intact.
  std::unique_ptr<unsigned char[]> grab(new (std::nothrow) unsigned char[grabBytes]());
  if (!grab) return;

  // A store of the same size is reused, and pixels the new grab does not cover keep their earlier
  // content; a new store starts zeroed.
  if (!m_pBackStore || m_lBackWidth != w || m_lBackHeight != h) {
    delete[] m_pBackStore;
    m_pBackStore = new (std::nothrow) unsigned char[static_cast<size_t>(w) * static_cast<size_t>(h) * 2 + kStoreHeader]();
    if (!m_pBackStore) {
      // The sizes are cleared along with the pointer so that they never describe a store that is
      // gone.
      m_lBackWidth = m_lBackHeight = 0;
      return;
    }
    m_lBackWidth = static_cast<int32_t>(w);
    m_lBackHeight = static_cast<int32_t>(h);
  }
  zelPaintPort_GetImage(static_cast<PaintPort*>(paintPort), from.left(), from.top(), static_cast<int>(fw),
                        static_cast<int>(fh), grab.get());
  // Four 32-bit values fill the 16 header bytes exactly. drawAnimationOnView goes by m_lBackWidth
  // and m_lBackHeight, not by these.
  const uint32_t header[4] = {0, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
  std::memcpy(m_pBackStore, header, sizeof header);

  const auto* src = reinterpret_cast<const uint16_t*>(grab.get() + kStoreHeader);
  auto* dst = reinterpret_cast<uint16_t*>(m_pBackStore + kStoreHeader);
  // x0 and x1 are columns of the grab that land inside the store. With to.left() -5, fw 20 and w
  // 10 they are 5 and 15, so ten pixels go to store columns 0 to 9.
  const long x0 = std::max(0L, -static_cast<long>(to.left()));
  const long x1 = std::min(fw, w - to.left());
  if (x0 >= x1) return;
  for (long r = 0; r < fh; ++r) {
    const long row = to.top() + r;
    if (row < 0 || row >= h) continue;
    std::memcpy(dst + static_cast<size_t>(row) * w + to.left() + x0, src + static_cast<size_t>(r) * fw + x0,
                static_cast<size_t>(x1 - x0) * 2);
  }
}
