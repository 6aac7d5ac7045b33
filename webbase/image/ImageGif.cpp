// A GIF file into the frames of an image: one 256-colour bitmap per image
// block, with each frame's place, transparency, disposal and delay.
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "toolkit/device/ReadInfo.h"
#include "toolkit/draw/PixelStore.h"
#include "webbase/image/DecodeBudget.h"
#include "webbase/image/GifDecoder.h"
#include "webbase/image/Image.h"

namespace {
int u16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// Skips data sub-blocks up to and including their terminator.
bool skipSubBlocks(read_info* reader) {
  for (;;) {
    unsigned char len = 0;
    if (!bMemReadCopy(reader, &len, 1)) return false;
    if (len == 0) return true;
    if (!bMemSkip(reader, len)) return false;
  }
}

// The last graphic control block read.
struct GraphicControl {
  bool seen = false;  // and still applies to the next image
  unsigned char packed = 0;
  int delay = 0;
  unsigned char transIndex = 0;
  // Transparent index of the most recent block, applying or not.
  bool lastTransparent = false;
  unsigned char lastTransIndex = 0;
};

bool readGraphicControl(read_info* reader, GraphicControl& gce) {
  unsigned char len = 0;
  unsigned char block[4];
  if (!bMemReadCopy(reader, &len, 1) || !bMemReadCopy(reader, block, 4)) return false;
  // A longer first sub-block than the usual four bytes is skipped whole, so
  // its remaining bytes are not taken for sub-block lengths.
  if (len > 4 && !bMemSkip(reader, len - 4u)) return false;
  gce.seen = true;
  gce.packed = block[0];
  gce.delay = u16(block + 1);
  gce.transIndex = block[3];
  gce.lastTransparent = (block[0] & 1) != 0;
  gce.lastTransIndex = block[3];
  return skipSubBlocks(reader);
}

// The "NETSCAPE" "2.0" block's loop count, plus one (0 stays 0: without end).
bool readApplication(read_info* reader, int& loops) {
  unsigned char len = 0;
  const unsigned char* id = nullptr;
  if (!bMemReadCopy(reader, &len, 1) || !bMemRead(reader, id, 11)) return false;
  if (std::memcmp(id, "NETSCAPE2.0", 11) == 0) {
    unsigned char sub[4];
    if (!bMemReadCopy(reader, sub, 4)) return false;
    if (sub[1] == 1) {
      loops = u16(sub + 2);
      if (loops != 0) ++loops;
    }
  }
  return skipSubBlocks(reader);
}
}  // namespace

int _Image::createByGif(const unsigned char* data, long n) {
  m_fNeedBack = 1;
  if (!gifEnabled()) return 0;
  m_lFileType = 1;
  // Offsets within the file are kept in 32-bit fields.
  if (!data || n <= 0 || n > INT_MAX - 1024) return 0;
  read_info reader{data, static_cast<unsigned>(n), 0};
  m_pReader = &reader;
  zelPixels_Free(m_pPixels);
  m_pPixels = nullptr;
  int result = readGif();
  m_pReader = nullptr;
  return result;
}

static_assert(_Image::kMaxGifFrames <= INT16_MAX, "frame numbers are 16-bit");

