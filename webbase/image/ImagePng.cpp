// PNG data into the single frame of an image.
#include <cstdio>
#include <memory>

#include "toolkit/draw/PixelStore.h"
#include "webbase/image/Image.h"
#include "webbase/image/PngReader.h"

namespace {
// For exits before the image takes the picture: the record's raw pointers have no destructor to
// free them.
void dropPicture(_mainprog_info* info) {
  rpng2_win_cleanup(info);
  zelPixels_Free(info->pPngdata);
  info->pPngdata = nullptr;
}
}  // namespace

int _Image::createByPNG(const unsigned char* data, int n) {
  m_lFileType = 2;
  // Each decode has its own record: no lock is needed around it.
  auto info = std::make_unique<_mainprog_info>();
  info->display_exponent = readpng2_screen_gamma();

  // The signature takes 8 bytes, hence the length test before it. Init comes last and destroys its
  // own structs on failure, so this exit frees nothing.
  if (!data || n <= 7 || !readpng2_check_sig(data, 8) || readpng2_init(info.get()) != 0) {
    std::printf("\n create PNG Error 1");
    return 0;
  }
  info->need_bgcolor = 1;
  info->mainprog_init = rpng2_win_init;
  info->mainprog_display_row = rpng2_win_display_row;
  info->done = 0;
  // The hooks run inside this call: the picture is allocated once the header is read, then filled
  // row by row.
  if (readpng2_decode_data(info.get(), data, static_cast<size_t>(n)) != 0) {
    remove();
    readpng2_cleanup(info.get());
    const bool overBudget = info->over_budget;
    dropPicture(info.get());
    if (!overBudget) std::printf("\n create PNG Error 2");
    return 0;
  }
  if (!info->pPngdata) {
    // The data ended before the image header.
    readpng2_cleanup(info.get());
    remove();
    dropPicture(info.get());
    std::printf("\n create PNG Error 4");
    return 0;
  }
  // Truncated data end without an error, so missing rows are zeroed here. Interlaced rows are
  // still in the merge buffers, so this precedes their cleanup.
  rpng2_win_flush_rows(info.get());
  m_lWidth = static_cast<int32_t>(info->width);
  m_lHeight = static_cast<int32_t>(info->height);
  delete[] m_pPalette;
  m_pPalette = nullptr;
  zelPixels_Free(m_pPixels);
  m_pPixels = info->pPngdata;
  // Ownership has passed to m_pPixels; later exits free only the decoder's buffers.
  info->pPngdata = nullptr;
  if (createBitmap()) {
    if (info->translucent) {
      m_pAlpha = std::move(info->alpha);
      // Red is lowest: 255, 128, 0 gives 0x0080FF.
      m_nAlphaBack = info->bg_red | uint32_t{info->bg_green} << 8 | uint32_t{info->bg_blue} << 16;
    }
    readpng2_cleanup(info.get());
    rpng2_win_cleanup(info.get());
    removeSource();
    return 1;
  }
  readpng2_cleanup(info.get());
  remove();
  rpng2_win_cleanup(info.get());
  std::printf("\n create PNG Error 4");
  return 0;
}
