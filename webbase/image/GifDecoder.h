// LZW decoding of one GIF image block into rows of palette indexes.
#pragma once
#include <cstdint>
#include <memory>

struct read_info;

class GIFDecoder {
 public:
  // Results of decoder().
  static constexpr int kDone = 0;
  static constexpr int kRowsExhausted = -1;
  static constexpr int kNoMemory = -10;
  static constexpr int kBadCodeSize = -20;

  GIFDecoder();
  ~GIFDecoder();
  GIFDecoder(const GIFDecoder&) = delete;
  GIFDecoder& operator=(const GIFDecoder&) = delete;

  // Interlace set-up for the next frame; call before decoder().
  void setInterlace(bool interlaced, int height);

  // Decodes the reader's next image data (minimum code size and sub-blocks)
  // into width x height palette indexes. Rows the data do not reach stay as
  // they were. badCodes counts codes beyond the next free table slot.
  int decoder(int& badCodes, read_info* reader, unsigned char* pixels, int width, int height);

 private:
  static constexpr int kTableSize = 4096;

  void init_exp(short minimumSize);
  // Back to the first code size and an empty table (a clear code).
  void resetTable();
  // Next byte of the image data, or -1 when the data are used up.
  int get_byte();
  // Next code, or -1 when the data are used up.
  int get_next_code();
  int out_line(const unsigned char* line, int n);
  bool fillBlockBuffer();
  int decodeCodes(int& badCodes);

  // Interlace state.
  int32_t m_lInterlaced = 0;
  int32_t m_lNextRow = 0;
  int32_t m_lRowStep = 8;
  int32_t m_lFrameHeight = 0;
  int32_t m_lPass = 0;

  // LZW state.
  int16_t m_nCodeSize = 0;
  int16_t m_nClearCode = 0;
  int16_t m_nEndCode = 0;
  int16_t m_nFirstFree = 0;
  int16_t m_nCodeLimit = 0;
  int16_t m_nNextFree = 0;
  int16_t m_nBlockLeft = 0;
  int16_t m_nBitsLeft = 0;
  int16_t m_nMinimumSize = 0;
  // Bits read ahead of the current code, least significant first.
  uint32_t m_nBitBuf = 0;
  unsigned char m_SubBlock[257] = {};
  const unsigned char* m_pSubBlock = nullptr;

  read_info* m_pReader = nullptr;

  // Output.
  unsigned char* m_pPixels = nullptr;
  int32_t m_lFirstColumn = 0;
  int32_t m_lRow = 0;
  int32_t m_lWidth = 0;
  int32_t m_lHeight = 0;

  // Every sub-block of the image, copied once.
  int32_t m_lBlockPos = 0;
  int32_t m_lBlockSize = 0;
  int32_t m_lBlockFill = 0;
  bool m_fFirstFill = true;
  bool m_fDataEnded = false;
  std::unique_ptr<unsigned char[]> m_pBlock;

  // Decode tables.
  std::unique_ptr<unsigned char[]> m_pStack;
  std::unique_ptr<unsigned char[]> m_pSuffix;
  std::unique_ptr<uint16_t[]> m_pPrefix;
  std::unique_ptr<unsigned char[]> m_pLine;
};
