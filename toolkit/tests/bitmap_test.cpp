#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/TempBoxRoot.h"
#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/BmpDecoder.h"
#include "toolkit/draw/File.h"
#include "toolkit/device/ReadInfo.h"
#include "toolkit/winsys/WinObj.h"

using testing::HasSubstr;

namespace {

typedef std::vector<unsigned char> Bytes;

const char* kConvert = "/usr/bin/convert-im6.q16";

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void put16(Bytes& b, size_t at, unsigned v) {
  b[at] = v & 0xff;
  b[at + 1] = (v >> 8) & 0xff;
}
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xff;
}

// A BMP with a 40-byte (or OS/2 12-byte) header, the given colour table
// entries (blue, green, red[, 0]) and pixel bytes.
Bytes makeBmp(int w, int h, int bits, int compression, const Bytes& table, const Bytes& pixels,
              uint32_t colorsUsed = 0, int headerSize = 40) {
  Bytes b(14 + headerSize, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 14, headerSize);
  if (headerSize == 12) {
    put16(b, 18, w);
    put16(b, 20, h);
    put16(b, 22, 1);
    put16(b, 24, bits);
  } else if (headerSize >= 40) {
    put32(b, 18, static_cast<uint32_t>(w));
    put32(b, 22, static_cast<uint32_t>(h));
    put16(b, 26, 1);
    put16(b, 28, bits);
    put32(b, 30, compression);
    put32(b, 46, colorsUsed);
  }
  b.insert(b.end(), table.begin(), table.end());
  put32(b, 10, static_cast<uint32_t>(b.size()));
  b.insert(b.end(), pixels.begin(), pixels.end());
  put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// The colour of a decoded pixel, whatever the colour count.
uint32_t colourAt(const Bitmap& bmp, int x, int y) {
  if (bmp.Colors() == 256) return bmp.Palette()[bmp.Data()[static_cast<size_t>(y) * bmp.Width() + x]];
  uint32_t c;
  std::memcpy(&c, bmp.Data() + (static_cast<size_t>(y) * bmp.Width() + x) * 4, 4);
  return c;
}

uint32_t rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

class BitmapTest : public testing::Test {
 protected:
  void SetUp() override { WinObj::InitialObjMan(); }
  void TearDown() override { WinObj::ReleaseObjMan(); }

  // Decodes, printing into `messages`; null when the decoder refused.
  Bitmap* decode(const Bytes& data, std::string* messages = nullptr) {
    testing::internal::CaptureStdout();
    Bitmap* bmp = zelBitmap_Decode(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
    std::string out = testing::internal::GetCapturedStdout();
    if (messages) *messages = out;
    return bmp;
  }

  platform::TempBoxRoot root;
};

// Files written by ImageMagick decode to the pixels ImageMagick itself reads
// back from them.
TEST_F(BitmapTest, DecodesImageMagickCorpusLikeImageMagick) {
  struct Case {
    const char* name;
    const char* options;
    int bits;
    int compression;
    int width;
  };
  // Odd widths exercise the row padding. ImageMagick pads RLE rows with a
  // run up to a multiple of 4 pixels, past the row's end. (It misreads its
  // own RLE files 1 and 2 pixels wide, so those are no reference.)
  const char* kRle8 = "-colors 200 -type Palette -compress RLE BMP3:";
  const Case cases[] = {
      {"1-bit", "-colors 2 -type Palette -compress None BMP3:", 1, 0, 13},
      {"4-bit", "-colors 16 -type Palette -compress None BMP3:", 4, 0, 13},
      {"8-bit", "-colors 200 -type Palette -compress None BMP3:", 8, 0, 13},
      {"RLE8 width 16", kRle8, 8, 1, 16},
      {"RLE8 width 13", kRle8, 8, 1, 13},
      {"RLE8 width 6", kRle8, 8, 1, 6},
      {"RLE8 width 3", kRle8, 8, 1, 3},
      {"24-bit", "-type TrueColor BMP3:", 24, 0, 13},
      {"32-bit bit fields", "-alpha set -channel A -evaluate set 50% +channel BMP:", 32, 3, 13},
      {"16-bit bit fields 5-6-5", "-define bmp:subtype=RGB565 BMP:", 16, 3, 13},
      {"16-bit bit fields 5-5-5", "-define bmp:subtype=RGB555 BMP:", 16, 3, 13},
  };
  const std::string dir = root.path();
  const std::string src = dir + "/src.png";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int w = c.width;
    // The plasma gives nearly every pixel its own colour.
    ASSERT_EQ(std::system((std::string(kConvert) + " -size " + std::to_string(w) + "x7 -seed 4 plasma:fractal " + src).c_str()), 0);
    const std::string bmpPath = dir + "/out.bmp";
    const std::string rgbPath = dir + "/out.rgb";
    ASSERT_EQ(std::system((std::string(kConvert) + " " + src + " " + c.options + bmpPath).c_str()), 0);
    ASSERT_EQ(std::system((std::string(kConvert) + " " + bmpPath + " -depth 8 rgb:" + rgbPath).c_str()), 0);
    const Bytes file = readFile(bmpPath);
    ASSERT_EQ(file[28], c.bits);
    ASSERT_EQ(file[30], c.compression);
    const Bytes expected = readFile(rgbPath);
    Bitmap* bmp = decode(file);
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(bmp->Width(), w);
    ASSERT_EQ(bmp->Height(), 7);
    EXPECT_EQ(bmp->Colors(), c.bits <= 8 ? 256 : 0x1000000);
    ASSERT_EQ(expected.size(), static_cast<size_t>(w) * 7 * 3);
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < w; ++x) {
        const unsigned char* e = &expected[(y * w + x) * 3];
        ASSERT_EQ(colourAt(*bmp, x, y), rgb(e[0], e[1], e[2])) << "pixel " << x << "," << y;
      }
    }
    zelBitmap_Release(bmp);
  }
}

