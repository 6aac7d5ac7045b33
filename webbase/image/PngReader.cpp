#include "webbase/image/PngReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "toolkit/draw/PixelStore.h"
#include "webbase/image/DecodeBudget.h"
#include "webbase/image/Image.h"
#include "webbase/text/HugePages.h"

namespace {
// Neither side may exceed what a GIF can hold; the pixel cap of the image
// code applies on top.
constexpr png_uint_32 kMaxSide = 65535;
constexpr double kDefaultScreenGamma = 2.2;
constexpr double kDefaultFileGamma = 0.45455;

// Between setjmp and the jumps below only C frames and these callbacks run,
// and none of them holds an object with a destructor.
void readpng2_error_handler(png_structp png, png_const_charp) {
  auto* info = static_cast<_mainprog_info*>(png_get_error_ptr(png));
  if (info) longjmp(info->jmpbuf, 1);
  abort();  // libpng requires that an error handler never returns
}

unsigned char bitsTo8(png_uint_16 v, int bitDepth) {
  switch (bitDepth) {
    case 1:
      return v ? 255 : 0;
    case 2:
      return static_cast<unsigned char>(v * 85);
    case 4:
      return static_cast<unsigned char>(v * 17);
    case 16:
      return static_cast<unsigned char>(v >> 8);
    default:
      return static_cast<unsigned char>(v);
  }
}

void readpng2_info_callback(png_structp png, png_infop pinfo) {
  auto* info = static_cast<_mainprog_info*>(png_get_progressive_ptr(png));
  int bitDepth = 0, colorType = 0;
  png_get_IHDR(png, pinfo, &info->width, &info->height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
  if (!_Image::sizeAllowed(info->width, info->height)) png_error(png, "image too large");

  png_color_16p bg = nullptr;
  if (info->need_bgcolor && png_get_bKGD(png, pinfo, &bg) && bg) {
    // Palette images carry the entry's colour in red, green and blue; grey
    // images carry the grey level in all three.
    int depth = colorType == PNG_COLOR_TYPE_PALETTE ? 8 : bitDepth;
    info->bg_red = bitsTo8(bg->red, depth);
    info->bg_green = bitsTo8(bg->green, depth);
    info->bg_blue = bitsTo8(bg->blue, depth);
  }

  if (colorType == PNG_COLOR_TYPE_PALETTE || (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) ||
      png_get_valid(png, pinfo, PNG_INFO_tRNS))
    png_set_expand(png);
  if (bitDepth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  double fileGamma = 0;
  if (!png_get_gAMA(png, pinfo, &fileGamma) || !(fileGamma > 0)) fileGamma = kDefaultFileGamma;
  png_set_gamma(png, info->display_exponent, fileGamma);
  info->passes = png_set_interlace_handling(png);
  png_read_update_info(png, pinfo);
  info->rowbytes = png_get_rowbytes(png, pinfo);
  info->channels = png_get_channels(png, pinfo);
  if (info->channels != 3 && info->channels != 4) png_error(png, "unexpected channel count");
  if (info->mainprog_init) info->mainprog_init(info);
}

void readpng2_row_callback(png_structp png, png_bytep new_row, png_uint_32 row_num, int pass) {
  if (!new_row) return;
  auto* info = static_cast<_mainprog_info*>(png_get_progressive_ptr(png));
  if (row_num >= info->height) return;
  info->pass = pass;
  if (info->row_pointers) {
    // Passes are merged here and the picture is made once at the end
    // (rpng2_win_flush_rows), not once per pass.
    png_progressive_combine_row(png, info->row_pointers[row_num], new_row);
    info->row_received[row_num] = 1;
    return;
  }
  info->current_row = new_row;
  if (info->mainprog_display_row) info->mainprog_display_row(info, row_num);
  if (row_num >= info->rows_shown) info->rows_shown = row_num + 1;
}

void readpng2_end_callback(png_structp png, png_infop) {
  auto* info = static_cast<_mainprog_info*>(png_get_progressive_ptr(png));
  info->done = 1;
  if (info->mainprog_finish_display) info->mainprog_finish_display(info);
}
}  // namespace

double readpng2_screen_gamma() {
  const char* text = std::getenv("SCREEN_GAMMA");
  if (!text) return kDefaultScreenGamma;
  char* end = nullptr;
  double g = std::strtod(text, &end);
  // libpng refuses a gamma that is not a positive finite number.
  if (end == text || !std::isfinite(g) || !(g > 0)) return kDefaultScreenGamma;
  return g;
}

bool readpng2_check_sig(const unsigned char* data, int n) {
  if (!data || n < 1) return false;
  return png_sig_cmp(const_cast<png_bytep>(data), 0, static_cast<size_t>(n > 8 ? 8 : n)) == 0;
}

int readpng2_init(_mainprog_info* info) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, info, readpng2_error_handler, nullptr);
  if (!png) return 4;
  png_infop pinfo = png_create_info_struct(png);
  if (!pinfo) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return 4;
  }
  if (setjmp(info->jmpbuf)) {
    png_destroy_read_struct(&png, &pinfo, nullptr);
    return 2;
  }
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_progressive_read_fn(png, info, readpng2_info_callback, readpng2_row_callback, readpng2_end_callback);
  info->png_ptr = png;
  info->info_ptr = pinfo;
  return 0;
}

