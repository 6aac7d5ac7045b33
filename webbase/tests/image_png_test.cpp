// PNG data into a true-colour frame, against ImageMagick's decode: 16-bit
// samples by their high byte, alpha composed over the file's bKGD colour
// (black without one) and kept beside the frame for drawing, gamma by the
// display gamma.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ImageTestKit.h"

using namespace imagetest;

namespace {

// A colour type of -1 matches no fixture, so a file without a readable IHDR fails the first check
// on it.
struct PngInfo {
  int colourType = -1, bitDepth = 0, interlace = 0;
  bool hasTrns = false, hasBkgd = false;
  RGB background{0, 0, 0};
};

// The top byte is widened before the shift because a value of 128 or more would not fit an int at
// bit 24. Bytes 0, 0, 0, 13 give 13.
uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The header fields and the background colour in 8 bits.
PngInfo inspect(const Bytes& d) {
  PngInfo info;
  Bytes palette;
  // Starts after the 8-byte signature. A chunk is 4 bytes of length, 4 of type, the body and 4 of
  // CRC, so an IHDR of 13 bytes at offset 8 puts the next chunk at 33.
  for (size_t at = 8; at + 8 <= d.size();) {
    uint32_t len = be32(&d[at]);
    std::string type(d.begin() + at + 4, d.begin() + at + 8);
    const unsigned char* body = &d[at + 8];
    // A chunk that runs past the data ends the walk, and what was gathered so far is returned.
    // This has to come before any read of the body.
    if (at + 12 + len > d.size()) break;
    if (type == "IHDR") {
      // Width and height take the first eight bytes of the body; bytes 10 and 11, compression and
      // filter method, are passed over.
      info.bitDepth = body[8];
      info.colourType = body[9];
      info.interlace = body[12];
    } else if (type == "PLTE") {
      // Kept because a palette picture's bKGD is only an index into it; PLTE comes before bKGD in
      // a PNG.
      palette.assign(body, body + len);
    } else if (type == "tRNS") {
      info.hasTrns = true;
    } else if (type == "bKGD") {
      info.hasBkgd = true;
      // Brings a background level to 8 bits. A 16-bit 0x1234 becomes 0x12, and a 2-bit grey 2
      // becomes 2 * 85 = 170, so the deepest grey level lands on 255.
      auto level = [&](int v) {
        if (info.bitDepth == 16) return v >> 8;
        if (info.colourType == 0 && info.bitDepth < 8) return v * (255 / ((1 << info.bitDepth) - 1));
        return v;
      };
      // The body's layout depends on the colour type: one index byte for a palette, one 16-bit
      // level for grey, three for RGB. Even 8-bit levels are stored in two bytes.
      if (info.colourType == 3) {
        info.background = RGB{palette[body[0] * 3], palette[body[0] * 3 + 1], palette[body[0] * 3 + 2]};
      } else if (info.colourType == 0 || info.colourType == 4) {
        int g = level(body[0] << 8 | body[1]);
        info.background = RGB{g, g, g};
      } else {
        info.background =
            RGB{level(body[0] << 8 | body[1]), level(body[2] << 8 | body[3]), level(body[4] << 8 | body[5])};
      }
    }
    at += 12 + len;
  }
  return info;
}

// Rounded division by 255 without dividing, the arithmetic of libpng's png_composite. For f 255, a
// 128, k 0: t is 32640 + 128 = 32768, then (32768 + 128) >> 8 = 128. With 8-bit inputs t is at
// most 65153, so the mask drops nothing.
int over(int f, int a, int k) {
  if (a == 255) return f;
  if (a == 0) return k;
  unsigned t = (f * a + k * (255 - a) + 128) & 0xFFFF;
  return int((t + (t >> 8)) >> 8);
}

// args selects how the file is made: null means writeWithLibpng, an empty string means magickArgs
// builds the arguments, other text is used as it stands. Colour type and depth are what the
// finished file must show.
struct Fixture {
  const char* name;
  const char* args;
  int colourType, bitDepth;
};

// Alpha grows with the column, from 0 at the left to 69/70 at the right edge of the 70-pixel rose,
// so a row covers full transparency and many partial values. The trailing blank lets further
// options be appended.
const char kAlpha[] = "-alpha set -channel A -fx 'i/w' +channel ";
const char kGrey[] = "-colorspace gray ";

// The name is also the file name, and its parts are tested: "interlaced", "trns" and "bkgd" make
// DecodeToMagickPixels demand that feature in the file. A new entry has to follow this.
const Fixture kFixtures[] = {
    {"grey1", "-colorspace gray -threshold 50% -define png:color-type=0 -define png:bit-depth=1", 0, 1},
    {"grey2", "-colorspace gray -posterize 4 -define png:color-type=0 -define png:bit-depth=2", 0, 2},
    {"grey4", "-colorspace gray -posterize 16 -define png:color-type=0 -define png:bit-depth=4", 0, 4},
    {"grey8", "-colorspace gray -define png:color-type=0 -define png:bit-depth=8", 0, 8},
    {"grey16", "-colorspace gray -depth 16 -define png:color-type=0 -define png:bit-depth=16", 0, 16},
    {"rgb8", "-define png:color-type=2 -define png:bit-depth=8", 2, 8},
    {"rgb16", "-depth 16 -define png:color-type=2 -define png:bit-depth=16", 2, 16},
    // Palettes of 1, 2 and 4 bits, and tRNS on grey and RGB, are written
    // with libpng from ImageMagick's reduced colours (it will not write them).
    {"pal1", nullptr, 3, 1},
    {"pal2", nullptr, 3, 2},
    {"pal4", nullptr, 3, 4},
    {"grey8-trns", nullptr, 0, 8},
    {"rgb8-trns", nullptr, 2, 8},
    {"pal8", "+dither -colors 200 -define png:color-type=3 -define png:bit-depth=8", 3, 8},
    {"greyalpha8", "", 4, 8},
    {"greyalpha16", "", 4, 16},
    {"rgba8", "", 6, 8},
    {"rgba16", "", 6, 16},
    {"rgb8-interlaced", "-interlace PNG -define png:color-type=2 -define png:bit-depth=8", 2, 8},
    {"rgba8-interlaced", "", 6, 8},
    {"pal8-trns", "", 3, 8},
    {"rgba8-bkgd", "", 6, 8},
};

// libpng's write callback, called repeatedly as chunks are produced. The io pointer is the Bytes
// given to png_set_write_fn, which has to outlive the writing.
void appendBytes(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// rose: reduced to few colours by ImageMagick, written with libpng.
Bytes writeWithLibpng(const Fixture& f) {
  const int w = 70, h = 46;
  const bool palette = f.colourType == 3;
  // A palette gets as many colours as its depth can index: 2, 4 or 16. The tRNS fixtures get 8
  // greys, so the one transparent colour is likely to cover more than a single pixel.
  const int colours = palette ? 1 << f.bitDepth : 8;
  std::string reduce = " rose: +dither -colors " + std::to_string(colours) + (palette ? "" : " -colorspace gray");
  const Bytes rgb = capture(std::string(kConvert) + reduce + " -depth 8 rgb:-");
  // An empty result is written out as an empty file, which then fails the colour type check in
  // DecodeToMagickPixels.
  if (rgb.size() != size_t(w) * h * 3) return {};
  std::vector<png_color> table;
  std::vector<unsigned char> samples;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    if (palette) {
      // A linear search is enough for at most 16 colours. Indices follow first appearance, and the
      // colour reduction above keeps them within the bit depth.
      size_t k = 0;
      while (k < table.size() && !(table[k].red == rgb[i] && table[k].green == rgb[i + 1] && table[k].blue == rgb[i + 2]))
        ++k;
      if (k == table.size()) table.push_back(png_color{rgb[i], rgb[i + 1], rgb[i + 2]});
      samples.push_back(static_cast<unsigned char>(k));
    } else if (f.colourType == 0) {
      // The three channels are equal after the grey conversion, so the first one stands for the
      // pixel.
      samples.push_back(rgb[i]);
    } else {
      samples.insert(samples.end(), rgb.begin() + i, rgb.begin() + i + 3);
    }
  }
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendBytes, nullptr);
  png_set_IHDR(png, info, w, h, f.bitDepth, f.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, table.data(), static_cast<int>(table.size()));
  if (f.colourType == 0) {
    png_color_16 key{};
    // Taking the first pixel's value as the transparent one ensures that the picture has at least
    // one transparent pixel.
    key.gray = samples[0];
    png_set_tRNS(png, info, nullptr, 0, &key);
  } else if (f.colourType == 2) {
    png_color_16 key{};
    key.red = samples[0];
    key.green = samples[1];
    key.blue = samples[2];
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  // Writes the chunks that precede the image data, so size, palette and transparency have to be
  // set by now.
  png_write_info(png, info);
  // samples holds one byte per index even at 1, 2 or 4 bits; libpng packs them into the file's
  // depth.
  png_set_packing(png);
  // 70 bytes for indices or grey, 210 for RGB.
  const size_t stride = samples.size() / h;
  for (int y = 0; y < h; ++y) png_write_row(png, &samples[y * stride]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Completes the fixtures whose options are put together from kAlpha and kGrey. The rest fall
// through to f.args, which must not be null here; the set-up checks that first.
std::string magickArgs(const Fixture& f) {
  std::string n = f.name;
  if (n == "greyalpha8") return std::string(kGrey) + kAlpha + "-define png:color-type=4 -define png:bit-depth=8";
  if (n == "greyalpha16")
    return std::string(kGrey) + kAlpha + "-depth 16 -define png:color-type=4 -define png:bit-depth=16";
  if (n == "rgba8") return std::string(kAlpha) + "-define png:color-type=6 -define png:bit-depth=8";
  if (n == "rgba16") return std::string(kAlpha) + "-depth 16 -define png:color-type=6 -define png:bit-depth=16";
  if (n == "rgba8-interlaced")
    return std::string(kAlpha) + "-interlace PNG -define png:color-type=6 -define png:bit-depth=8";
  // "PNG8:" is a format prefix on the output name, so the caller joins the file name to it without
  // the usual blank.
  if (n == "pal8-trns") return std::string(kAlpha) + "+dither -colors 64 PNG8:";
  // The background colour is what ends up in the file's bKGD chunk, far enough from black to show
  // which of the two a decode composed over.
  if (n == "rgba8-bkgd")
    return std::string(kAlpha) + "-background 'rgb(10,200,30)' -define png:color-type=6 -define png:bit-depth=8";
  return f.args;
}

class PngFiles : public RegistryTest {
 protected:
  // A fixture that ImageMagick cannot make fails here by name, before a test compares its pixels.
  static void SetUpTestSuite() {
    for (const Fixture& f : kFixtures) {
      const std::string file = path(std::string(f.name) + ".png");
      if (f.args)
        ASSERT_TRUE(sh(std::string(kConvert) + " rose: " + magickArgs(f) + (std::strstr(f.name, "pal8-trns") ? "" : " ") +
                       file))
            << f.name;
      else
        writeFile(file, writeWithLibpng(f));
    }
  }
};

TEST_F(PngFiles, DecodeToMagickPixels) {
  // A value inherited from the caller's environment would change the decoded colours.
  unsetenv("SCREEN_GAMMA");
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    const std::string file = path(std::string(f.name) + ".png");
    const Bytes data = readFile(file);
    const PngInfo info = inspect(data);
    // Confirms that the encoder kept the requested format; otherwise the case could pass while
    // exercising a different one.
    ASSERT_EQ(info.colourType, f.colourType);
    ASSERT_EQ(info.bitDepth, f.bitDepth);
    if (std::strstr(f.name, "interlaced")) {
      ASSERT_EQ(info.interlace, 1);
    }
    if (std::strstr(f.name, "trns")) {
      ASSERT_TRUE(info.hasTrns);
    }
    if (std::strstr(f.name, "bkgd")) {
      ASSERT_TRUE(info.hasBkgd);
    }

    _Image image;
    ASSERT_EQ(decode(image, data), 1);
    EXPECT_EQ(image.filetype(), 2);
    const Bitmap* b = image.getBitmapHandle();
    ASSERT_EQ(b->Colors(), 0x1000000);
    // Four 16-bit samples make 8 bytes a pixel, of which only the high bytes are used.
    const Bytes ref = magickRGBA(file, 16);
    ASSERT_EQ(ref.size(), size_t(b->Width()) * b->Height() * 8);
    const RGB k = info.hasBkgd ? info.background : RGB{0, 0, 0};
    int mismatches = 0;
    bool translucent = false;
    for (int i = 0; i < b->Width() * b->Height(); ++i) {
      // High bytes of ImageMagick's 16-bit little-endian samples.
      const unsigned char* r = &ref[size_t(i) * 8];
      // Byte 7 is the high byte of the fourth sample, the alpha; bytes 1, 3 and 5 are those of
      // red, green and blue.
      int a = r[7];
      translucent |= a != 255;
      RGB want{over(r[1], a, k.r), over(r[3], a, k.g), over(r[5], a, k.b)};
      const unsigned char* p = b->Data() + size_t(i) * 4;
      // A null alpha plane stands for an opaque picture, so 255 is expected at each pixel.
      const int alpha = image.m_pAlpha ? image.m_pAlpha[size_t(i)] : 255;
      if ((RGB{p[0], p[1], p[2]} != want || p[3] != 0 || alpha != a) && ++mismatches < 5)
        ADD_FAILURE() << "pixel " << i << " " << RGB{p[0], p[1], p[2]} << " alpha " << alpha << " want " << want
                      << " alpha " << a;
    }
    EXPECT_EQ(mismatches, 0);
    // The alpha is kept only for pictures that are not opaque throughout.
    EXPECT_EQ(image.m_pAlpha != nullptr, translucent);
    // The colour kept with the alpha has to be the one the frame was composed over.
    if (translucent) EXPECT_EQ(fromColour(image.m_nAlphaBack), k);
    image.remove();
  }
}

// Display gamma from "SCREEN_GAMMA", file gamma 0.45455 when the file has none.
TEST_F(PngFiles, GammaFromEnvironment) {
  // The chunks left out are those that describe gamma or colour space, so the decoder has to fall
  // back on its default for this file. Both files hold the same stored samples, hence the single
  // reference.
  ASSERT_TRUE(sh(std::string(kConvert) + " rose: -define png:exclude-chunk=gAMA,sRGB,cHRM,iCCP " + path("nogamma.png")));
  const Bytes ref = magickRGBA(path("rgb8.png"));
  struct Case {
    const char* screenGamma;  // null: unset
    // The exponent is 1 / (file gamma * display gamma). For 2.2 that is practically 1, for 1.8
    // about 1.22 and for 1.0 about 2.2, which takes a stored 128 to 56. Text that is not a number
    // counts as unset.
    double exponent;          // applied to the stored values
  } cases[] = {{nullptr, 1.0}, {"2.2", 1.0}, {"1.8", 1.0 / (0.45455 * 1.8)}, {"1.0", 1.0 / 0.45455}, {"junk", 1.0}};
  for (const char* file : {"rgb8.png", "nogamma.png"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(file) + " SCREEN_GAMMA=" + (c.screenGamma ? c.screenGamma : "(unset)"));
      if (c.screenGamma)
        setenv("SCREEN_GAMMA", c.screenGamma, 1);
      else
        unsetenv("SCREEN_GAMMA");
      _Image image;
      ASSERT_EQ(decode(image, readFile(path(file))), 1);
      const Bitmap* b = image.getBitmapHandle();
      // One level of difference is allowed, since the decoder may round its gamma differently from
      // the floating-point formula here.
      int worst = 0;
      for (int i = 0; i < b->Width() * b->Height(); ++i)
        for (int ch = 0; ch < 3; ++ch) {
          double v = ref[size_t(i) * 4 + ch] / 255.0;
          int want = int(std::lround(255.0 * std::pow(v, c.exponent)));
          worst = std::max(worst, std::abs(b->Data()[size_t(i) * 4 + ch] - want));
        }
      EXPECT_LE(worst, 1);
      image.remove();
    }
  }
  // The environment belongs to the whole process, so the last case must not leak into later tests.
  unsetenv("SCREEN_GAMMA");
}

// Alpha 0.50196 is 128 of 255, and full red over black then gives 128. bKGD is excluded so that
// the black default applies.
TEST_F(PngFiles, SemiTransparentOverBlack) {
  ASSERT_TRUE(sh(std::string(kConvert) +
                 " -size 1x1 'xc:rgba(255,0,0,0.50196)' -define png:exclude-chunk=bKGD "
                 "-define png:color-type=6 " +
                 path("half.png")));
  _Image image;
  ASSERT_EQ(decode(image, readFile(path("half.png"))), 1);
  const unsigned char* p = image.getBitmapHandle()->Data();
  EXPECT_EQ(RGB({p[0], p[1], p[2]}), RGB({128, 0, 0}));
  image.remove();
}

// The length counts the body alone, while the CRC covers type and body but not the length. Both
// are written high byte first, so a body of 13 bytes starts with 0, 0, 0, 13.
void putChunk(Bytes& out, const char* type, const Bytes& body) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(body.size() >> s));
  Bytes crcPart(type, type + 4);
  crcPart.insert(crcPart.end(), body.begin(), body.end());
  out.insert(out.end(), crcPart.begin(), crcPart.end());
  uLong crc = crc32(0, crcPart.data(), static_cast<uInt>(crcPart.size()));
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(crc >> s));
}