// Bit-field files with masks of every place a header keeps them: after a
// 40-byte header, inside the 56-byte, 108-byte (V4) and 124-byte (V5) ones.
// Each is read by ImageMagick too, pixel by pixel.
TEST_F(BitmapTest, ReadsBitFieldMasksLikeImageMagick) {
  struct Case {
    const char* name;
    int bits;
    int headerSize;
    uint32_t masks[4];  // red, green, blue, alpha
  };
  const Case cases[] = {
      {"5-6-5 after the header", 16, 40, {0xf800, 0x07e0, 0x001f, 0}},
      {"5-5-5 after the header", 16, 40, {0x7c00, 0x03e0, 0x001f, 0}},
      {"5-6-5 blue on top", 16, 40, {0x001f, 0x07e0, 0xf800, 0}},
      {"5-5-5-1 alpha low, V4", 16, 108, {0xf800, 0x07c0, 0x003e, 0x0001}},
      {"5-6-5 V5", 16, 124, {0xf800, 0x07e0, 0x001f, 0}},
      {"8-8-8 blue on top", 32, 40, {0x0000ff, 0x00ff00, 0xff0000, 0}},
      {"8-8-8-8 alpha low, 56-byte header", 32, 56, {0xff000000, 0x00ff0000, 0x0000ff00, 0xff}},
      {"8-8-8-8 V5", 32, 124, {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}},
  };
  const int w = 7, h = 3;
  std::mt19937 random(12345);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes trailing;
    if (c.headerSize < 52)
      for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) trailing.push_back((c.masks[i] >> (8 * k)) & 0xff);
    // Random words, every bit used, rows padded to 4 bytes.
    const size_t bytes = c.bits / 8, rowBytes = (w * bytes + 3) & ~size_t{3};
    Bytes pixels(rowBytes * h, 0);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        for (size_t k = 0; k < bytes; ++k) pixels[y * rowBytes + x * bytes + k] = random() & 0xff;
      }
    }
    Bytes file = makeBmp(w, h, c.bits, 3, trailing, pixels, 0, c.headerSize);
    if (c.headerSize >= 52)
      for (int i = 0; i < 3; ++i) put32(file, 14 + 40 + 4 * i, c.masks[i]);
    if (c.headerSize >= 56) put32(file, 14 + 52, c.masks[3]);
    if (c.headerSize >= 108) put32(file, 14 + 56, 0x73524742);  // "sRGB"
    const std::string bmpPath = root.path() + "/masks.bmp";
    const std::string rgbPath = root.path() + "/masks.rgb";
    std::ofstream(bmpPath, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    ASSERT_EQ(std::system((std::string(kConvert) + " " + bmpPath + " -depth 8 rgb:" + rgbPath).c_str()), 0);
    const Bytes expected = readFile(rgbPath);
    ASSERT_EQ(expected.size(), static_cast<size_t>(w) * h * 3);
    Bitmap* bmp = decode(file);
    ASSERT_NE(bmp, nullptr);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const unsigned char* e = &expected[(y * w + x) * 3];
        ASSERT_EQ(colourAt(*bmp, x, y), rgb(e[0], e[1], e[2])) << "pixel " << x << "," << y;
      }
    }
    zelBitmap_Release(bmp);
  }
}

