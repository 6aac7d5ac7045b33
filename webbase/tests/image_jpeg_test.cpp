// JPEG data into a true-colour frame, against djpeg's decode of the same
// files.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include <string>

#include "ImageTestKit.h"
#include "toolkit/draw/PixelStore.h"

using namespace imagetest;

namespace {

// A PNM file (P5 grey or P6 colour, 8-bit) as RGB triples.
struct Pnm {
  int width = 0, height = 0;
  Bytes rgb;
};

// Returns an empty Pnm, of width 0, when the magic is wrong or the pixels are short, so a failed
// djpeg run shows up as a size mismatch in expectSameAsDjpeg.
Pnm readPnm(const Bytes& data) {
  Pnm p;
  if (data.size() < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6')) return p;
  const bool grey = data[1] == '5';
  size_t at = 2;
  int fields[3] = {0, 0, 0};
  // Reads width, height and maximum in turn, skipping blanks before each: "70 46 255" gives 70, 46
  // and 255. The maximum is read only to get past it.
  for (int& f : fields) {
    while (at < data.size() && std::isspace(data[at])) ++at;
    while (at < data.size() && std::isdigit(data[at])) f = f * 10 + (data[at++] - '0');
  }
  ++at;  // the single blank after the maximum
  p.width = fields[0];
  p.height = fields[1];
  const size_t n = size_t(p.width) * p.height;
  // A 70 x 46 colour picture needs 9660 bytes after the header, a grey one 3220. The check must
  // precede the loop, which reads without bounds checks.
  if (data.size() < at + n * (grey ? 1 : 3)) return Pnm{};
  for (size_t i = 0; i < n; ++i) {
    if (grey) {
      // A grey sample is repeated three times, so one comparison serves both kinds of file.
      p.rgb.insert(p.rgb.end(), 3, data[at + i]);
    } else {
      p.rgb.insert(p.rgb.end(), data.begin() + at + 3 * i, data.begin() + at + 3 * i + 3);
    }
  }
  return p;
}

// A YCCK file, written the way libjpeg writes one: CMYK samples in, YCCK
// in the file.
Bytes writeYcck(const Bytes& cmyk, int w, int h) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager has to be in place before jpeg_create_compress, which can already report
  // errors through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null pointer and size 0 libjpeg allocates the buffer itself. Both variables are final
  // only after jpeg_finish_compress, and the buffer is then the caller's to free.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  // Must follow jpeg_set_defaults, which for CMYK input selects CMYK in the file as well and would
  // undo this choice.
  jpeg_set_colorspace(&c, JCS_YCCK);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own. The cast
  // only satisfies the library's signature; the row is not modified.
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&cmyk[size_t(c.next_scanline) * w * 4]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes data(out, out + size);
  free(out);
  return data;
}

class JpegFiles : public RegistryTest {
 protected:
  // Runs once for the suite. The tests share these files, so a test that needs altered data
  // changes a copy in memory or writes a file under a new name.
  static void SetUpTestSuite() {
    ASSERT_TRUE(access("/usr/bin/djpeg", X_OK) == 0 && access("/usr/bin/cjpeg", X_OK) == 0)
        << "djpeg and cjpeg (Debian's libjpeg-turbo-progs) make and read the reference files";
    const std::string c = kConvert;
    ASSERT_TRUE(sh(c + " rose: " + path("rose.ppm")));
    ASSERT_TRUE(sh("cjpeg -quality 85 " + path("rose.ppm") + " > " + path("base.jpg")));
    ASSERT_TRUE(sh("cjpeg -progressive " + path("rose.ppm") + " > " + path("prog.jpg")));
    ASSERT_TRUE(sh("cjpeg -grayscale " + path("rose.ppm") + " > " + path("grey.jpg")));
    ASSERT_TRUE(sh("cjpeg -restart 1 " + path("rose.ppm") + " > " + path("restart.jpg")));
    ASSERT_TRUE(sh("cjpeg -sample 1x1 " + path("rose.ppm") + " > " + path("h1v1.jpg")));
    ASSERT_TRUE(sh(c + " rose: -colorspace cmyk -quality 90 " + path("cmyk.jpg")));
    // Big enough for the huge-page buffer; rows of an odd number of pixels.
    ASSERT_TRUE(sh(c + " rose: -resize 1101x1000! " + path("big.ppm")));
    ASSERT_TRUE(sh("cjpeg -quality 85 " + path("big.ppm") + " > " + path("big.jpg")));
    // Same size as big.ppm but flipped and negated, so pixels left over from the big picture would
    // stand out.
    ASSERT_TRUE(sh(c + " rose: -flip -negate -resize 1101x1000! " + path("other.ppm")));
    ASSERT_TRUE(sh("cjpeg -quality 85 " + path("other.ppm") + " > " + path("other.jpg")));
    const Bytes cmyk = capture(c + " rose: -colorspace cmyk -depth 8 cmyk:-");
    // writeYcck indexes the samples unchecked, so the 12880 bytes of 70 x 46 CMYK pixels have to
    // be there first.
    ASSERT_EQ(cmyk.size(), size_t(70) * 46 * 4);
    writeFile(path("ycck.jpg"), writeYcck(cmyk, 70, 46));
  }
};

// Compares exactly, without tolerance: the frame holds four bytes a pixel, red, green, blue and a
// zero, against three in the reference.
void expectSameAsDjpeg(const std::string& file) {
  SCOPED_TRACE(file);
  _Image image;
  ASSERT_EQ(decode(image, readFile(file)), 1);
  ASSERT_EQ(image.m_lFrames, 1);
  const Bitmap* b = image.getBitmapHandle();
  ASSERT_EQ(b->Colors(), 0x1000000);
  const Pnm ref = readPnm(capture("djpeg -pnm '" + file + "'"));
  ASSERT_EQ(ref.width, b->Width());
  ASSERT_EQ(ref.height, b->Height());
  EXPECT_EQ(image.m_lWidth, ref.width);
  int mismatches = 0;
  for (int y = 0; y < ref.height; ++y)
    for (int x = 0; x < ref.width; ++x) {
      const unsigned char* r = &ref.rgb[(size_t(y) * ref.width + x) * 3];
      const unsigned char* p = b->Data() + (size_t(y) * ref.width + x) * 4;
      // The short circuit counts every differing pixel but reports only the first four, which
      // keeps a wholly wrong picture from flooding the log.
      if ((p[0] != r[0] || p[1] != r[1] || p[2] != r[2] || p[3] != 0) && ++mismatches < 5)
        ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(mismatches, 0);
  image.remove();
}

TEST_F(JpegFiles, DecodeToDjpegPixels) {
  for (const char* f :
       {"base.jpg", "prog.jpg", "grey.jpg", "restart.jpg", "h1v1.jpg", "cmyk.jpg", "ycck.jpg", "big.jpg"})
    expectSameAsDjpeg(path(f));
}

TEST_F(JpegFiles, GreyGivesEqualChannelsAndFileTypeStays) {
  _Image image;
  // Set beforehand so that the check after the decode shows a JPEG leaves the type as it was; a
  // PNG sets it to 2.
  image.m_lFileType = 0;
  ASSERT_EQ(decode(image, readFile(path("grey.jpg"))), 1);
  EXPECT_EQ(image.filetype(), 0);
  const Bitmap* b = image.getBitmapHandle();
  for (int i = 0; i < b->Width() * b->Height(); ++i) {
    const unsigned char* p = b->Data() + 4 * i;
    ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << i;
  }
  image.remove();
}

// Gives the position of the 0xFF byte, or the data's size when the marker is absent, which makes
// the callers' ASSERT_LT fail instead of reading past the end.
size_t markerOffset(const Bytes& d, unsigned char marker) {
  for (size_t i = 0; i + 1 < d.size(); ++i)
    if (d[i] == 0xFF && d[i + 1] == marker) return i;
  return d.size();
}

// Cut inside the scan: a full-size picture. Cut before the scan: nothing,
// through the error exit.
TEST_F(JpegFiles, TruncatedData) {
  for (const char* f : {"base.jpg", "prog.jpg"}) {
    SCOPED_TRACE(f);
    const Bytes data = readFile(path(f));
    const size_t sos = markerOffset(data, 0xDA);
    ASSERT_LT(sos + 200, data.size());
    {
      const Bytes cut(data.begin(), data.begin() + sos + 200);
      _Image image;
      ASSERT_EQ(decode(image, cut), 1);
      EXPECT_EQ(image.m_lWidth, 70);
      EXPECT_EQ(image.m_lHeight, 46);
      image.remove();
    }
    // Two bytes hold just the start-of-image marker; sos keeps all the headers but ends right
    // before the scan marker.
    for (size_t len : {size_t(2), size_t(20), sos}) {
      const Bytes cut(data.begin(), data.begin() + len);
      _Image image;
      // Each capture has to be closed by GetCapturedStdout before the next pass of the loop opens
      // another.
      testing::internal::CaptureStdout();
      EXPECT_EQ(decode(image, cut), 0) << len;
      EXPECT_NE(testing::internal::GetCapturedStdout().find("call browser_jpeg_error_exit\n"), std::string::npos);
      EXPECT_EQ(image.m_lFrames, 0);
      EXPECT_EQ(image.m_pPixels, nullptr);
    }
  }
}

// Sizes from the header are checked before anything is allocated.
TEST_F(JpegFiles, HugeHeaderIsRefused) {
  Bytes data = readFile(path("base.jpg"));
  const size_t sof = markerOffset(data, 0xC0);
  ASSERT_LT(sof + 9, data.size());
  // Height and width of the frame header: 65500 x 65500.
  data[sof + 5] = data[sof + 7] = 0xFF;
  // 0xFFDC is 65500, the largest side libjpeg accepts. After the marker come two length bytes and
  // one of precision, so height lies at offsets 5 and 6 and width at 7 and 8.
  data[sof + 6] = data[sof + 8] = 0xDC;
  _Image image;
  EXPECT_EQ(decode(image, data), 0);
  EXPECT_EQ(image.m_lFrames, 0);
}

// A failed decode removes what the image held before.
TEST_F(JpegFiles, FailureRemovesEarlierFrames) {
  _Image image;
  ASSERT_EQ(decode(image, readFile(path("base.jpg"))), 1);
  // A start marker followed directly by an end marker: a recognisable JPEG without a picture.
  const Bytes broken = {0xFF, 0xD8, 0xFF, 0xD9};
  testing::internal::CaptureStdout();
  EXPECT_EQ(decode(image, broken), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(image.m_lFrames, 0);
}

// A big picture's memory is kept for the next picture of its size; what
// the next one shows is its own pixels only, also when its data ends early.
TEST_F(JpegFiles, PictureInKeptMemoryShowsOnlyItsOwnPixels) {
  const Bytes other = readFile(path("other.jpg"));
  const size_t sos = markerOffset(other, 0xDA);
  ASSERT_LT(sos + 4000, other.size());
  writeFile(path("other-cut.jpg"), Bytes(other.begin(), other.begin() + sos + 4000));
  for (const char* next : {"other.jpg", "other-cut.jpg"}) {
    SCOPED_TRACE(next);
    {
      // The scope and the remove() give the rows back before the next decode asks for memory of
      // the same size.
      _Image first;
      ASSERT_EQ(decode(first, readFile(path("big.jpg"))), 1);
      first.remove();
    }
    ASSERT_GT(zelPixels_Kept(), 0u) << "the first picture's rows are kept";
    // djpeg warns on standard error about the cut file; the capture keeps that out of the test's
    // output. Its pixels for the missing part are still the reference.
    testing::internal::CaptureStderr();
    expectSameAsDjpeg(path(next));
    testing::internal::GetCapturedStderr();
  }
}

}  // namespace