// Builds well-formed chunks with correct CRCs, so a refusal comes from the dimensions or the lack
// of pixels and not from damage. The image data is the same few bytes whatever the size.
Bytes pngHeaderOnly(uint32_t w, uint32_t h) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<unsigned char>(v >> s));
  // Bit depth 8 and colour type 2, RGB; then compression, filter and interlace method, all 0.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  putChunk(out, "IHDR", ihdr);
  putChunk(out, "IDAT", Bytes{0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
  putChunk(out, "IEND", Bytes{});
  return out;
}

// Failures and their messages; nothing is left behind.
TEST_F(PngFiles, FailuresAndMessages) {
  const Bytes good = readFile(path("rgb8.png"));
  Bytes badCrc = good;
  // Changes one byte in the middle of the file; size, signature and header stay as they were.
  badCrc[good.size() / 2] ^= 0x55;
  struct Case {
    const char* name;
    Bytes data;
    // Compared as a whole, leading newline included. The number tells the stage: 1 for a short or
    // wrong signature, 2 for an error found while reading, 4 for data that ends inside the header.
    const char* message;
  } cases[] = {
      {"seven bytes", Bytes(good.begin(), good.begin() + 7), "\n create PNG Error 1"},
      {"wrong signature", [&] {
         Bytes d = good;
         d[1] = 'Q';
         return d;
       }(), "\n create PNG Error 1"},
      {"damaged image data", badCrc, "\n create PNG Error 2"},
      {"60000 x 60000 header", pngHeaderOnly(60000, 60000), "\n create PNG Error 2"},
      {"70000 x 1 header", pngHeaderOnly(70000, 1), "\n create PNG Error 2"},
      {"cut inside the header", Bytes(good.begin(), good.begin() + 20), "\n create PNG Error 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _Image image;
    testing::internal::CaptureStdout();
    // Calls the PNG entry directly, so that data with a broken signature still reaches it.
    EXPECT_EQ(image.createByPNG(c.data.data(), static_cast<int>(c.data.size())), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(image.m_lFrames, 0);
    EXPECT_EQ(image.m_pPixels, nullptr);
  }
}

// Rows not received stay 0, in order or by passes. The small picture's
// rows all lie where a fresh allocation of the sanitizer build is filled
// with garbage, so a row left unwritten shows there.
TEST_F(PngFiles, TruncatedImageDataKeepsRowsReceived) {
  const std::string small = std::string(kConvert) + " rose: -resize 30x30! -define png:color-type=2 ";
  ASSERT_TRUE(sh(small + path("small.png")));
  ASSERT_TRUE(sh(small + "-interlace PNG " + path("small-interlaced.png")));
  // Where the image data starts: the first pass of an interlaced picture
  // already fills every row with blocks, so it is cut inside that pass.
  auto imageDataAt = [](const Bytes& d) {
    // Walks the chunks up to IDAT and returns the offset of its length field; the caller adds 8 to
    // skip length and type.
    size_t at = 8;
    while (at + 8 <= d.size() && std::string(d.begin() + at + 4, d.begin() + at + 8) != "IDAT") at += 12 + be32(&d[at]);
    return at;
  };
  struct Case {
    const char* file;
    int width, height;
    // A value other than 0 takes precedence, and imageBytesKept is then ignored.
    int percentKept;            // of the file, or else
    int imageBytesKept;         // of the image data
    std::vector<int> zeroRows;  // never received
    std::vector<int> sameRows;  // received whole
  };
  // At 60 percent the first row is complete and the last is missing. In the interlaced file the
  // first pass has only every eighth row, so row 15 depends on row 8 and row 29 on row 24, neither
  // of which ten bytes reach.
  const Case cases[] = {
      {"rgb8.png", 70, 46, 60, 0, {45}, {0}},
      {"small.png", 30, 30, 60, 0, {29}, {0}},
      {"small-interlaced.png", 30, 30, 0, 10, {15, 29}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes good = readFile(path(c.file));
    _Image whole;
    // The full decode is the reference for the rows expected to have arrived whole.
    ASSERT_EQ(decode(whole, good), 1);
    const size_t kept =
        c.percentKept ? good.size() * c.percentKept / 100 : imageDataAt(good) + 8 + size_t(c.imageBytesKept);
    ASSERT_LT(kept, good.size());
    const Bytes cut(good.begin(), good.begin() + kept);
    _Image image;
    // Missing image data still counts as success, unlike a cut inside the header, which
    // createByPNG refuses.
    ASSERT_EQ(decode(image, cut), 1);
    const Bitmap* a = whole.getBitmapHandle();
    const Bitmap* b = image.getBitmapHandle();
    ASSERT_EQ(b->Width(), c.width);
    ASSERT_EQ(b->Height(), c.height);
    const size_t rowBytes = size_t(c.width) * 4;
    for (int row : c.sameRows)
      EXPECT_EQ(std::memcmp(a->Data() + row * rowBytes, b->Data() + row * rowBytes, rowBytes), 0) << row;
    for (int row : c.zeroRows) {
      const unsigned char* r = b->Data() + row * rowBytes;
      EXPECT_TRUE(std::all_of(r, r + rowBytes, [](unsigned char v) { return v == 0; })) << row;
    }
    whole.remove();
    image.remove();
  }
}

// Decoding on several threads at once gives what one thread gives.
TEST_F(PngFiles, FourThreadsDecodeAlike) {
  // A JPEG among the inputs makes both decoders run side by side.
  ASSERT_TRUE(sh(std::string(kConvert) + " rose: -quality 80 " + path("t.jpg")));
  std::vector<Bytes> inputs = {readFile(path("rgba8.png")), readFile(path("rgb8-interlaced.png")),
                               readFile(path("pal4.png")), readFile(path("t.jpg"))};
  // Filled by this thread before the others start and only read afterwards, so it needs no lock.
  std::vector<Bytes> expected;
  for (const Bytes& in : inputs) {
    _Image image;
    ASSERT_EQ(decode(image, in), 1);
    const Bitmap* b = image.getBitmapHandle();
    expected.emplace_back(b->Data(), b->Data() + size_t(b->Width()) * b->Height() * 4);
    image.remove();
  }
  // Workers only count their failures; the single check happens after the join.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        // The offset by thread number makes the four threads start on different inputs. Over 20
        // rounds each thread decodes each of the four inputs five times.
        size_t which = size_t(t + round) % inputs.size();
        _Image image;
        if (decode(image, inputs[which]) != 1) {
          ++failures;
          continue;
        }
        const Bitmap* b = image.getBitmapHandle();
        if (std::memcmp(b->Data(), expected[which].data(), expected[which].size()) != 0) ++failures;
        image.remove();
      }
    });
  }
  // The workers hold references to inputs, expected and failures, so they have to end before the
  // count is read and these go out of scope.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