TEST_F(BitmapTest, DecodesHandMadeFixtures) {
  const uint32_t red = rgb(255, 0, 0), green = rgb(0, 255, 0), blue = rgb(0, 0, 255);
  // Colour table entries are blue, green, red, reserved.
  const Bytes table16 = [] {
    Bytes t(16 * 4, 0);
    for (int i = 0; i < 16; ++i) t[i * 4 + 2] = static_cast<unsigned char>(i * 16);  // red = 16 * index
    return t;
  }();
  struct Case {
    const char* name;
    Bytes file;
    int width;
    int height;
    std::vector<uint32_t> pixels;  // top row first
  };
  const Case cases[] = {
      // Bottom row: an encoded run alternating nibbles; top row: an
      // absolute run; then end of bitmap.
      {"RLE4",
       makeBmp(4, 2, 4, 2, table16, {4, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 1}),
       4, 2,
       {rgb(48, 0, 0), rgb(64, 0, 0), rgb(80, 0, 0), rgb(96, 0, 0), rgb(16, 0, 0), rgb(32, 0, 0), rgb(16, 0, 0),
        rgb(32, 0, 0)}},
      // A delta skips pixels, which stay index 0.
      {"RLE8 delta",
       makeBmp(3, 2, 8, 1, table16, {0, 2, 1, 1, 1, 5, 0, 1}, 16), 3, 2,
       {rgb(0, 0, 0), rgb(80, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0), rgb(0, 0, 0)}},
      {"top-down 24-bit",
       makeBmp(1, -2, 24, 0, {}, {0, 0, 255, 0, 0, 255, 0, 0}), 1, 2, {red, green}},
      {"OS/2 24-bit", makeBmp(1, 2, 24, 0, {}, {0, 0, 255, 0, 0, 255, 0, 0}, 0, 12), 1, 2, {green, red}},
      {"OS/2 16-bit 5-5-5", makeBmp(1, 1, 16, 0, {}, {0x1f, 0x7c, 0, 0}, 0, 12), 1, 1, {rgb(255, 0, 255)}},
      {"OS/2 1-bit with 3-byte table",
       makeBmp(2, 1, 1, 0, {255, 0, 0, 0, 255, 0}, {0x40, 0, 0, 0}, 0, 12), 2, 1, {blue, green}},
      // 9 pixels of 1 bit still take a 4-byte row.
      {"1-bit width 9",
       makeBmp(9, 1, 1, 0, {0, 0, 0, 0, 255, 255, 255, 0}, {0x80, 0x80, 0, 0}), 9, 1,
       {rgb(255, 255, 255), 0, 0, 0, 0, 0, 0, 0, rgb(255, 255, 255)}},
      // Stored as 0x1f, 0x7c (low byte first): every 5-5-5 component full
      // except green; a full component is 255.
      {"16-bit 5-5-5", makeBmp(1, 1, 16, 0, {}, {0x1f, 0x7c, 0, 0}), 1, 1, {rgb(255, 0, 255)}},
      // Runs that pass the row's end (ImageMagick's padding) lose what is
      // past it: an encoded run of 3 and an absolute run of 3 in rows of 2.
      {"RLE8 runs past the row",
       makeBmp(2, 2, 8, 1, table16, {3, 1, 0, 0, 0, 3, 2, 3, 4, 0, 0, 0, 0, 1}, 16), 2, 2,
       {rgb(32, 0, 0), rgb(48, 0, 0), rgb(16, 0, 0), rgb(16, 0, 0)}},
      {"RLE4 run past the row",
       makeBmp(3, 1, 4, 2, table16, {5, 0x12, 0, 1}), 3, 1, {rgb(16, 0, 0), rgb(32, 0, 0), rgb(16, 0, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap* bmp = decode(c.file);
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(bmp->Width(), c.width);
    ASSERT_EQ(bmp->Height(), c.height);
    for (int i = 0; i < c.width * c.height; ++i)
      EXPECT_EQ(colourAt(*bmp, i % c.width, i / c.width), c.pixels[i]) << "pixel " << i;
    zelBitmap_Release(bmp);
  }
}

TEST_F(BitmapTest, RefusesBrokenFilesWithTheirMessage) {
  const Bytes table2 = {0, 0, 0, 0, 255, 255, 255, 0};
  Bytes insideTable = makeBmp(1, 1, 1, 0, table2, {0, 0, 0, 0});
  put32(insideTable, 10, 14 + 40 + 4);  // the pixels would start inside the table
  Bytes huge = makeBmp(40000, 40000, 24, 0, {}, {1, 2, 3, 0});
  Bytes truncated = makeBmp(2, 2, 24, 0, {}, Bytes(16, 7));
  truncated.resize(truncated.size() - 5);
  Bytes lateRleRow = makeBmp(2, 1, 8, 1, table2, {0, 0, 1, 1, 0, 1}, 2);
  // A run past one row's end does not go on into the next, and a delta
  // cannot carry the runs out of the picture either.
  Bytes rleAfterTheTop = makeBmp(2, 2, 8, 1, table2, {9, 1, 0, 0, 9, 1, 0, 0, 1, 1, 0, 1}, 2);
  Bytes rleDeltaOut = makeBmp(2, 2, 8, 1, table2, {0, 2, 0, 2, 1, 1, 0, 1}, 2);
  // Bit-field masks that share bits, and masks cut off by the end of file.
  Bytes overlapping = makeBmp(1, 1, 32, 3, {0, 0xff, 0, 0, 0xf0, 0x0f, 0, 0, 0xff, 0, 0, 0}, {1, 2, 3, 4});
  Bytes cutMasks = makeBmp(1, 1, 16, 3, {}, {});
  cutMasks.resize(14 + 40 + 6);
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
  };
  const Case cases[] = {
      {"pixels inside the colour table", insideTable, "stream:Corrupt File\n"},
      {"RLE run below the last row", lateRleRow, "stream:Corrupt File\n"},
      {"RLE runs on after the top row", rleAfterTheTop, "stream:Corrupt File\n"},
      {"RLE delta out of the picture", rleDeltaOut, "stream:Corrupt File\n"},
      {"overlapping bit-field masks", overlapping, "stream:Overlapping component mask\n"},
      {"bit-field masks cut short", cutMasks, "stream:Premature End of Stream\n"},
      {"negative RLE height", makeBmp(2, -1, 8, 1, table2, {2, 1, 0, 1}, 2),
       "stream:Negative height not allowed in an RLE image\n"},
      {"truncated pixels", truncated, "stream:Premature End of Stream\n"},
      {"truncated header", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0}, "stream:Premature End of Stream\n"},
      {"24 bits with RLE8", makeBmp(1, 1, 24, 1, {}, {1, 2, 3, 0}), "stream:Unsupported Compression\n"},
      {"2-bit Windows file", makeBmp(1, 1, 2, 0, Bytes(16, 0), {0, 0, 0, 0}), "stream:Unsupported bit count\n"},
      {"header of 20 bytes", makeBmp(1, 1, 24, 0, {}, {}, 0, 20), "stream:Invalid header size\n"},
      {"300 colours used", makeBmp(1, 1, 8, 0, Bytes(300 * 4, 0), {0, 0, 0, 0}, 300), "stream:Corrupt File\n"},
      {"40000 x 40000", huge, "stream:Corrupt File\n"},
      // No pixels at all, but two billion rows to walk.
      {"zero width, huge height", makeBmp(0, 0x7fffffff, 24, 0, {}, {}), "stream:Corrupt File\n"},
      {"zero width, most negative height", makeBmp(0, INT32_MIN, 8, 0, table2, {}, 2), "stream:Corrupt File\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_EQ(decode(c.file, &out), nullptr);
    EXPECT_THAT(out, HasSubstr(c.message));
  }
}

TEST_F(BitmapTest, DataWithoutBmpSignatureGivesAnEmptyBitmap) {
  const Bytes data = {'G', 'I', 'F', '8'};
  Bitmap* bmp = decode(data);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->Width(), 0);
  EXPECT_EQ(bmp->Height(), 0);
  EXPECT_EQ(bmp->Colors(), 0);
  zelBitmap_Release(bmp);
}

TEST_F(BitmapTest, LoadsFilesByPathAndNamesThemInMessages) {
  // The toolkit's raw format: width, height, colours, rows, palette.
  Bytes raw(12, 0);
  put32(raw, 0, 2);
  put32(raw, 4, 1);
  put32(raw, 8, 256);
  raw.push_back(1);
  raw.push_back(0);
  Bytes palette(1024, 0);
  put32(palette, 4, zelRED);
  raw.insert(raw.end(), palette.begin(), palette.end());
  {
    std::ofstream(root.host("/raw.bin"), std::ios::binary).write(reinterpret_cast<const char*>(raw.data()), raw.size());
  }
  Bitmap* bmp = zelBitmap_Load("/raw.bin");
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(colourAt(*bmp, 0, 0), zelRED);
  EXPECT_EQ(colourAt(*bmp, 1, 0), zelBLACK);
  zelBitmap_Release(bmp);

  // A raw file cut short, or claiming an absurd size, is refused.
  Bytes cut(raw.begin(), raw.begin() + 200);
  Bytes absurd = raw;
  put32(absurd, 0, 0x7fffffff);
  put32(absurd, 4, 0x7fffffff);
  for (const Bytes& bad : {cut, absurd}) {
    std::ofstream(root.host("/bad.bin"), std::ios::binary).write(reinterpret_cast<const char*>(bad.data()), bad.size());
    testing::internal::CaptureStdout();
    EXPECT_EQ(zelBitmap_Load("/bad.bin"), nullptr);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("/bad.bin:Corrupt File\n"));
  }

  Bytes bmpFile = makeBmp(1, 1, 24, 0, {}, {1, 2, 3});
  std::ofstream(root.host("/short.bmp"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bmpFile.data()), bmpFile.size());
  testing::internal::CaptureStdout();
  EXPECT_EQ(zelBitmap_Load("/short.bmp"), nullptr);
  EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("/short.bmp:Premature End of Stream\n"));
  EXPECT_EQ(zelBitmap_Load("/missing.bmp"), nullptr);
}

