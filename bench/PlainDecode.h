// The peers' decoding in the picture benchmarks: plain libjpeg and libpng
// over bytes in memory, with no pass of ours over the pixels.
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace benchdecode {

// What djpeg does for PPM output, without the writing: three bytes a pixel
// into `out`, which must hold the picture.
inline void plainJpeg(const unsigned char* data, size_t size, unsigned char* out) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, size);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &out[size_t{cinfo.output_scanline} * cinfo.output_width * 3];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

namespace detail {
struct MemReader {
  const unsigned char* data;
  size_t size;
  size_t at;
};
inline void readMem(png_structp png, png_bytep out, size_t n) {
  auto* r = static_cast<MemReader*>(png_get_io_ptr(png));
  if (r->at + n > r->size) png_error(png, "short");
  std::memcpy(out, r->data + r->at, n);
  r->at += n;
}
}  // namespace detail

// libpng's whole-image reader, expanded to 8-bit RGB(A), into `out` (grown
// to the picture when smaller). False when libpng refuses the bytes.
inline bool plainPng(const unsigned char* data, size_t size, std::vector<unsigned char>& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  detail::MemReader reader{data, size, 0};
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, detail::readMem);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const size_t height = png_get_image_height(png, info);
  if (out.size() < rowBytes * height) out.resize(rowBytes * height);
  rows.resize(height);
  for (size_t y = 0; y < height; ++y) rows[y] = &out[y * rowBytes];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace benchdecode
