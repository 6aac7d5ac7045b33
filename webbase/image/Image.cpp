/*
 * Turns encoded picture bytes into a linked list of frames and steps an animation through it.
 * create() picks a decoder by signature; frames join the list through appendNode(), as a ready
 * bitmap (BMP) or from the pixel and palette buffers that createBitmap() hands over. nextFrame()
 * moves the current index, and frameToShow() brings it into range before looking the frame up.
 * remove() releases the frames together with any buffers not handed over.
 */
#include "webbase/image/Image.h"

#include <atomic>
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/PixelStore.h"
#include "webbase/image/DecodeBudget.h"
#include "webbase/image/PngReader.h"

namespace {
// Starts on: the signage applications show GIFs whether or not the browser
// (whose configuration can switch them off) ever runs.
std::atomic<bool> g_gifEnabled{true};
}  // namespace

void _Image::setGifEnabled(bool on) { g_gifEnabled.store(on); }
bool _Image::gifEnabled() { return g_gifEnabled.load(); }

// Divides instead of multiplying, so huge sizes cannot overflow the test: for h = 8192 the
// quotient is 8192, so 8192 x 8192 passes and a width of 8193 does not.
bool _Image::sizeAllowed(long w, long h) {
  if (w <= 0 || h <= 0) return false;
  return static_cast<size_t>(w) <= kMaxPixels / static_cast<size_t>(h);
}