TEST_F(BitmapTest, CreatesBitmapsOfEveryColourCount) {
  unsigned char planes[4] = {0x80, 0x00, 0x80, 0x80};  // pixel 0: 8 + 2 + 1 = index 11
  Bitmap* b16 = zelBitmap_Create(1, 1, 16, planes, nullptr);
  ASSERT_NE(b16, nullptr);
  EXPECT_EQ(b16->Colors(), 256);
  EXPECT_EQ(b16->Data()[0], 11);
  EXPECT_EQ(b16->Palette()[9], zelYELLOW);

  unsigned char bits[1] = {0x40};
  unsigned long two[2] = {zelRED, zelBLUE};
  Bitmap* b2 = zelBitmap_Create(2, 1, 2, bits, two);
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(colourAt(*b2, 0, 0), zelRED);
  EXPECT_EQ(colourAt(*b2, 1, 0), zelBLUE);

  unsigned char idx[2] = {1, 0};
  unsigned long hundred[100] = {zelGREEN, zelWHITE};
  Bitmap* b100 = zelBitmap_Create(2, 1, 100, idx, hundred);
  ASSERT_NE(b100, nullptr);
  EXPECT_EQ(b100->Colors(), 256);
  EXPECT_EQ(colourAt(*b100, 0, 0), zelWHITE);
  EXPECT_EQ(b100->Palette()[255], 0u);

  EXPECT_EQ(zelBitmap_Create(2, 1, 3, idx, hundred), nullptr);
  EXPECT_EQ(zelBitmap_Create(-1, 1, 256, idx, hundred), nullptr);

  zelBitmapInfo info{-1, -1, -1};
  zelBitmap_GetInfo(b100, &info);
  EXPECT_EQ(info.width, 2);
  EXPECT_EQ(info.colors, 256);
  for (Bitmap* b : {b16, b2, b100}) zelBitmap_Release(b);
  // Released handles are dead: nothing is read from them.
  zelBitmapInfo untouched{-1, -1, -1};
  zelBitmap_GetInfo(b100, &untouched);
  EXPECT_EQ(untouched.width, -1);
  EXPECT_EQ(zelBitmap_GetData(b100), nullptr);
}

TEST(ReadInfo, FailsForGoodOnceItRunsShort) {
  const unsigned char data[4] = {1, 2, 3, 4};
  read_info info{data, 4, 0};
  const unsigned char* p = nullptr;
  ASSERT_EQ(bMemRead(info.length ? &info : nullptr, p, 3), 1);
  EXPECT_EQ(p, data);
  unsigned char copy[4] = {};
  EXPECT_EQ(bMemReadCopy(&info, copy, 2), 0);
  EXPECT_EQ(copy[0], 0);
  EXPECT_EQ(bMemSkip(&info, 0), 0);  // one failure ends the reader
  EXPECT_EQ(bMemReadCopy(&info, nullptr, 0), 0);
}

}  // namespace
