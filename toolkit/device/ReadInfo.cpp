#include "toolkit/device/ReadInfo.h"

#include <cstring>

namespace {
// Counts the bytes first, so that a short read leaves the reader failed.
bool take(read_info* info, unsigned n) {
  unsigned before = info->consumed;
  info->consumed += n;
  // A count that wraps round is as exhausted as one past the end.
  if (info->consumed < before) info->consumed = ~0u;
  return info->consumed <= info->length;
}
}  // namespace

int bMemSkip(read_info* info, unsigned n) {
  if (!take(info, n)) return 0;
  info->p += n;
  return 1;
}

int bMemRead(read_info* info, const unsigned char*& out, unsigned n) {
  if (!take(info, n)) return 0;
  out = info->p;
  info->p += n;
  return 1;
}

int bMemReadCopy(read_info* info, unsigned char* buffer, unsigned n) {
  if (!buffer) return 0;
  if (!take(info, n)) return 0;
  std::memcpy(buffer, info->p, n);
  info->p += n;
  return 1;
}
