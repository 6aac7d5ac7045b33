/*
 * Decodes a BMP held in memory into one top-down pixel buffer. readImageFile walks the input
 * strictly forwards: file header, info header, masks, colour table, then pixel data, so the reads
 * must stay in file order. It checks the size, allocates a zeroed buffer and picks one row reader
 * by compression and bit depth. The uncompressed readers share readRows, which supplies the source
 * bytes and the output row; both run-length formats share readRle. Problems come back as enum
 * codes, and the size and depth members are set only once the pixels have been read.
 */
#include "toolkit/draw/BmpDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {
// Assembling the value from bytes makes the result independent of the host's byte order: 34 12
// (hex) gives 0x1234.
uint32_t le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t le32(const unsigned char* p) {
  // The top byte is cast first because shifting a promoted int left by 24 could reach the sign
  // bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// File rows are padded to a multiple of 4 bytes.
size_t paddedRow(size_t bytes) { return (bytes + 3) & ~static_cast<size_t>(3); }
// An empty mask overlaps nothing, so an absent alpha mask never causes a refusal.
bool masksOverlap(const unsigned long* masks, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (masks[i] & masks[j]) return true;
  return false;
}

// One colour component of a pixel word, widened to 8 bits. Narrow fields
// repeat their bits downwards, so a full field gives 255 (5 bits 31 -> 255,
// not 248), as other BMP readers give it; wide ones keep their top 8 bits.
struct Channel {
  explicit Channel(unsigned long mask) { _BmpDecoder::FindMask(mask, shift, length); }
  uint32_t operator()(uint32_t v) const {
    // An empty mask has shift 32, and shifting a 32-bit value that far is undefined, so this
    // return must come first.
    if (length == 0) return 0;
    // A 32-bit field needs its own constant because 1u << 32 is undefined as well.
    const uint32_t field = (v >> shift) & (length >= 32 ? 0xffffffffu : (1u << length) - 1);
    if (length >= 8) return (field >> (length - 8)) & 0xff;
    uint32_t out = 0;
    // With 5 bits, k takes the values 3 and -2: field 16 gives 128 | 4 = 132, and 31 gives 248 | 7
    // = 255.
    for (int k = 8 - static_cast<int>(length); k > -static_cast<int>(length); k -= static_cast<int>(length))
      out |= k >= 0 ? field << k : field >> -k;
    return out & 0xff;
  }
  unsigned long shift = 0;
  unsigned long length = 0;
};
}  // namespace

// 0x07e0 gives shift 5 and length 6. Counting stops at the first gap, so set bits above it are
// ignored.
void _BmpDecoder::FindMask(unsigned long mask, unsigned long& shift, unsigned long& length) {
  shift = 0;
  length = 0;
  mask &= 0xffffffffUL;
  if (!mask) {
    shift = 32;
    return;
  }
  // This loop ends because an empty mask has already returned.
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++length;
  }
}

void _BmpDecoder::putColor(int row, int col, int width, uint32_t colour) {
  // The buffer must have been allocated with 4 bytes per pixel. The value is stored in the host's
  // byte order, and the offset is computed in size_t so that large images do not overflow int.
  std::memcpy(m_pPixels.get() + (static_cast<size_t>(row) * width + col) * 4, &colour, 4);
}

// OS/2 files give three bytes an entry, without the reserved one.
bool _BmpDecoder::readColorTable(read_info* info, unsigned count, unsigned entryBytes) {
  for (unsigned i = 0; i < count; ++i) {
    // Entries are stored 4 bytes apart whatever their size in the file, so the fourth byte of a
    // 3-byte entry stays zero. The callers keep count at 256 or below, the size of the table.
    if (!bMemReadCopy(info, m_ColorTable + i * 4, entryBytes)) return false;
  }
  m_nColorCount = static_cast<int>(count);
  return true;
}

// Headers of 52 bytes and more hold the colour masks; after the plain
// 40-byte header they follow it, before the colour table.
bool _BmpDecoder::readBitFieldMasks(read_info* info, const unsigned char* header, uint32_t headerSize,
                                    unsigned long* masks) {
  const unsigned char* p = header + 40;
  // For a shorter header, p is redirected to the next 12 bytes of the input, which also moves the
  // cursor on to the colour table. The alpha mask is left alone.
  if (headerSize < 52 && !bMemRead(info, p, 12)) return false;
  for (int i = 0; i < 3; ++i) masks[i] = le32(p + 4 * i);
  return true;
}

