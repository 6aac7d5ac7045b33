// A decoded picture: GIF, JPEG, BMP or PNG data turned into frames held as
// toolkit bitmaps, with the animation state its owners drive and the 16-bit
// composition of animated GIFs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

class Bitmap;
class zelRect;
struct read_info;

// One frame. Position and size are only meaningful for GIF frames.
struct _BitmapNode {
  int32_t m_lWidth = 0;
  int32_t m_lHeight = 0;
  int32_t m_lLeft = 0;
  int32_t m_lTop = 0;
  Bitmap* m_hBitmap = nullptr;
  _BitmapNode* m_pNext = nullptr;
  uint8_t m_nTransIndex = 0;
  uint8_t m_fTransparent = 0;
  uint8_t m_nDisposal = 0;
  int32_t m_lDelay = 0;
};

class _Image {
 public:
  _Image() = default;
  // Owners call remove(); the destructor leaves everything to them.
  ~_Image() = default;
  _Image(const _Image&) = delete;
  _Image& operator=(const _Image&) = delete;

  // Recognition by the first bytes.
  static bool isGif(const unsigned char* data, long n);
  static bool isJPG(const unsigned char* data, long n);
  static bool isBMP(const unsigned char* data, long n);
  static bool isPNG(const unsigned char* data, long n);

  // Decodes data of any known format, adding its frames. 1 on success.
  int create(const unsigned char* data, long n);
  int createByBMP(const unsigned char* data, long n);
  int createByGif(const unsigned char* data, long n);
  int createByJPG(const unsigned char* data, long n);
  int createByPNG(const unsigned char* data, int n);

  // Appends a frame made from the decode buffers; 0 when it cannot be made.
  int createBitmap();
  void removeSource();
  void remove();

  bool isValid() const { return m_lFrames > 0; }
  bool isAniGif() const { return m_lFrames > 1; }
  // One still frame with no transparency (a JPEG, BMP or a PNG without
  // alpha): drawn at any size it covers every pixel of its box.
  bool isOpaque() const { return m_lFrames == 1 && m_lFileType != 1 && !m_pAlpha; }
  int filetype() const { return m_lFileType; }
  Bitmap* getBitmapHandle() const;
  void setBitmapHandle(void* bitmap);
  int isLastFrame() const;

  // Drawing the current frame on a view port (draw) or a paint port.
  void draw(void* viewPort, long x, long y, long w, long h);
  void drawMemDC(void* paintPort, long x, long y, long w, long h);
  void tailordrawMemDC(void* paintPort, long x, long y, long sx, long sy, long w, long h);
  void saveBackImage(void* paintPort, zelRect& from, zelRect& to, long w, long h);

  // Animation.
  int nextFrame();
  void setdelaytime();
  void DisposalDraw();
  void DisposalDraw(_BitmapNode* node);
  void ReDrawVPdata(int prev, int cur, _BitmapNode* node);
  void _bitmap256to64k(_BitmapNode* node);
  void _fill256to64k(_BitmapNode* node, uint16_t colour);
  void _stretch_VPto64k(uint16_t* dst, const uint16_t* src, long w, long h, uint16_t key);

  // The 65536-colour form of a colour value 0xTTBBGGRR.
  static uint16_t to64k(uint32_t colour) {
    return static_cast<uint16_t>(((colour & 0xF8) << 8) | ((colour & 0xFC00) >> 5) | ((colour & 0xF80000) >> 19));
  }

  // The lowest of the six green bits of a 65536-colour value; ports drop it
  // when they draw such a value.
  static constexpr uint16_t kGreenLowBit = 0x0020;

  // GIF decoding is on unless the browser's configuration switches it off.
  static void setGifEnabled(bool on);
  static bool gifEnabled();

  // Pictures above this many pixels are refused before anything is
  // allocated for them.
  static constexpr size_t kMaxPixels = size_t(64) << 20;
  // True when w x h is a usable picture size within the cap.
  static bool sizeAllowed(long w, long h);
  // Each GIF frame also keeps a palette, a bitmap and a node (about 1.2 KB
  // however few its pixels): a file of more frames is refused whole, so a
  // body of tiny frames cannot cost more than some tens of MB. Frame
  // numbers fit the 16-bit current-frame field.
  static constexpr int32_t kMaxGifFrames = 16384;

  int32_t m_lWidth = 0;
  int32_t m_lHeight = 0;
  int32_t m_lColors = 0;
  uint32_t* m_pPalette = nullptr;
  unsigned char* m_pPixels = nullptr;
  unsigned char* m_pBackStore = nullptr;
  int32_t m_lBackWidth = 0;
  int32_t m_lBackHeight = 0;
  uint16_t* m_pCompose = nullptr;
  int32_t m_lFrames = 0;
  int32_t m_lFileType = 0;
  int32_t m_lFrameLeft = 0;
  int32_t m_lFrameTop = 0;
  uint8_t m_fNeedBack = 0;
  _BitmapNode* m_pTail = nullptr;
  _BitmapNode* m_pHead = nullptr;
  _BitmapNode* m_pCurNode = nullptr;
  uint8_t m_nBackIndex = 0;
  uint8_t m_fUserFlag = 0;
  int32_t m_lDelay = 0;
  int32_t m_lElapsed = 0;
  int32_t m_lLoops = 0;
  int32_t m_lLoopsDone = 1;
  int16_t m_nCurFrame = 0;
  int16_t m_nPrevFrame = -1;
  uint8_t m_fAnimated = 0;
  uint8_t m_fRestorePrev = 0;
  // Where an animation's composition is transparent (uncovered, or cleared
  // by a frame's disposal) it holds this value: the screen's background
  // colour with kGreenLowBit set. Frame pixels of that very value are
  // written without the bit, which looks the same on every port.
  uint16_t m_wBackColor = 0;
  read_info* m_pReader = nullptr;
  // A PNG with pixels that are not opaque: each pixel's alpha (255 opaque),
  // the frame's width x height. The frame holds those pixels composed over
  // m_nAlphaBack (0x00BBGGRR); drawing lays them over what lies under the
  // picture instead. Null for every other picture.
  std::unique_ptr<unsigned char[]> m_pAlpha;
  uint32_t m_nAlphaBack = 0;

 private:
  int readGif();
  _BitmapNode* frameAt(int index) const;
  // The frame every drawing shows (the current one, brought back into range).
  _BitmapNode* frameToShow();
  // Both kinds of port draw still pictures and one-frame GIFs as they are;
  // what is left is the frame to compose (null: nothing more to draw).
  template <class Target>
  _BitmapNode* drawUncomposed(const Target& target, long x, long y, long w, long h);
  void appendNode(_BitmapNode* node);
  int drawAnimationOnView(void* viewPort, long x, long y, long w, long h);
};