int _Image::readGif() {
  read_info* reader = m_pReader;
  const unsigned char* header = nullptr;
  if (!bMemRead(reader, header, 6) || !isGif(header, 6)) return 0;

  unsigned char screen[7];
  if (!bMemReadCopy(reader, screen, 7)) {
    remove();
    return 0;
  }
  if (m_lFrames > 0) remove();
  // remove() forgets the file type; the frames to come are GIF frames.
  m_lFileType = 1;
  const int screenWidth = u16(screen);
  const int screenHeight = u16(screen + 2);
  if (screenWidth > 0 && screenHeight > 0 && !sizeAllowed(screenWidth, screenHeight)) {
    remove();
    return 0;
  }
  m_nBackIndex = screen[5];
  unsigned char globalTable[256 * 3] = {};
  const bool hasGlobal = (screen[4] & 0x80) != 0;
  const unsigned globalCount = 2u << (screen[4] & 7);
  if (hasGlobal && !bMemReadCopy(reader, globalTable, globalCount * 3)) {
    remove();
    return 0;
  }
  // The composition marks what the frames leave uncovered with the screen's
  // background colour; its lowest green bit, which no port shows, is set so
  // that no frame pixel is taken for it.
  const unsigned char* back = globalTable + 3 * m_nBackIndex;
  m_wBackColor = static_cast<uint16_t>(to64k(back[0] | (back[1] << 8) | (back[2] << 16)) | kGreenLowBit);

  int loops = 1;
  GraphicControl gce;
  // What the frames together hold; one picture never takes more than the
  // cap, however many frames its file repeats.
  size_t decodedPixels = 0;
  bool clears = false;  // some frame restores its area to the background
  for (;;) {
    unsigned char separator = 0;
    if (!bMemReadCopy(reader, &separator, 1)) break;
    if (separator == '!') {
      unsigned char label = 0;
      if (!bMemReadCopy(reader, &label, 1)) break;
      bool ok;
      if (label == 0xF9) {
        ok = readGraphicControl(reader, gce);
      } else if (label == 0xFF) {
        // Encoders put the loop block between the first frame's control
        // block and its image; the frame keeps its delay and transparency.
        ok = readApplication(reader, loops);
      } else {
        ok = skipSubBlocks(reader);
        gce.seen = false;
      }
      if (!ok) break;
      continue;
    }
    if (separator != ',') break;
    if (m_lFrames >= kMaxGifFrames) {
      std::printf("GIF refused: more than %d frames\n", static_cast<int>(kMaxGifFrames));
      std::fflush(stdout);
      remove();
      return 0;
    }

    unsigned char desc[9];
    if (!bMemReadCopy(reader, desc, 9)) break;
    unsigned char localTable[256 * 3];
    const bool hasLocal = (desc[8] & 0x80) != 0;
    const unsigned localCount = 2u << (desc[8] & 7);
    if (hasLocal && !bMemReadCopy(reader, localTable, localCount * 3)) break;
    const int left = u16(desc), top = u16(desc + 2), width = u16(desc + 4), height = u16(desc + 6);

    uint32_t palette[256] = {};
    if (hasGlobal)
      for (unsigned i = 0; i < globalCount; ++i)
        palette[i] = globalTable[3 * i] | (globalTable[3 * i + 1] << 8) | (globalTable[3 * i + 2] << 16);
    if (hasLocal)
      for (unsigned i = 0; i < localCount; ++i)
        palette[i] = localTable[3 * i] | (localTable[3 * i + 1] << 8) | (localTable[3 * i + 2] << 16);

    // A frame is at most 65535 x 65535; the pixel cap refuses it before
    // anything is allocated.
    if (width > 0 && height > 0 && !sizeAllowed(width, height)) {
      remove();
      return 0;
    }
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (pixelCount > kMaxPixels - decodedPixels) {
      std::printf("GIF refused: its frames exceed %zu Mpixel in all\n", kMaxPixels >> 20);
      std::fflush(stdout);
      remove();
      return 0;
    }
    // The frame's pixels become its bitmap, beside its palette.
    if (!decodeMayKeep(pixelCount + 256 * sizeof(uint32_t))) {
      remove();
      return 0;
    }
    decodedPixels += pixelCount;
    zelPixels_Free(m_pPixels);
    m_pPixels = new (std::nothrow) unsigned char[pixelCount > 0 ? pixelCount : 1]();
    delete[] m_pPalette;
    m_pPalette = new (std::nothrow) uint32_t[256];
    if (!m_pPixels || !m_pPalette) {
      removeSource();
      return 0;
    }
    std::memcpy(m_pPalette, palette, sizeof palette);

    GIFDecoder decoder;
    decoder.setInterlace((desc[8] & 0x40) != 0, height);
    int badCodes = 0;
    decoder.decoder(badCodes, reader, m_pPixels, width, height);
    m_lWidth = width;
    m_lHeight = height;
    m_lFrameLeft = left;
    m_lFrameTop = top;
    m_lColors = 256;

    const bool first = m_lFrames == 0;
    if (first && left == 0 && top == 0 && width == screenWidth && height == screenHeight) {
      bool showsThrough = gce.lastTransparent && pixelCount > 0 &&
                          std::memchr(m_pPixels, gce.lastTransIndex, pixelCount) != nullptr;
      if (!showsThrough) m_fNeedBack = 0;
    }
    if (!createBitmap()) {
      removeSource();
      return 0;
    }
    m_pCurNode = m_pTail;
    if (gce.seen) {
      m_pTail->m_lDelay = gce.delay;
      m_pTail->m_nDisposal = static_cast<uint8_t>((gce.packed >> 2) & 7);
      if (m_pTail->m_nDisposal == 3) m_fRestorePrev = 1;
      if (m_pTail->m_nDisposal == 2) clears = true;
      m_pTail->m_fTransparent = gce.packed & 1;
      if (m_pTail->m_fTransparent) m_pTail->m_nTransIndex = gce.transIndex;
    }
    gce.seen = false;
    delete[] m_pPalette;
    m_pPalette = nullptr;
  }

  m_lWidth = screenWidth;
  m_lHeight = screenHeight;
  m_pCurNode = m_pHead;
  m_lFrameLeft = m_lFrameTop = 0;
  if (m_lFrames > 1 && screenWidth > 0 && screenHeight > 0) {
    if (!decodeMayKeep(static_cast<size_t>(screenWidth) * screenHeight * sizeof(uint16_t))) {
      remove();
      return 0;
    }
    delete[] m_pCompose;
    m_pCompose = new (std::nothrow) uint16_t[static_cast<size_t>(screenWidth) * screenHeight]();
  }
  // A cleared area shows what lies under the picture, as an uncovered one
  // does.
  if (clears) m_fNeedBack = 1;
  if (m_lFrames == 1) m_fNeedBack = 0;
  removeSource();
  setdelaytime();
  m_fAnimated = 1;
  m_lLoops = loops;
  return 1;
}