bool _Image::isGif(const unsigned char* data, long n) {
  return data && n > 5 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

bool _Image::isJPG(const unsigned char* data, long n) { return data && n > 1 && data[0] == 0xFF && data[1] == 0xD8; }

bool _Image::isBMP(const unsigned char* data, long n) { return data && n > 5 && data[0] == 'B' && data[1] == 'M'; }

bool _Image::isPNG(const unsigned char* data, long n) { return data && n > 7 && readpng2_check_sig(data, 8); }

int _Image::create(const unsigned char* data, long n) {
  if (isGif(data, n)) return createByGif(data, n);
  if (isJPG(data, n)) return createByJPG(data, n);
  if (isBMP(data, n)) return createByBMP(data, n);
  if (isPNG(data, n)) {
    if (n > INT_MAX) return 0;
    return createByPNG(data, static_cast<int>(n));
  }
  return 0;
}

int _Image::createByBMP(const unsigned char* data, long n) {
  if (!data || n <= 0 || n > INT_MAX) return 0;
  Bitmap* bitmap = zelBitmap_Decode(reinterpret_cast<const char*>(data), static_cast<int>(n));
  if (!bitmap) return 0;
  zelBitmapInfo info{0, 0, 0};
  zelBitmap_GetInfo(bitmap, &info);
  // Negative sizes count as 0, since widening them to size_t would give enormous values. The
  // charge is 4 bytes a pixel: 100 x 50 asks for 20000.
  if (!decodeMayKeep(static_cast<size_t>(std::max(0, info.width)) * static_cast<size_t>(std::max(0, info.height)) * 4)) {
    zelBitmap_Release(bitmap);
    return 0;
  }
  m_lWidth = info.width;
  m_lHeight = info.height;
  auto* node = new _BitmapNode;
  node->m_hBitmap = bitmap;
  appendNode(node);
  return 1;
}

void _Image::appendNode(_BitmapNode* node) {
  // A null tail means an empty list. m_lFrames must match the list's length, because the frame
  // stepping takes its range from it.
  if (m_pTail)
    m_pTail->m_pNext = node;
  else
    m_pHead = node;
  m_pTail = node;
  ++m_lFrames;
}

// The decode buffers (allocated with new[]) become the bitmap's own rows and
// palette: a picture is not copied once more on its way to the screen.
int _Image::createBitmap() {
  if (!m_pPixels || !sizeAllowed(m_lWidth, m_lHeight)) return 0;
  Bitmap* bitmap = nullptr;
  if (m_lFileType == 1 && m_lColors <= 256) {
    if (!m_pPalette) return 0;
    // The bitmap is declared with 256 colours, so the slots the file left unset are zeroed; the
    // palette array must have room for all 256.
    if (m_lColors < 256) std::fill(m_pPalette + std::max(0, static_cast<int>(m_lColors)), m_pPalette + 256, 0u);
    bitmap = new (std::nothrow) UserBitmap(m_lWidth, m_lHeight, 256, m_pPixels, m_pPalette);
    // The bitmap now owns the palette; clearing the pointer keeps removeSource() from freeing it.
    // If the allocation failed, both buffers stay with this object.
    if (bitmap) m_pPalette = nullptr;
  } else {
    bitmap = new (std::nothrow) UserBitmap(m_lWidth, m_lHeight, 0x1000000, m_pPixels, nullptr);
  }
  if (!bitmap) return 0;
  m_pPixels = nullptr;
  auto* node = new _BitmapNode;
  node->m_hBitmap = bitmap;
  if (m_lFileType == 1) {
    node->m_lWidth = m_lWidth;
    node->m_lHeight = m_lHeight;
    node->m_lLeft = m_lFrameLeft;
    node->m_lTop = m_lFrameTop;
  }
  appendNode(node);
  return 1;
}

void _Image::removeSource() {
  delete[] m_pPalette;
  m_pPalette = nullptr;
  zelPixels_Free(m_pPixels);
  m_pPixels = nullptr;
}

void _Image::remove() {
  m_lFrames = 0;
  removeSource();
  for (_BitmapNode* node = m_pHead; node;) {
    _BitmapNode* next = node->m_pNext;
    zelBitmap_Release(node->m_hBitmap);
    delete node;
    node = next;
  }
  m_pHead = m_pTail = m_pCurNode = nullptr;
  m_lWidth = m_lHeight = 0;
  m_lColors = 0;
  m_lFileType = 0;
  m_pAlpha.reset();
  delete[] m_pBackStore;
  m_pBackStore = nullptr;
  m_lBackWidth = m_lBackHeight = 0;
  delete[] m_pCompose;
  m_pCompose = nullptr;
}

Bitmap* _Image::getBitmapHandle() const { return m_pHead ? m_pHead->m_hBitmap : nullptr; }

void _Image::setBitmapHandle(void* bitmap) {
  if (!m_pHead || !m_pHead->m_hBitmap) return;
  // The alpha belongs to the frame's own pixels.
  if (m_pHead->m_hBitmap != bitmap) m_pAlpha.reset();
  m_pHead->m_hBitmap = static_cast<Bitmap*>(bitmap);
}

int _Image::isLastFrame() const { return m_fAnimated && m_lFrames > 1 && m_nCurFrame == m_lFrames - 1 ? 1 : 0; }

_BitmapNode* _Image::frameAt(int index) const {
  if (index < 0) return nullptr;
  _BitmapNode* node = m_pHead;
  for (int i = 0; node && i < index; ++i) node = node->m_pNext;
  return node;
}

_BitmapNode* _Image::frameToShow() {
  // The index can be stale, for instance after remove(), which leaves m_nCurFrame alone. With an
  // empty list it becomes 0 and frameAt() returns null.
  if (m_nCurFrame < 0 || m_nCurFrame >= m_lFrames) {
    bool runsDone = m_lLoops != 0 && m_lLoops < m_lLoopsDone;
    m_nCurFrame = static_cast<int16_t>(runsDone && m_lFrames > 0 ? m_lFrames - 1 : 0);
  }
  return frameAt(m_nCurFrame);
}

void _Image::setdelaytime() {
  if (m_nCurFrame >= 0 && m_nCurFrame < m_lFrames) {
    if (_BitmapNode* node = frameAt(m_nCurFrame)) m_lDelay = node->m_lDelay;
  }
}

int _Image::nextFrame() {
  // Must run before the index moves, while m_nCurFrame still names the frame being left.
  DisposalDraw();
  if (m_lFrames <= 1) return 0;
  int next = m_nCurFrame + 1;
  if (next > m_lFrames - 1) {
    // m_lLoops of 0 repeats without end; with 3, the animation holds its last frame once
    // m_lLoopsDone reaches 4. The result is 1 even when the frame stays the same.
    bool runsDone = m_lLoops != 0 && m_lLoops < m_lLoopsDone;
    next = runsDone ? m_lFrames - 1 : 0;
  }
  m_nCurFrame = static_cast<int16_t>(next);
  return 1;
}
