// BMP decoder: Windows and OS/2 headers; 1, 2, 4 and 8-bit indexed rows,
// RLE8 and RLE4, 16, 24 and 32-bit rows (16 and 32 bits with the file's
// bit-field masks). Indexed images come out as one index byte per pixel, the
// others as one 32-bit colour value per pixel.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "toolkit/device/ReadInfo.h"

class _BmpDecoder {
 public:
  enum {
    kNone = 0,
    kPrematureEnd = 1,
    kNotBmp = 2,
    kUnsupportedCompression = 3,
    kUnsupportedBitCount = 4,
    kInvalidHeaderSize = 5,
    kCorruptFile = 6,
    kOverlappingMask = 7,
    kNegativeHeightRle = 8,
  };
  // The decoder refuses images above this many pixels.
  static constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

  // Decodes one image; the result is the error code (0 = none).
  int readImageFile(read_info* info);

  int error() const { return m_nError; }
  int width() const { return m_nWidth; }
  // As in the file: negative for top-down images.
  int height() const { return m_nHeight; }
  int rows() const { return m_nHeight < 0 ? -m_nHeight : m_nHeight; }
  // 8 for indexed images, else 16, 24 or 32.
  int bits() const { return m_nBits; }
  // Hands the pixel buffer (new[]) to the caller.
  unsigned char* releasePixels() { return m_pPixels.release(); }
  // 256 entries of blue, green, red, reserved; those the file does not
  // give are zero.
  const unsigned char* colorTable() const { return m_ColorTable; }
  int colorCount() const { return m_nColorCount; }

  // Index of the lowest set bit (32 for an empty mask) and the number of
  // consecutive set bits from there.
  static void FindMask(unsigned long mask, unsigned long& shift, unsigned long& length);

  // Uncompressed 8-bit rows into the pixel buffer (the decoder itself reads
  // them with readFractionalByteData).
  int read8BitData(read_info* info, int height, int width);

 private:
  int fail(int code) { return m_nError = code; }
  bool readColorTable(read_info* info, unsigned count, unsigned entryBytes);
  int readFractionalByteData(read_info* info, int bits, int height, int width);
  int readRle8(read_info* info, int height, int width);
  int readRle4(read_info* info, int height, int width);
  bool readBitFieldMasks(read_info* info, const unsigned char* header, uint32_t headerSize, unsigned long* masks);
  // `masks`: red, green, blue and alpha (the alpha only keeps the others
  // from overlapping it).
  int read16BitData(read_info* info, int height, int width, const unsigned long* masks);
  int read24BitData(read_info* info, int height, int width);
  int read32BitData(read_info* info, int height, int width, const unsigned long* masks);
  // Hands each file row of rowBytes bytes to putRow(output row, bytes);
  // kPrematureEnd where the data stop short.
  template <class PutRow>
  int readRows(read_info* info, int height, size_t rowBytes, PutRow putRow);
  // Output row for the n-th row in file order.
  int outputRow(int n, int height) const { return height < 0 ? n : (height - 1 - n); }
  void putColor(int row, int col, int width, uint32_t colour);

  int m_nError = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBits = 0;
  std::unique_ptr<unsigned char[]> m_pPixels;
  unsigned char m_ColorTable[256 * 4] = {};
  int m_nColorCount = 0;
};
