// Every fixture cut at many lengths goes through detection and its decoder
// without a fault (ASan and UBSan watch); BMP pictures come through the
// toolkit's decoder with ImageMagick's pixels.
#include "ImageTestKit.h"
#include "toolkit/draw/PaintPort.h"

using namespace imagetest;

namespace {

// Holds the picture files that both tests share, made once for the suite by ImageMagick and found
// again through path(). They cover plain, interlaced, palette, alpha, greater depth and CMYK
// variants, so the cuts fall into different decoder branches.
class CutFixtures : public RegistryTest {
 protected:
  static void SetUpTestSuite() {
    // The "!" forces exactly 24x16 whatever the source's proportions; the BMP test relies on these
    // numbers.
    const std::string c = std::string(kConvert) + " rose: -resize 24x16! ";
    const char* made[][2] = {
        {"+dither -colors 32", "c.gif"},
        {"+dither -colors 32 -interlace GIF", "ci.gif"},
        {"+dither -colors 16 gif87:", "c87.gif"},
        {"", "c.png"},
        {"-interlace PNG -depth 16", "ci.png"},
        {"-alpha set -channel A -fx 'i/w' +channel", "ca.png"},
        {"+dither -colors 8 PNG8:", "cp.png"},
        {"-quality 70", "c.jpg"},
        {"-quality 70 -interlace JPEG", "cprog.jpg"},
        {"-colorspace cmyk", "ccmyk.jpg"},
        {"+dither -colors 2 -type palette bmp3:", "c1.bmp"},
        {"+dither -colors 16 -type palette bmp3:", "c4.bmp"},
        {"+dither -colors 200 -type palette bmp3:", "c8.bmp"},
        {"-type truecolor bmp3:", "c24.bmp"},
    };
    for (auto& m : made) {
      const std::string args = m[0];
      // An argument ending in ':' is a format prefix and must touch the file name, as in "bmp3:"
      // followed by the path; the others need a space between.
      const bool prefixed = !args.empty() && args.back() == ':';
      ASSERT_TRUE(sh(c + args + (prefixed ? "" : " ") + path(m[1]))) << m[1];
    }
    // An animation whose frames leave the screen and are disposed.
    ASSERT_TRUE(sh(std::string(kConvert) +
                   " +dither -dispose 2 -size 20x20 xc:navy -page +15+15 -size 20x20 xc:red"
                   " -page +2+2 -size 5x5 xc:yellow -loop 2 " +
                   path("ca.gif")));
  }
};

TEST_F(CutFixtures, EveryCutDecodesOrFailsCleanly) {
  PaintPort* port = zelPaintPort_Create(64, 64);
  // Anything printed while decoding the cuts is held back and dropped after the loop; each capture
  // must be ended before another of its kind can begin.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int decoded = 0, tried = 0;
  for (const char* name : {"c.gif", "ci.gif", "c87.gif", "ca.gif", "c.png", "ci.png", "ca.png", "cp.png", "c.jpg",
                           "cprog.jpg", "ccmyk.jpg", "c1.bmp", "c4.bmp", "c8.bmp", "c24.bmp"}) {
    const Bytes data = readFile(path(name));
    ASSERT_GT(data.size(), 30u) << name;
    // Every length near the start (the headers), then a spread over the rest.
    const size_t step = data.size() / 150 + 1;
    // A 6000-byte file has step 6000 / 150 + 1 = 41, so lengths 0 to 199 are tried one by one,
    // then 200, 241, 282 and so on.
    for (size_t len = 0; len <= data.size(); len += (len < 200 ? 1 : step)) {
      // An exact-size copy, so that ASan sees any read past the cut.
      std::unique_ptr<unsigned char[]> cut(new unsigned char[len ? len : 1]);
      std::copy(data.begin(), data.begin() + len, cut.get());
      _Image image;
      ++tried;
      if (image.create(cut.get(), static_cast<long>(len)) == 1) {
        ++decoded;
        // Four rounds outnumber the three frames of ca.gif, so nextFrame is also called past the
        // last frame.
        for (int step2 = 0; step2 < 4; ++step2) {
          image.drawMemDC(port, 3, 3, image.m_lWidth, image.m_lHeight);
          // Scaled to 30x30 at (40,40), the picture would reach 70 on a port 64 wide and high, so
          // drawing across the edge is covered too.
          image.drawMemDC(port, 40, 40, 30, 30);
          image.nextFrame();
        }
      }
      // Runs whether or not create succeeded, so releasing an image after a failed decode is
      // exercised as well.
      image.remove();
    }
  }
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  zelPaintPort_Destroy(port);
  // Keeps the test from passing emptily: if nearly all cuts were refused, the drawing above would
  // hardly run. With 4000 cuts, more than 1000 must decode.
  EXPECT_GT(decoded, tried / 4);
}

TEST_F(CutFixtures, BmpThroughTheToolkitDecoder) {
  for (const char* name : {"c1.bmp", "c4.bmp", "c8.bmp", "c24.bmp"}) {
    SCOPED_TRACE(name);
    const std::string file = path(name);
    _Image image;
    testing::internal::CaptureStdout();
    ASSERT_EQ(decode(image, readFile(file)), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(image.m_lWidth, 24);
    EXPECT_EQ(image.m_lHeight, 16);
    const Bitmap* b = image.getBitmapHandle();
    const Bytes ref = magickRGBA(file);
    // Stops here if the reference is not 1536 bytes, because the loop below indexes it unchecked.
    ASSERT_EQ(ref.size(), size_t(24) * 16 * 4);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) {
        // Four bytes a pixel, row by row: pixel (5,2) starts at (2 * 24 + 5) * 4 = 212. The fourth
        // byte, alpha, is not compared.
        const unsigned char* r = &ref[(size_t(y) * 24 + x) * 4];
        ASSERT_EQ(pixelAt(b, x, y), (RGB{r[0], r[1], r[2]})) << x << "," << y;
      }
    image.remove();
  }
}

}  // namespace
