// Memory reader of the image decoders: a read pointer over the caller's
// bytes, the total length and the count consumed so far. Once a read fails
// the count stays above the total, so every later read fails too.
#pragma once

struct read_info {
  const unsigned char* p;  // read pointer
  unsigned length;         // total length
  unsigned consumed;       // bytes consumed so far
};

// Each returns 1 and advances, or 0 (nothing read, pointer unchanged) when
// fewer than n bytes remain.
int bMemSkip(read_info* info, unsigned n);
// Hands out a pointer into the caller's memory; n = 0 gives the position.
int bMemRead(read_info* info, const unsigned char*& out, unsigned n);
int bMemReadCopy(read_info* info, unsigned char* buffer, unsigned n);
