// Glue between libpng's progressive reader and the image code. All state of
// one decode lives in its own record, so any number of threads can decode at
// once.
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <png.h>

struct _mainprog_info {
  double display_exponent = 0;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  png_structp png_ptr = nullptr;
  png_infop info_ptr = nullptr;
  void (*mainprog_init)(_mainprog_info*) = nullptr;
  void (*mainprog_display_row)(_mainprog_info*, png_uint_32 row) = nullptr;
  void (*mainprog_finish_display)(_mainprog_info*) = nullptr;
  // Decoded rows as libpng gives them; only interlaced images need them,
  // to merge the passes.
  unsigned char* image_data = nullptr;
  unsigned char** row_pointers = nullptr;
  unsigned char* row_received = nullptr;  // per row: some pass delivered it
  // Row libpng has just delivered (for images without passes).
  const unsigned char* current_row = nullptr;
  jmp_buf jmpbuf;
  int passes = 0;
  int pass = 0;
  size_t rowbytes = 0;
  int channels = 0;
  int need_bgcolor = 0;
  int done = 0;
  unsigned char bg_red = 0;
  unsigned char bg_green = 0;
  unsigned char bg_blue = 0;
  // The picture: width x height pixels of red, green, blue, 0.
  unsigned char* pPngdata = nullptr;
  // Beside a picture with alpha (an alpha channel or a transparent colour),
  // each pixel's alpha (255 opaque); the picture holds such pixels composed
  // over the background colour, and whoever draws it lays them over what
  // lies under it instead.
  std::unique_ptr<unsigned char[]> alpha;
  // Some pixel of the picture is not opaque.
  bool translucent = false;
  // Rows of an image without passes come in order; those from here on were
  // not shown (yet).
  png_uint_32 rows_shown = 0;
  // The picture did not fit the decode budget: it is left out, which is no
  // error of its data.
  bool over_budget = false;
  size_t wimage_rowbytes = 0;
};

// Display gamma: "SCREEN_GAMMA" when it holds a usable number, else 2.2.
double readpng2_screen_gamma();

bool readpng2_check_sig(const unsigned char* data, int n);
// 0 ready, 2 a library error during set-up, 4 out of memory.
int readpng2_init(_mainprog_info* info);
// 0 fed, 2 a library error while decoding.
int readpng2_decode_data(_mainprog_info* info, const unsigned char* data, size_t n);
void readpng2_cleanup(_mainprog_info* info);

// Start-of-image and row hooks of the image code. Rows that never come
// stay opaque.
void rpng2_win_init(_mainprog_info* info);
void rpng2_win_display_row(_mainprog_info* info, png_uint_32 row);
// Makes the picture's rows from the merged passes of an interlaced image;
// rows no pass or row call delivered become 0.
void rpng2_win_flush_rows(_mainprog_info* info);
// Frees the decoded rows (not the picture).
void rpng2_win_cleanup(_mainprog_info* info);