template <class PutRow>
int _BmpDecoder::readRows(read_info* info, int height, size_t rowBytes, PutRow putRow) {
  const int rows = height < 0 ? -height : height;
  for (int n = 0; n < rows; ++n) {
    const unsigned char* src = nullptr;
    if (!bMemRead(info, src, static_cast<unsigned>(rowBytes))) return kPrematureEnd;
    // Bottom-up files are flipped here: with height 3 the file rows go to output rows 2, 1, 0;
    // with height -3 they go to 0, 1, 2.
    putRow(outputRow(n, height), src);
  }
  return kNone;
}

int _BmpDecoder::readImageFile(read_info* info) {
  const unsigned char* p = nullptr;
  if (!bMemRead(info, p, 10)) return fail(kPrematureEnd);
  if (p[0] != 'B' || p[1] != 'M') return fail(kNotBmp);
  unsigned char word[4];
  if (!bMemReadCopy(info, word, 4)) return fail(kPrematureEnd);
  const uint32_t dataOffset = le32(word);
  const unsigned char* sizeBytes = nullptr;
  if (!bMemRead(info, sizeBytes, 4)) return fail(kPrematureEnd);
  const uint32_t headerSize = le32(sizeBytes);
  // The size includes its own 4 bytes; a smaller value would wrap the subtraction in the next
  // read.
  if (headerSize < 4) return fail(kInvalidHeaderSize);
  const unsigned char* header = nullptr;
  if (!bMemRead(info, header, headerSize - 4)) return fail(kPrematureEnd);
  // Stepping back lets the field offsets below count from the size field, as the BMP layout
  // defines them.
  header -= 4;
  printf("headersize(%d)", static_cast<int>(headerSize));

  int64_t width = 0;
  int64_t height = 0;
  unsigned bits = 0;
  unsigned compression = 0;
  // Red, green, blue and alpha; bit-field files give their own colour masks.
  unsigned long masks[4] = {0, 0, 0, 0};
  auto defaultMasks = [&masks](unsigned bits) {
    const bool words = bits == 16;
    masks[0] = words ? 0x7c00 : 0xff0000;
    masks[1] = words ? 0x03e0 : 0xff00;
    masks[2] = words ? 0x001f : 0xff;
  };
  if (headerSize == 12) {
    // These fields are unsigned 16-bit values, so an image with this header is always stored
    // bottom-up.
    width = le16(header + 4);
    height = le16(header + 6);
    bits = le16(header + 10);
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
      return fail(kUnsupportedBitCount);
    defaultMasks(bits);
    if (bits <= 8 && !readColorTable(info, 1u << bits, 3)) return fail(kPrematureEnd);
    printf("compression = BI_RGB\n");
  } else if (headerSize < 40) {
    return fail(kInvalidHeaderSize);
  } else {
    // Width and height are signed here; a negative height marks rows stored top first, while a
    // negative width is refused below.
    width = static_cast<int32_t>(le32(header + 4));
    height = static_cast<int32_t>(le32(header + 8));
    bits = le16(header + 14);
    compression = le32(header + 16);
    uint32_t used = le32(header + 32);
    // Headers of 56 bytes and more hold an alpha mask after the three colour
    // masks.
    if (headerSize >= 56) masks[3] = le32(header + 52);
    // Compression 1 is RLE8 and needs 8 bits, 2 is RLE4 and needs 4, and 3 means colour masks and
    // needs 16 or 32.
    bool ok;
    switch (bits) {
      case 1: ok = compression == 0; break;
      case 4: ok = compression == 0 || compression == 2; break;
      case 8: ok = compression == 0 || compression == 1; break;
      case 16:
      case 32: ok = compression == 0 || compression == 3; break;
      case 24: ok = compression == 0; break;
      default: return fail(kUnsupportedBitCount);
    }
    if (!ok) return fail(kUnsupportedCompression);
    // The defaults go in first so that masks from the file can replace them.
    defaultMasks(bits);
    if (compression == 3 && !readBitFieldMasks(info, header, headerSize, masks)) return fail(kPrematureEnd);
    // The table holds 256 entries; a larger count is no BMP we can trust.
    if (used > 256) return fail(kCorruptFile);
    // Zero entries used means a full table for indexed depths: 4 bits give 16 entries. Deeper
    // images may carry a table too, which is read to move past it.
    unsigned count = used ? used : (bits < 16 ? 1u << bits : 0);
    if (!readColorTable(info, count, 4)) return fail(kPrematureEnd);
    printf("color table ok\n");
  }

  // The 64-bit type lets even the lowest 32-bit height be negated. The casts to int further down
  // rely on the limits checked next.
  const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  // Each side is capped too: a zero width must not make millions of empty
  // rows pass the pixel cap and be walked one by one.
  if (width < 0 || static_cast<uint64_t>(width) > kMaxPixels || static_cast<uint64_t>(rows) > kMaxPixels ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(rows) > kMaxPixels)
    return fail(kCorruptFile);
  const size_t perPixel = (bits == 1 || bits == 4 || bits == 8) ? 1 : 4;
  const size_t outBytes = static_cast<size_t>(width) * static_cast<size_t>(rows) * perPixel;
  // Zeroing matters for run-length images, where skipped pixels are never written and so keep
  // index 0.
  m_pPixels.reset(new (std::nothrow) unsigned char[outBytes ? outBytes : 1]());
  if (!m_pPixels) return fail(kCorruptFile);

  // The cursor cannot go back, so pixel data said to start inside the part already read is
  // refused.
  if (dataOffset < info->consumed) return fail(kCorruptFile);
  if (dataOffset > info->consumed) {
    if (!bMemSkip(info, dataOffset - info->consumed)) return fail(kPrematureEnd);
    printf("skip data\n");
  }

  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  int rc = kNone;
  // Compression is tested before depth, since run-length images also have 8 bits or fewer.
  if (compression == 1) {
    rc = readRle8(info, h, w);
  } else if (compression == 2) {
    rc = readRle4(info, h, w);
  } else if (bits <= 8) {
    rc = readFractionalByteData(info, static_cast<int>(bits), h, w);
  } else if (bits == 16) {
    rc = read16BitData(info, h, w, masks);
  } else if (bits == 24) {
    rc = read24BitData(info, h, w);
  } else {
    rc = read32BitData(info, h, w, masks);
  }
  if (rc != kNone) return fail(rc);
  m_nWidth = w;
  m_nHeight = h;
  // Smaller depths have been unpacked to one index byte per pixel, so they are reported as 8.
  m_nBits = bits < 8 ? 8 : static_cast<int>(bits);
  return kNone;
}

