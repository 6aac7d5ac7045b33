// Format recognition by the first bytes and the choice of decoder.
#include <cstring>

#include "ImageTestKit.h"

using namespace imagetest;

namespace {

// Takes the length explicitly so that zero bytes inside a literal count: "BM\0\0\0" with 5 keeps
// all five, where a C string would end after two.
Bytes bytes(const char* s, size_t n) { return Bytes(s, s + n); }

// One input with the answer expected from each of the four recognisers. All four are asked about
// every input, so a format claimed by two of them fails the test.
struct Recognition {
  const char* name;
  Bytes data;
  bool gif, jpg, bmp, png;
};

// Pairs the shortest accepted input with one a byte shorter: 6 and 5 for GIF and BMP, 2 and 1 for
// JPEG, 8 and 7 for PNG.
TEST(ImageRecognition, FirstBytesAndLengthLimits) {
  const Bytes pngSig = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const Recognition cases[] = {
      {"GIF89a six bytes", bytes("GIF89a", 6), true, false, false, false},
      {"GIF87a six bytes", bytes("GIF87a", 6), true, false, false, false},
      {"GIF89 five bytes", bytes("GIF89", 5), false, false, false, false},
      {"GIF88a", bytes("GIF88a", 6), false, false, false, false},
      {"JPEG two bytes", {0xFF, 0xD8}, false, true, false, false},
      {"JPEG one byte", {0xFF}, false, false, false, false},
      {"JPEG wrong second byte", {0xFF, 0xD9, 0, 0}, false, false, false, false},
      {"BM six bytes", bytes("BMxxxx", 6), false, false, true, false},
      {"BM five bytes", bytes("BMxxx", 5), false, false, false, false},
      {"PNG signature", pngSig, false, false, false, true},
      {"PNG signature less a byte", Bytes(pngSig.begin(), pngSig.end() - 1), false, false, false, false},
      {"PNG signature broken", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x00}, false, false, false, false},
      {"text", bytes("<html>hello</html>", 18), false, false, false, false},
      {"empty", {}, false, false, false, false},
  };
  for (const Recognition& c : cases) {
    SCOPED_TRACE(c.name);
    // data() of an empty vector may or may not be null, so the empty case passes null explicitly,
    // with length 0.
    const unsigned char* d = c.data.empty() ? nullptr : c.data.data();
    long n = static_cast<long>(c.data.size());
    EXPECT_EQ(_Image::isGif(d, n), c.gif);
    EXPECT_EQ(_Image::isJPG(d, n), c.jpg);
    EXPECT_EQ(_Image::isBMP(d, n), c.bmp);
    EXPECT_EQ(_Image::isPNG(d, n), c.png);
  }
  // A null pointer with a positive length must be refused before any byte is read; the length
  // check alone would let it through.
  EXPECT_FALSE(_Image::isGif(nullptr, 100));
  EXPECT_FALSE(_Image::isPNG(nullptr, 100));
}

// Supplies the same 70x46 picture in four formats, written once for the suite, so the expected
// size is the same whichever decoder ran.
class ImageCreate : public RegistryTest {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(sh(std::string(kConvert) + " rose: +dither -colors 64 " + path("d.gif")));
    ASSERT_TRUE(sh(std::string(kConvert) + " rose: " + path("d.png")));
    ASSERT_TRUE(sh(std::string(kConvert) + " rose: -quality 90 " + path("d.jpg")));
    ASSERT_TRUE(sh(std::string(kConvert) + " rose: -type truecolor bmp3:" + path("d.bmp")));
  }
};

// Which decoder ran shows in the file type and the frames it left.
TEST_F(ImageCreate, EachFormatGoesToItsDecoder) {
  // The file type separates GIF (1) and PNG (2) but is 0 for both JPEG and BMP. The colour count
  // is that of the decoded bitmap: 256 for the GIF, though it was reduced to 64 colours, and
  // 0x1000000, or 2 to the power 24, for the rest.
  struct Case {
    const char* file;
    int fileType;
    int colours;
  } cases[] = {
      {"d.gif", 1, 256},
      {"d.png", 2, 0x1000000},
      {"d.jpg", 0, 0x1000000},
      {"d.bmp", 0, 0x1000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    _Image image;
    ASSERT_EQ(decode(image, readFile(path(c.file))), 1);
    EXPECT_EQ(image.filetype(), c.fileType);
    // Must hold before getBitmapHandle() is dereferenced below, hence an assertion that ends the
    // test.
    ASSERT_EQ(image.m_lFrames, 1);
    EXPECT_EQ(image.m_lWidth, 70);
    EXPECT_EQ(image.m_lHeight, 46);
    EXPECT_EQ(image.getBitmapHandle()->Colors(), c.colours);
    image.remove();
    EXPECT_FALSE(image.isValid());
  }
}

TEST_F(ImageCreate, UnknownOrEmptyDataGiveNothing) {
  const Bytes text = bytes("Just some text, not a picture.", 30);
  _Image image;
  EXPECT_EQ(decode(image, text), 0);
  EXPECT_EQ(image.create(nullptr, 0), 0);
  // Two refused inputs in a row on one object must leave neither a frame nor a file type behind.
  EXPECT_EQ(image.m_lFrames, 0);
  EXPECT_EQ(image.filetype(), 0);
}

// A "BM" too short for a BMP is tried as PNG, which it is not.
TEST_F(ImageCreate, ShortBmIsNotTakenAsBmp) {
  _Image image;
  const Bytes shortBm = bytes("BM\0\0\0", 5);
  EXPECT_EQ(decode(image, shortBm), 0);
  EXPECT_EQ(image.m_lFrames, 0);
}

TEST_F(ImageCreate, GifSwitch) {
  const Bytes gif = readFile(path("d.gif"));
  _Image image;
  // The switch is static and so shared by all images in the process; it has to be on again before
  // other tests decode GIFs.
  _Image::setGifEnabled(false);
  // EXPECT rather than ASSERT matters here: a failed ASSERT would return before the switch is
  // turned back on.
  EXPECT_EQ(decode(image, gif), 0);
  EXPECT_EQ(image.m_lFrames, 0);
  _Image::setGifEnabled(true);
  // The object that refused these bytes a moment ago now takes them, so the refusal left nothing
  // that blocks a later decode.
  EXPECT_EQ(decode(image, gif), 1);
  EXPECT_EQ(image.m_lFrames, 1);
  image.remove();
}

// Frames added by create stay until remove; the GIF reader replaces them.
TEST_F(ImageCreate, CreateAddsFramesGifReplacesThem) {
  const Bytes png = readFile(path("d.png"));
  _Image image;
  ASSERT_EQ(decode(image, png), 1);
  // No remove between the calls, so the count goes 1, 2, and then with the GIF back to 1 rather
  // than on to 3.
  ASSERT_EQ(decode(image, png), 1);
  EXPECT_EQ(image.m_lFrames, 2);
  ASSERT_EQ(decode(image, readFile(path("d.gif"))), 1);
  EXPECT_EQ(image.m_lFrames, 1);
  EXPECT_EQ(image.filetype(), 1);
  image.remove();
}

}  // namespace