int readpng2_decode_data(_mainprog_info* info, const unsigned char* data, size_t n) {
  if (setjmp(info->jmpbuf)) {
    png_destroy_read_struct(&info->png_ptr, &info->info_ptr, nullptr);
    info->png_ptr = nullptr;
    info->info_ptr = nullptr;
    return 2;
  }
  png_process_data(info->png_ptr, info->info_ptr, const_cast<png_bytep>(data), n);
  return 0;
}

void readpng2_cleanup(_mainprog_info* info) {
  if (info->png_ptr && info->info_ptr) {
    png_destroy_read_struct(&info->png_ptr, &info->info_ptr, nullptr);
    info->png_ptr = nullptr;
    info->info_ptr = nullptr;
  }
}

void rpng2_win_init(_mainprog_info* info) {
  png_structp png = info->png_ptr;
  size_t w = info->width, h = info->height;
  // Every size was checked against the pixel cap, so these products fit.
  if (info->passes > 1) {
    info->image_data = new (std::nothrow) unsigned char[info->rowbytes * h];
    info->row_pointers = new (std::nothrow) unsigned char*[h];
    info->row_received = new (std::nothrow) unsigned char[h]();
    if (!info->image_data || !info->row_pointers || !info->row_received) png_error(png, "out of memory");
    // Passes other than the first merge into what the earlier ones left.
    std::memset(info->image_data, 0, info->rowbytes * h);
    for (size_t r = 0; r < h; ++r) info->row_pointers[r] = info->image_data + r * info->rowbytes;
  }
  info->wimage_rowbytes = w * 4;
  if (!decodeMayKeep(info->wimage_rowbytes * h + (info->channels == 4 ? w * h : 0))) {
    info->over_budget = true;
    png_error(png, "over budget");
  }
  // Not cleared here: every row is written once, and the rows that never
  // come are cleared at the end (rpng2_win_flush_rows).
  // From the picture store, as JPEG rows are: a page's pictures of one
  // size take the blocks the last page's pictures left.
  info->pPngdata = zelPixels_New(info->wimage_rowbytes * h);
  if (!info->pPngdata) png_error(png, "out of memory");
  if (info->channels == 4) {
    info->alpha.reset(new (std::nothrow) unsigned char[w * h]);
    if (!info->alpha) png_error(png, "out of memory");
    std::memset(info->alpha.get(), 255, w * h);
  }
  preferHugePages(info->pPngdata, info->wimage_rowbytes * h);
  info->rows_shown = 0;
}

void rpng2_win_display_row(_mainprog_info* info, png_uint_32 row) {
  const unsigned char* src = info->current_row;
  unsigned char* dst = info->pPngdata + static_cast<size_t>(row) * info->wimage_rowbytes;
  const png_uint_32 w = info->width;
  if (info->channels == 3) {
    for (png_uint_32 i = 0; i < w; ++i, src += 3, dst += 4) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst[3] = 0;
    }
    return;
  }
  const unsigned bg[3] = {info->bg_red, info->bg_green, info->bg_blue};
  unsigned char* alpha = info->alpha.get() + static_cast<size_t>(row) * w;
  for (png_uint_32 i = 0; i < w; ++i, src += 4, dst += 4) {
    unsigned a = src[3];
    alpha[i] = static_cast<unsigned char>(a);
    if (a != 255) info->translucent = true;
    if (a == 255) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    } else if (a == 0) {
      dst[0] = static_cast<unsigned char>(bg[0]);
      dst[1] = static_cast<unsigned char>(bg[1]);
      dst[2] = static_cast<unsigned char>(bg[2]);
    } else {
      for (int c = 0; c < 3; ++c) {
        unsigned t = (src[c] * a + bg[c] * (255 - a) + 128) & 0xFFFF;
        dst[c] = static_cast<unsigned char>((t + (t >> 8)) >> 8);
      }
    }
    dst[3] = 0;
  }
}

void rpng2_win_flush_rows(_mainprog_info* info) {
  if (!info->pPngdata) return;
  auto clear = [info](png_uint_32 from, png_uint_32 to) {
    if (to > from)
      std::memset(info->pPngdata + size_t{from} * info->wimage_rowbytes, 0, size_t{to - from} * info->wimage_rowbytes);
  };
  if (!info->row_pointers || !info->row_received) {
    clear(info->rows_shown, info->height);
    return;
  }
  for (png_uint_32 row = 0; row < info->height; ++row) {
    if (!info->row_received[row]) {
      clear(row, row + 1);
      continue;
    }
    info->current_row = info->row_pointers[row];
    rpng2_win_display_row(info, row);
  }
}

void rpng2_win_cleanup(_mainprog_info* info) {
  delete[] info->image_data;
  info->image_data = nullptr;
  delete[] info->row_pointers;
  info->row_pointers = nullptr;
  delete[] info->row_received;
  info->row_received = nullptr;
}