int _BmpDecoder::readFractionalByteData(read_info* info, int bits, int height, int width) {
  const int perByte = 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  // The bits are rounded up to bytes, then to 4: five 4-bit pixels need 3 bytes and occupy 4.
  const size_t rowBytes = paddedRow((static_cast<size_t>(bits) * width + 7) / 8);
  return readRows(info, height, rowBytes, [&](int row, const unsigned char* src) {
    unsigned char* out = m_pPixels.get() + static_cast<size_t>(row) * width;
    for (int j = 0; j < width; ++j) {
      // The leftmost pixel is in the highest bits. At 4 bits, pixel 0 shifts by 4 and pixel 1 by
      // 0; at 8 bits the shift is always 0.
      int shift = bits * (perByte - j % perByte - 1);
      out[j] = static_cast<unsigned char>((src[j / perByte] >> shift) & mask);
    }
  });
}

// This entry point repeats the size checks and allocates for itself because it can be called
// without readImageFile. It replaces any earlier buffer and leaves the size members unchanged.
int _BmpDecoder::read8BitData(read_info* info, int height, int width) {
  const uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  if (width < 0 || static_cast<uint64_t>(width) > kMaxPixels || rows > kMaxPixels ||
      static_cast<uint64_t>(width) * rows > kMaxPixels)
    return kCorruptFile;
  m_pPixels.reset(new (std::nothrow) unsigned char[static_cast<size_t>(width) * rows + 1]());
  if (!m_pPixels) return kCorruptFile;
  return readFractionalByteData(info, 8, height, width);
}

int _BmpDecoder::read16BitData(read_info* info, int height, int width, const unsigned long* masks) {
  if (masksOverlap(masks, 4)) return kOverlappingMask;
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  const size_t rowBytes = paddedRow(static_cast<size_t>(width) * 2);
  return readRows(info, height, rowBytes, [&](int row, const unsigned char* src) {
    for (int j = 0; j < width; ++j) {
      const uint32_t v = le16(src + 2 * j);
      // With the default masks 0x7c00 is pure red and becomes 0x0000ff; the top byte stays zero.
      putColor(row, j, width, red(v) | (green(v) << 8) | (blue(v) << 16));
    }
  });
}

int _BmpDecoder::read24BitData(read_info* info, int height, int width) {
  // Three pixels take 9 bytes and are padded to 12.
  const size_t rowBytes = paddedRow(static_cast<size_t>(width) * 3);
  return readRows(info, height, rowBytes, [&](int row, const unsigned char* src) {
    for (int j = 0; j < width; ++j) {
      const unsigned char* px = src + 3 * j;
      putColor(row, j, width, px[2] | (px[1] << 8) | (px[0] << 16));
    }
  });
}

