// libjpeg source manager over data held in memory.
#pragma once
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

// Installs the memory source on a decompress record; the data must outlive
// the decoding.
void jpeg_readin_src(j_decompress_ptr cinfo, const unsigned char* data, long n);
