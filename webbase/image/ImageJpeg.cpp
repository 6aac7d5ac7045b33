// JPEG data into the single frame of an image.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <new>

#include "toolkit/draw/PixelStore.h"
#include "webbase/image/DecodeBudget.h"
#include "webbase/image/Image.h"
#include "webbase/image/JpegSource.h"

namespace {
struct JpegError {
  jpeg_error_mgr pub;
  jmp_buf recovery;
};

// Leaves the decoder by the recovery point; libjpeg must never see this
// function return.
void browser_jpeg_error_exit(j_common_ptr cinfo) {
  std::puts("call browser_jpeg_error_exit");
  jpeg_destroy(cinfo);
  longjmp(reinterpret_cast<JpegError*>(cinfo->err)->recovery, 1);
}

// Adobe writes CMYK inverted; this is djpeg's own conversion to RGB.
inline unsigned char cmykChannel(unsigned c, unsigned k) { return static_cast<unsigned char>((c * k + 127) / 255); }

void cmykRow(const JSAMPLE* src, unsigned char* dst, JDIMENSION width) {
  for (JDIMENSION i = 0; i < width; ++i, src += 4, dst += 4) {
    dst[0] = cmykChannel(src[0], src[3]);
    dst[1] = cmykChannel(src[1], src[3]);
    dst[2] = cmykChannel(src[2], src[3]);
    dst[3] = 0;
  }
}

// libjpeg fills the fourth byte of RGBX output with 0xFF; a picture's
// pixels carry 0 there (opaque). Done on each row while the library's
// writes are still in the cache, sixteen bytes at a time.
void clearFourthBytes(unsigned char* row, JDIMENSION width) {
  typedef uint32_t Quad __attribute__((vector_size(16)));
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr uint32_t kKeep = 0x00FFFFFFu;
#else
  constexpr uint32_t kKeep = 0xFFFFFF00u;
#endif
  const Quad keep = {kKeep, kKeep, kKeep, kKeep};
  const size_t bytes = static_cast<size_t>(width) * 4;
  size_t i = 0;
  for (; i + sizeof(Quad) <= bytes; i += sizeof(Quad)) {
    Quad q;
    std::memcpy(&q, row + i, sizeof q);
    q &= keep;
    std::memcpy(row + i, &q, sizeof q);
  }
  for (; i < bytes; i += 4) {
    uint32_t v;
    std::memcpy(&v, row + i, 4);
    v &= kKeep;
    std::memcpy(row + i, &v, 4);
  }
}

}  // namespace

// Between setjmp and a jump only libjpeg and the C-like callbacks above run;
// nothing with a destructor is alive there, and what must survive a jump is
// kept in members.
int _Image::createByJPG(const unsigned char* data, long n) {
  zelPixels_Free(m_pPixels);
  m_pPixels = nullptr;
  if (!data || n <= 0) return 0;

  jpeg_decompress_struct cinfo;
  JpegError jerr;
  cinfo.err = jpeg_std_error(&jerr.pub);
  jerr.pub.error_exit = browser_jpeg_error_exit;
  if (setjmp(jerr.recovery)) {
    jpeg_destroy_decompress(&cinfo);
    remove();
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_readin_src(&cinfo, data, n);
  jpeg_read_header(&cinfo, TRUE);

  const JDIMENSION width = cinfo.image_width;
  const JDIMENSION height = cinfo.image_height;
  // Four colour components come out as CMYK (YCCK through libjpeg's own
  // step) and are turned into RGB here; grey and colour pictures are
  // written by the library straight into the picture's rows.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBX;

  // Checked before anything is allocated for the picture.
  if (!sizeAllowed(width, height)) {
    jpeg_destroy_decompress(&cinfo);
    remove();
    return 0;
  }
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  if (!decodeMayKeep(rowBytes * (static_cast<size_t>(height) + 1))) {
    jpeg_destroy_decompress(&cinfo);
    remove();
    return 0;
  }
  m_pPixels = zelPixels_New(rowBytes * (static_cast<size_t>(height) + 1));
  if (!m_pPixels) {
    jpeg_destroy_decompress(&cinfo);
    remove();
    return 0;
  }
  m_lWidth = static_cast<int32_t>(width);
  m_lHeight = static_cast<int32_t>(height);

  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != width || cinfo.output_components != 4) {
    jpeg_destroy_decompress(&cinfo);
    remove();
    return 0;
  }
  JSAMPARRAY sample =
      cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, width * 4, 1) : nullptr;
  // The library writes colour rows straight into the picture, as many as it
  // has ready per call.
  constexpr JDIMENSION kRowsPerCall = 8;
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION r = cinfo.output_scanline;
    unsigned char* dst = m_pPixels + static_cast<size_t>(r) * rowBytes;
    JSAMPROW rows[kRowsPerCall];
    JDIMENSION asked = 1;
    if (cmyk) {
      rows[0] = sample[0];
    } else {
      asked = std::min(kRowsPerCall, cinfo.output_height - r);
      for (JDIMENSION i = 0; i < asked; ++i) rows[i] = dst + i * rowBytes;
    }
    const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, asked);
    if (got == 0) {
      std::memset(dst, 0, (height - r) * rowBytes);
      break;
    }
    if (cmyk) {
      cmykRow(sample[0], dst, width);
    } else {
      for (JDIMENSION i = 0; i < got; ++i) clearFourthBytes(dst + i * rowBytes, width);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);

  delete[] m_pPalette;
  m_pPalette = nullptr;
  if (createBitmap()) {
    removeSource();
    return 1;
  }
  remove();
  return 0;
}