int _BmpDecoder::read32BitData(read_info* info, int height, int width, const unsigned long* masks) {
  if (masksOverlap(masks, 4)) return kOverlappingMask;
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  return readRows(info, height, rowBytes, [&](int row, const unsigned char* src) {
    for (int j = 0; j < width; ++j) {
      const uint32_t v = le32(src + 4 * j);
      putColor(row, j, width, red(v) | (green(v) << 8) | (blue(v) << 16));
    }
  });
}

namespace {
// The run-length codes of RLE8 and RLE4; `nibbles` selects RLE4.
struct RleState {
  // Counted from the top of the output; it falls from height - 1 to -1, which means past the last
  // row.
  int row;
  // Ranges from 0 to width, where width means that the row is full.
  int col;
};
}  // namespace

static int readRle(read_info* info, unsigned char* pixels, int height, int width, bool nibbles) {
  if (height < 0) return _BmpDecoder::kNegativeHeightRle;
  RleState s{height - 1, 0};
  // Each turn consumes at least two bytes, so the loop ends with the data even if no end code
  // comes.
  for (;;) {
    unsigned char pair[2];
    if (!bMemReadCopy(info, pair, 2)) return _BmpDecoder::kPrematureEnd;
    const int count = pair[0];
    const int value = pair[1];
    // A non-zero first byte repeats the second. After a zero, 0 ends the row, 1 ends the image, 2
    // moves the position, and 3 or more announces that many literal pixels.
    if (count > 0 || value >= 3) {
      const int n = count > 0 ? count : value;
      if (s.row < 0 || s.row >= height) return _BmpDecoder::kCorruptFile;
      // Writers pad rows with runs up to a multiple of 4 pixels: what passes
      // the row's end is dropped.
      const int kept = std::max(0, std::min(n, width - s.col));
      unsigned char* out = pixels + static_cast<size_t>(s.row) * width + std::min(s.col, width);
      if (count > 0) {
        for (int i = 0; i < kept; ++i) {
          // RLE4 runs alternate the two nibbles, high first: count 3 with value 0x12 writes 1, 2,
          // 1.
          out[i] = nibbles ? static_cast<unsigned char>(i % 2 ? value & 0x0f : value >> 4)
                           : static_cast<unsigned char>(value);
        }
      } else {
        const unsigned bytes = nibbles ? static_cast<unsigned>((n + 1) / 2) : static_cast<unsigned>(n);
        const unsigned char* src = nullptr;
        // The literal bytes are read in full even when some pixels are dropped, so that the next
        // code is found in the right place.
        if (!bMemRead(info, src, bytes)) return _BmpDecoder::kPrematureEnd;
        for (int i = 0; i < kept; ++i) {
          out[i] = nibbles ? static_cast<unsigned char>(i % 2 ? src[i / 2] & 0x0f : src[i / 2] >> 4) : src[i];
        }
        // Literal blocks are padded to an even byte count. In RLE4, 5 pixels take 3 bytes and need
        // one more, while 7 take 4 and need none.
        const bool pad = nibbles ? (n % 4 == 1 || n % 4 == 2) : (n % 2 == 1);
        if (pad && !bMemSkip(info, 1)) return _BmpDecoder::kPrematureEnd;
      }
      // Past the row's end every pixel is dropped: the column and the row
      // stop at the edge instead of growing with the codes.
      s.col = std::min(s.col + n, width);
    } else if (value == 0) {
      s.row = std::max(s.row - 1, -1);
      s.col = 0;
    } else if (value == 1) {
      return _BmpDecoder::kNone;
    } else {
      unsigned char delta[2];
      if (!bMemReadCopy(info, delta, 2)) return _BmpDecoder::kPrematureEnd;
      // The offsets go right and up the picture, and up means a smaller output row. Both are
      // clamped like the other moves.
      s.col = std::min(s.col + delta[0], width);
      s.row = std::max(s.row - delta[1], -1);
    }
  }
}

// The buffer must already hold width * height bytes; RLE4 needs the same, as its nibbles are
// widened to bytes.
int _BmpDecoder::readRle8(read_info* info, int height, int width) {
  return readRle(info, m_pPixels.get(), height, width, false);
}

int _BmpDecoder::readRle4(read_info* info, int height, int width) {
  return readRle(info, m_pPixels.get(), height, width, true);
}
