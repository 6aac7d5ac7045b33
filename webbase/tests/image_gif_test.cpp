// GIF files into frames: ImageMagick's files against its own decode, and
// hand-made files for the block structure, animation fields and LZW limits.
#include <cstring>

#include "ImageTestKit.h"
#include "toolkit/device/ReadInfo.h"
#include "webbase/image/GifDecoder.h"

using namespace imagetest;

namespace {

// The lowest green bit, which no port shows.
constexpr uint16_t kGreenLow = 0x0020;

class GifFiles : public RegistryTest {
 protected:
  static void SetUpTestSuite() {
    const std::string c = kConvert;
    ASSERT_TRUE(sh(c + " rose: +dither -colors 200 " + path("g89.gif")));
    ASSERT_TRUE(sh(c + " rose: +dither -colors 64 gif87:" + path("g87.gif")));
    ASSERT_TRUE(sh(c + " rose: +dither -colors 128 -interlace GIF " + path("gi.gif")));
    ASSERT_TRUE(sh(c + " rose: -alpha set -channel A -fx '(i>10&&i<30&&j>10&&j<25)?0:1' +channel +dither -colors 64 " +
                   path("gt.gif")));
    ASSERT_TRUE(sh(c + " -size 300x200 gradient:red-blue -swirl 200 +dither -colors 256 " + path("big.gif")));
  }
};

// Every pixel as ImageMagick reads it; its transparent pixels must be the
// frame's transparent index.
void expectSameAsMagick(const std::string& file) {
  SCOPED_TRACE(file);
  _Image image;
  ASSERT_EQ(decode(image, readFile(file)), 1);
  ASSERT_EQ(image.m_lFrames, 1);
  const _BitmapNode* node = image.m_pHead;
  const Bitmap* bitmap = node->m_hBitmap;
  ASSERT_EQ(bitmap->Colors(), 256);
  const int w = bitmap->Width(), h = bitmap->Height();
  const Bytes ref = magickRGBA(file);
  ASSERT_EQ(ref.size(), size_t(w) * h * 4);
  int mismatches = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = &ref[(size_t(y) * w + x) * 4];
      unsigned char index = bitmap->Data()[size_t(y) * w + x];
      bool ok;
      if (p[3] == 0)
        ok = node->m_fTransparent && index == node->m_nTransIndex;
      else
        ok = pixelAt(bitmap, x, y) == RGB{p[0], p[1], p[2]} && !(node->m_fTransparent && index == node->m_nTransIndex);
      if (!ok && ++mismatches < 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(mismatches, 0);
  image.remove();
}

TEST_F(GifFiles, DecodeToMagickPixels) {
  for (const char* f : {"g89.gif", "g87.gif", "gi.gif", "gt.gif", "big.gif"}) expectSameAsMagick(path(f));
}

TEST_F(GifFiles, StillPictureFields) {
  _Image image;
  ASSERT_EQ(decode(image, readFile(path("g87.gif"))), 1);
  EXPECT_EQ(image.filetype(), 1);
  EXPECT_EQ(image.m_fAnimated, 1);
  EXPECT_EQ(image.m_lLoops, 1);
  EXPECT_EQ(image.m_fNeedBack, 0);
  EXPECT_EQ(image.m_pCompose, nullptr);
  EXPECT_EQ(image.m_pCurNode, image.m_pHead);
  EXPECT_EQ(image.m_pPixels, nullptr);
  EXPECT_EQ(image.m_pPalette, nullptr);
  EXPECT_EQ(image.m_pReader, nullptr);
  image.remove();
}

// The three-frame animation: loop count, delays, disposals, and each
// composed frame against ImageMagick's coalesced frames in 5-6-5; where a
// frame with disposal 2 was cleared (transparent in ImageMagick), the
// composition holds the transparent mark, and nowhere else (the lowest
// green bit, which no port shows, aside).
TEST_F(GifFiles, AnimationComposesLikeMagickCoalesce) {
  const std::string file = path("anim.gif");
  ASSERT_TRUE(magickAnimation(file, 3));
  const Bytes data = readFile(file);
  const unsigned char* ns =
      static_cast<const unsigned char*>(memmem(data.data(), data.size(), "NETSCAPE2.0", 11));
  ASSERT_NE(ns, nullptr);
  const int fileLoops = ns[13] | (ns[14] << 8);

  _Image image;
  ASSERT_EQ(decode(image, data), 1);
  ASSERT_EQ(image.m_lFrames, 3);
  EXPECT_EQ(image.m_lLoops, fileLoops + 1);
  // The area frame 1 clears shows what lies under the picture.
  EXPECT_EQ(image.m_fNeedBack, 1);
  ASSERT_NE(image.m_pCompose, nullptr);
  const int delays[] = {10, 20, 30}, disposals[] = {0, 2, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(frame(image, i)->m_lDelay, delays[i]) << i;
    EXPECT_EQ(frame(image, i)->m_nDisposal, disposals[i]) << i;
  }
  EXPECT_EQ(image.m_lDelay, 10);

  const int w = 60, h = 40;
  const Bytes coalesced = magickCoalesced(file);
  ASSERT_EQ(coalesced.size(), size_t(w) * h * 4 * 3);

  // Twice round, as an owner runs it: compose, show, move on.
  for (int step = 0; step < 6; ++step) {
    const int i = step % 3;
    ASSERT_EQ(image.m_nCurFrame, i);
    image.ReDrawVPdata(image.m_nPrevFrame, image.m_nCurFrame, frame(image, image.m_nCurFrame));
    image.m_nPrevFrame = image.m_nCurFrame;
    int mismatches = 0;
    for (int p = 0; p < w * h; ++p) {
      const unsigned char* c = &coalesced[(size_t(i) * w * h + p) * 4];
      const uint16_t got = image.m_pCompose[p];
      const bool ok = c[3] == 0 ? got == image.m_wBackColor
                                : got != image.m_wBackColor && (got | kGreenLow) == (to565(c[0], c[1], c[2]) | kGreenLow);
      if (!ok && ++mismatches < 5)
        ADD_FAILURE() << "frame " << i << " pixel " << p % w << "," << p / w;
    }
    EXPECT_EQ(mismatches, 0) << "frame " << i;
    EXPECT_EQ(image.isLastFrame(), i == 2 ? 1 : 0);
    EXPECT_EQ(image.nextFrame(), 1);
  }
  image.remove();
}

// Hand-made files.

class HandMadeGif : public RegistryTest {};

TEST_F(HandMadeGif, LoopCountsAndDelays) {
  struct Case {
    int fileLoops;  // -1: no NETSCAPE block
    int loops;
  } cases[] = {{-1, 1}, {0, 0}, {3, 4}, {65535, 65536}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileLoops);
    GifFile g = screenOf(4, 4);
    g.loops = c.fileLoops;
    GifFrame f = solidFrame(0, 0, 4, 4, 1);
    f.control = true;
    f.delay = 300;  // the bytes 0x2C 0x01
    g.frames = {f, f};
    _Image image;
    ASSERT_EQ(decode(image, writeGif(g)), 1);
    EXPECT_EQ(image.m_lLoops, c.loops);
    EXPECT_EQ(frame(image, 0)->m_lDelay, 300);
    EXPECT_EQ(image.m_lDelay, 300);
    image.remove();
  }
}

// A comment between a control block and its image cancels the block.
TEST_F(HandMadeGif, CommentCancelsControlBlock) {
  GifFile g = screenOf(4, 4);
  GifFrame f = solidFrame(0, 0, 4, 4, 1);
  f.control = true;
  f.delay = 50;
  f.transparent = true;
  f.transIndex = 1;
  f.disposal = 2;
  g.frames = {f};
  g.extraBeforeImage = {'!', 0xFE, 3, 'a', 'b', 'c', 0};
  _Image image;
  ASSERT_EQ(decode(image, writeGif(g)), 1);
  EXPECT_EQ(image.m_pHead->m_lDelay, 0);
  EXPECT_EQ(image.m_pHead->m_fTransparent, 0);
  EXPECT_EQ(image.m_pHead->m_nDisposal, 0);
  image.remove();
}

TEST_F(HandMadeGif, NeedBackAndCompositionBuffer) {
  struct Case {
    const char* name;
    std::vector<GifFrame> frames;
    bool firstTransparent;
    uint8_t needBack;
    bool compose;
  } cases[] = {
      {"one small frame", {solidFrame(1, 1, 2, 2, 1)}, false, 0, false},
      {"two frames, first small", {solidFrame(1, 1, 2, 2, 1), solidFrame(0, 0, 4, 4, 2)}, false, 1, true},
      {"two frames, first covers", {solidFrame(0, 0, 4, 4, 1), solidFrame(1, 1, 2, 2, 2)}, false, 0, true},
      {"first covers with its transparent index", {solidFrame(0, 0, 4, 4, 1), solidFrame(0, 0, 4, 4, 2)}, true, 1,
       true},
      {"first of the screen's size at an offset", {solidFrame(1, 0, 4, 4, 1), solidFrame(0, 0, 4, 4, 2)}, false, 1,
       true},
      {"first covers, a later one is cleared", {solidFrame(0, 0, 4, 4, 1), clearedFrame(1, 1, 2, 2, 2)}, false, 1,
       true},
      {"one frame, cleared", {clearedFrame(0, 0, 4, 4, 1)}, false, 0, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    GifFile g = screenOf(4, 4);
    g.frames = c.frames;
    if (c.firstTransparent) {
      g.frames[0].control = true;
      g.frames[0].transparent = true;
      g.frames[0].transIndex = 1;
    }
    _Image image;
    ASSERT_EQ(decode(image, writeGif(g)), 1);
    EXPECT_EQ(image.m_fNeedBack, c.needBack);
    EXPECT_EQ(image.m_pCompose != nullptr, c.compose);
    EXPECT_EQ(image.m_lWidth, 4);
    EXPECT_EQ(image.m_lHeight, 4);
    EXPECT_EQ(frame(image, 0)->m_lLeft, c.frames[0].left);
    image.remove();
  }
}

// An interlaced 7-row frame: file rows go to 0, 4, 2, 6, 1, 3, 5.
TEST_F(HandMadeGif, InterlacedRowOrder) {
  for (int height : {7, 1, 2, 3, 8, 17}) {
    SCOPED_TRACE(height);
    GifFile g = screenOf(3, height);
    GifFrame f = solidFrame(0, 0, 3, height, 0);
    f.interlaced = true;
    for (int line = 0; line < height; ++line)
      for (int x = 0; x < 3; ++x) f.pixels[size_t(line) * 3 + x] = static_cast<unsigned char>(line);
    g.frames = {f};
    std::vector<int> order;
    for (int pass = 0; pass < 4; ++pass)
      for (int r = (int[]){0, 4, 2, 1}[pass]; r < height; r += (int[]){8, 8, 4, 2}[pass]) order.push_back(r);
    _Image image;
    ASSERT_EQ(decode(image, writeGif(g)), 1);
    const unsigned char* px = image.m_pHead->m_hBitmap->Data();
    for (int line = 0; line < height; ++line) EXPECT_EQ(px[size_t(order[line]) * 3], line) << "line " << line;
    image.remove();
  }
}

TEST_F(HandMadeGif, PaletteGlobalThenLocal) {
  GifFile g = screenOf(2, 1);
  GifFrame f = solidFrame(0, 0, 2, 1, 0);
  f.pixels = {0, 5};
  f.localTable = {1, 2, 3, 4, 5, 6};  // two entries over the global 16
  g.frames = {f};
  _Image image;
  ASSERT_EQ(decode(image, writeGif(g)), 1);
  const uint32_t* pal = image.m_pHead->m_hBitmap->Palette();
  EXPECT_EQ(pal[0], 0x030201u);
  EXPECT_EQ(pal[1], 0x060504u);
  const auto& ramp = g.globalTable;
  EXPECT_EQ(pal[5], uint32_t(ramp[15] | ramp[16] << 8 | ramp[17] << 16));
  EXPECT_EQ(pal[200], 0u);
  image.remove();
}

// The LZW decoder on its own.
Bytes imageData(const Bytes& gif) {
  // Skips header, screen, table (16 entries) and the image descriptor.
  size_t at = 6 + 7 + 48 + 10;
  return Bytes(gif.begin() + at, gif.end());
}

TEST(GifLzw, ResultsAndLimits) {
  GifFile g = screenOf(4, 2);
  GifFrame f = solidFrame(0, 0, 4, 2, 3);
  g.frames = {f};
  const Bytes good = imageData(writeGif(g));

  struct Case {
    const char* name;
    Bytes data;
    int width, height;
    int result;
  } cases[] = {
      {"whole frame", good, 4, 2, GIFDecoder::kDone},
      {"more rows than the frame", good, 8, 0, GIFDecoder::kRowsExhausted},
      {"code size 10", Bytes{10, 2, 0xFF, 0xFF, 0}, 4, 2, GIFDecoder::kBadCodeSize},
      {"code size 1", Bytes{1, 2, 0xFF, 0xFF, 0}, 4, 2, GIFDecoder::kBadCodeSize},
      {"no data", Bytes{}, 4, 2, GIFDecoder::kBadCodeSize},
      {"data end before the end code", Bytes(good.begin(), good.begin() + 3), 4, 2, GIFDecoder::kDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    read_info reader{c.data.data(), static_cast<unsigned>(c.data.size()), 0};
    std::vector<unsigned char> px(size_t(c.width) * (c.height > 0 ? c.height : 1), 0);
    GIFDecoder d;
    d.setInterlace(false, c.height);
    int bad = -1;
    EXPECT_EQ(d.decoder(bad, &reader, px.data(), c.width, c.height), c.result);
    EXPECT_EQ(bad, 0);
  }
}

// Garbage codes: codes beyond the next free slot are counted, nothing is
// written outside the frame, and the reader ends after the image data.
TEST(GifLzw, GarbageCodesStayInBounds) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    Bytes data = {8};
    unsigned s = seed;
    for (int block = 0; block < 4; ++block) {
      data.push_back(255);
      for (int i = 0; i < 255; ++i) {
        s = s * 1103515245u + 12345u;
        data.push_back(static_cast<unsigned char>(s >> 16));
      }
    }
    data.push_back(0);
    data.push_back(';');
    read_info reader{data.data(), static_cast<unsigned>(data.size()), 0};
    std::vector<unsigned char> px(16 * 16, 0);
    GIFDecoder d;
    d.setInterlace(seed % 2 == 0, 16);
    int bad = 0;
    d.decoder(bad, &reader, px.data(), 16, 16);
    ASSERT_EQ(reader.consumed, data.size() - 1) << seed;
  }
}

// A frame whose code size is out of range is still added, all zeros.
TEST_F(HandMadeGif, BadCodeSizeStillAddsFrame) {
  GifFile g = screenOf(4, 4);
  g.frames = {solidFrame(0, 0, 4, 4, 7), solidFrame(0, 0, 4, 4, 7)};
  Bytes data = writeGif(g);
  // The first frame's minimum code size byte follows its descriptor.
  data[6 + 7 + 48 + 10] = 10;
  _Image image;
  ASSERT_EQ(decode(image, data), 1);
  ASSERT_GE(image.m_lFrames, 1);
  const Bitmap* b = image.m_pHead->m_hBitmap;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b->Data()[i], 0);
  image.remove();
}

TEST_F(HandMadeGif, HostileFilesAreRefusedOrCut) {
  struct Case {
    const char* name;
    Bytes data;
    int result;
  } cases[] = {
      {"header only", Bytes{'G', 'I', 'F', '8', '9', 'a'}, 0},
      {"screen 65535 x 65535 with a frame", [] {
         GifFile g = screenOf(65535, 65535);
         g.frames = {solidFrame(0, 0, 2, 2, 1), solidFrame(0, 0, 2, 2, 1)};
         return writeGif(g);
       }(), 0},
      {"frame 65535 x 65535", [] {
         GifFile g = screenOf(4, 4);
         GifFrame f = solidFrame(0, 0, 1, 1, 1);
         g.frames = {f};
         Bytes d = writeGif(g);
         d[6 + 7 + 48 + 5] = d[6 + 7 + 48 + 6] = d[6 + 7 + 48 + 7] = d[6 + 7 + 48 + 8] = 0xFF;
         return d;
       }(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _Image image;
    EXPECT_EQ(decode(image, c.data), c.result);
    EXPECT_EQ(image.m_lFrames, 0);
    image.remove();
  }
}

// The frames of one picture together stay within 64 Mpixel: a file that
// repeats big empty frames is refused whole, with a message, once the next
// frame would pass the cap (every case stays within about 130 MB even
// where the cap is missing).
TEST_F(HandMadeGif, FramesTogetherAreCapped) {
  struct Case {
    const char* name;
    int side, count;
    int result;
  } cases[] = {
      {"64 frames of 1024 x 1024: exactly the cap", 1024, 64, 1},
      {"65 frames of 1024 x 1024", 1024, 65, 0},
      {"two empty 8000 x 8000 frames", 8000, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifFile g = screenOf(c.side, c.side);
    GifFrame empty;
    empty.width = empty.height = c.side;
    g.frames.assign(size_t(c.count), empty);
    _Image image;
    testing::internal::CaptureStdout();
    const int result = decode(image, writeGif(g));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(image.m_lFrames, c.result ? c.count : 0);
    if (c.result) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_EQ(said, "GIF refused: its frames exceed 64 Mpixel in all\n");
      EXPECT_EQ(image.m_pHead, nullptr);
      EXPECT_EQ(image.m_pPixels, nullptr);
      EXPECT_EQ(image.m_pCompose, nullptr);
    }
    image.remove();
  }
}

// Each frame costs about 1.2 KB besides its pixels, so the frame count is
// capped too: a file of a million 1 x 1 frames (23 MB, well within the body
// cap) is refused whole with a message instead of taking over a GB.
TEST_F(HandMadeGif, FrameCountIsCapped) {
  GifFile g = screenOf(1, 1);
  const Bytes head = writeGif(g);  // ends with the trailer
  GifFrame tiny = solidFrame(0, 0, 1, 1, 3);
  tiny.control = true;
  g.frames.push_back(tiny);
  const Bytes one = writeGif(g);
  const Bytes frameBytes(one.begin() + static_cast<long>(head.size()) - 1, one.end() - 1);
  struct Case {
    const char* name;
    int count;
    int result;
  } cases[] = {
      {"the most frames taken", _Image::kMaxGifFrames, 1},
      {"one frame more", _Image::kMaxGifFrames + 1, 0},
      {"a million frames", 1000000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file(head.begin(), head.end() - 1);
    file.reserve(file.size() + frameBytes.size() * size_t(c.count) + 1);
    for (int i = 0; i < c.count; ++i) file.insert(file.end(), frameBytes.begin(), frameBytes.end());
    file.push_back(';');
    _Image image;
    testing::internal::CaptureStdout();
    const int result = decode(image, file);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(image.m_lFrames, c.result ? c.count : 0);
    EXPECT_EQ(said, c.result ? "" : "GIF refused: more than 16384 frames\n");
    if (c.result) {
      EXPECT_EQ(frame(image, c.count - 1)->m_lWidth, 1);
    }
    image.remove();
  }
}

// Only a frame's transparent index is transparent: a frame pixel in the
// screen's background colour stays opaque in the composition, and the area
// of a frame with disposal 2 becomes transparent whatever its own palette
// holds at the background index. Disposal 3 is not undone: the frame stays.
TEST_F(HandMadeGif, DisposalsAndTheBackgroundColour) {
  GifFile g = screenOf(4, 1);
  g.backIndex = 2;
  GifFrame first = clearedFrame(0, 0, 2, 1, 2);  // opaque, the background colour
  first.localTable = {9, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 6};
  GifFrame kept = solidFrame(2, 0, 1, 1, 4);
  kept.control = true;
  kept.disposal = 3;
  GifFrame keyed = solidFrame(3, 0, 1, 1, 5);
  keyed.control = true;
  keyed.transparent = true;
  keyed.transIndex = 5;
  g.frames = {first, kept, keyed};
  _Image image;
  ASSERT_EQ(decode(image, writeGif(g)), 1);
  const auto& t = g.globalTable;
  EXPECT_EQ(image.m_wBackColor, to565(t[6], t[7], t[8]) | kGreenLow);
  const uint16_t mark = image.m_wBackColor;
  const uint16_t background = to565(t[6], t[7], t[8]);
  const uint16_t four = to565(t[12], t[13], t[14]);
  std::fill(image.m_pCompose, image.m_pCompose + 4, mark);
  struct Step {
    int prev, cur;
    std::vector<uint16_t> compose;
  } steps[] = {
      {-1, 0, {to565(7, 7, 7), to565(7, 7, 7), mark, mark}},
      {0, 1, {mark, mark, four, mark}},
      {1, 2, {mark, mark, four, mark}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.cur);
    if (s.prev >= 0) {
      image.m_nPrevFrame = static_cast<int16_t>(s.prev);
      image.DisposalDraw();
    }
    image.ReDrawVPdata(s.prev, s.cur, frame(image, s.cur));
    EXPECT_EQ(std::vector<uint16_t>(image.m_pCompose, image.m_pCompose + 4), s.compose);
  }
  // A global-palette frame pixel of exactly the background colour.
  GifFile h = screenOf(2, 1);
  h.backIndex = 2;
  h.frames = {solidFrame(0, 0, 2, 1, 2), solidFrame(0, 0, 1, 1, 3)};
  _Image plain;
  ASSERT_EQ(decode(plain, writeGif(h)), 1);
  plain.ReDrawVPdata(-1, 0, frame(plain, 0));
  EXPECT_NE(plain.m_pCompose[0], plain.m_wBackColor);
  EXPECT_EQ(plain.m_pCompose[0] | kGreenLow, background | kGreenLow);
  plain.remove();
  image.remove();
}

// Frames anywhere, however big their offsets, compose and dispose inside
// the picture only (ASan watches the composition buffer).
TEST_F(HandMadeGif, FramesOutsideTheScreenAreClipped) {
  GifFile g = screenOf(10, 10);
  GifFrame a = solidFrame(0, 0, 10, 10, 1);
  GifFrame b = clearedFrame(8, 8, 5, 5, 2);
  GifFrame c = clearedFrame(200, 200, 3, 3, 3);
  GifFrame d = solidFrame(65535 - 2, 0, 3, 3, 4);
  g.frames = {a, b, c, d};
  g.backIndex = 5;
  _Image image;
  ASSERT_EQ(decode(image, writeGif(g)), 1);
  ASSERT_EQ(image.m_lFrames, 4);
  const uint32_t* pal = image.m_pHead->m_hBitmap->Palette();
  auto colour = [&](int i) { return to565(pal[i] & 0xFF, (pal[i] >> 8) & 0xFF, (pal[i] >> 16) & 0xFF); };
  for (int step = 0; step < 8; ++step) {
    image.ReDrawVPdata(image.m_nPrevFrame, image.m_nCurFrame, frame(image, image.m_nCurFrame));
    image.m_nPrevFrame = image.m_nCurFrame;
    if (image.m_nCurFrame == 1) {
      EXPECT_EQ(image.m_pCompose[9 * 10 + 9], colour(2));
      EXPECT_EQ(image.m_pCompose[7 * 10 + 7], colour(1));
    }
    if (image.m_nCurFrame == 2) {
      EXPECT_EQ(image.m_pCompose[9 * 10 + 9], image.m_wBackColor);
    }
    image.nextFrame();
  }
  image.remove();
}

}  // namespace
