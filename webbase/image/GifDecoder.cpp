#include "webbase/image/GifDecoder.h"

#include <cstring>
#include <new>

#include "toolkit/device/ReadInfo.h"

namespace {
// Interlaced rows come in four passes: start row and step of each.
constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};

// Space a whole sub-block needs in the block buffer: its length byte, up to
// 255 data bytes, and the marker that may follow the terminator.
constexpr int kSubBlockRoom = 1 + 255 + 1;
// Bytes of the image data ahead of the reader (the minimum code size and
// the sub-blocks with their lengths and terminator), as far as they go.
size_t imageDataLength(const read_info* reader) {
  if (reader->consumed >= reader->length) return 0;
  const unsigned char* p = reader->p;
  const size_t left = reader->length - reader->consumed;
  size_t at = 1;
  while (at < left) {
    const size_t len = p[at];
    at += 1 + len;
    if (len == 0) break;
  }
  return at < left ? at : left;
}
}  // namespace

GIFDecoder::GIFDecoder() = default;
GIFDecoder::~GIFDecoder() = default;

void GIFDecoder::setInterlace(bool interlaced, int height) {
  m_lInterlaced = interlaced ? 1 : 0;
  m_lNextRow = 0;
  m_lPass = 0;
  m_lFrameHeight = height;
  // The first pass steps 8 rows even in frames lower than 8 rows: row 4
  // belongs to the second pass, and taking it in the first would fill it
  // twice and leave the last row empty.
  m_lRowStep = kPassStep[0];
}

void GIFDecoder::init_exp(short minimumSize) {
  m_nMinimumSize = minimumSize;
  m_nClearCode = static_cast<int16_t>(1 << minimumSize);
  m_nEndCode = static_cast<int16_t>(m_nClearCode + 1);
  m_nFirstFree = static_cast<int16_t>(m_nClearCode + 2);
  resetTable();
  m_nBlockLeft = 0;
  m_nBitsLeft = 0;
  m_nBitBuf = 0;
}

void GIFDecoder::resetTable() {
  m_nCodeSize = static_cast<int16_t>(m_nMinimumSize + 1);
  m_nNextFree = m_nFirstFree;
  m_nCodeLimit = static_cast<int16_t>(1 << (m_nMinimumSize + 1));
}

// Copies whole sub-blocks (length byte and data) from the reader into the
// block buffer, never past its end; after the terminator comes the marker
// 0xFF and the reader stands after the image data.
bool GIFDecoder::fillBlockBuffer() {
  if (m_fDataEnded) return false;
  m_lBlockPos = 0;
  m_lBlockFill = 0;
  unsigned char* buf = m_pBlock.get();
  if (m_fFirstFill) {
    m_fFirstFill = false;
    if (!bMemReadCopy(m_pReader, buf, 1)) {
      m_fDataEnded = true;
      return false;
    }
    m_lBlockFill = 1;
  }
  while (m_lBlockFill + kSubBlockRoom <= m_lBlockSize) {
    unsigned char len = 0;
    if (!bMemReadCopy(m_pReader, &len, 1)) {
      m_fDataEnded = true;
      break;
    }
    if (len == 0) {
      buf[m_lBlockFill++] = 0;
      buf[m_lBlockFill++] = 0xFF;
      m_fDataEnded = true;
      break;
    }
    const unsigned char* data = nullptr;
    if (!bMemRead(m_pReader, data, len)) {
      m_fDataEnded = true;
      break;
    }
    buf[m_lBlockFill++] = len;
    std::memcpy(buf + m_lBlockFill, data, len);
    m_lBlockFill += len;
  }
  return m_lBlockFill > 0;
}

int GIFDecoder::get_byte() {
  if (m_lBlockPos >= m_lBlockFill && !fillBlockBuffer()) return -1;
  return m_pBlock[m_lBlockPos++];
}

int GIFDecoder::get_next_code() {
  while (m_nBitsLeft < m_nCodeSize) {
    if (m_nBlockLeft == 0) {
      // A terminator (or the end of the data) before the end code ends
      // the image.
      int len = get_byte();
      if (len <= 0) return -1;
      if (m_lBlockPos + len <= m_lBlockFill) {
        m_pSubBlock = m_pBlock.get() + m_lBlockPos;
        m_lBlockPos += len;
      } else {
        for (int i = 0; i < len; ++i) {
          int b = get_byte();
          if (b < 0) return -1;
          m_SubBlock[i] = static_cast<unsigned char>(b);
        }
        m_pSubBlock = m_SubBlock;
      }
      m_nBlockLeft = static_cast<int16_t>(len);
    }
    m_nBitBuf |= static_cast<uint32_t>(*m_pSubBlock++) << m_nBitsLeft;
    --m_nBlockLeft;
    m_nBitsLeft = static_cast<int16_t>(m_nBitsLeft + 8);
  }
  int code = static_cast<int>(m_nBitBuf & ((1u << m_nCodeSize) - 1));
  m_nBitBuf >>= m_nCodeSize;
  m_nBitsLeft = static_cast<int16_t>(m_nBitsLeft - m_nCodeSize);
  return code;
}

int GIFDecoder::out_line(const unsigned char* line, int n) {
  if (n > m_lWidth) n = m_lWidth;
  if (!m_lInterlaced) {
    if (m_lRow >= m_lHeight) return kRowsExhausted;
    std::memcpy(m_pPixels + static_cast<size_t>(m_lRow) * m_lWidth + m_lFirstColumn, line, n);
    ++m_lRow;
    return 0;
  }
  if (m_lPass >= 4 || m_lNextRow >= m_lHeight) return kRowsExhausted;
  std::memcpy(m_pPixels + static_cast<size_t>(m_lNextRow) * m_lWidth + m_lFirstColumn, line, n);
  m_lNextRow += m_lRowStep;
  while (m_lNextRow >= m_lFrameHeight || m_lNextRow >= m_lHeight) {
    if (++m_lPass >= 4) return kRowsExhausted;
    m_lNextRow = kPassStart[m_lPass];
    m_lRowStep = kPassStep[m_lPass];
  }
  return 0;
}

int GIFDecoder::decoder(int& badCodes, read_info* reader, unsigned char* pixels, int width, int height) {
  badCodes = 0;
  m_pReader = reader;
  m_pPixels = pixels;
  m_lWidth = width > 0 ? width : 0;
  m_lHeight = height > 0 ? height : 0;
  m_lRow = 0;
  m_lFirstColumn = 0;
  m_fFirstFill = true;
  m_fDataEnded = false;
  m_lBlockPos = m_lBlockFill = 0;

  // Sized from this image's own data, so that the frames of a long
  // animation do not each take a buffer the size of the whole file.
  m_lBlockSize = static_cast<int32_t>(imageDataLength(reader) + kSubBlockRoom);
  m_pBlock.reset(new (std::nothrow) unsigned char[m_lBlockSize]);
  if (!m_pBlock) return kNoMemory;

  int result = kDone;
  int minimumSize = get_byte();
  if (minimumSize < 2 || minimumSize > 9) {
    result = kBadCodeSize;
  } else {
    init_exp(static_cast<short>(minimumSize));
    m_pStack.reset(new (std::nothrow) unsigned char[kTableSize]);
    m_pSuffix.reset(new (std::nothrow) unsigned char[kTableSize]());
    m_pPrefix.reset(new (std::nothrow) uint16_t[kTableSize]());
    m_pLine.reset(new (std::nothrow) unsigned char[static_cast<size_t>(m_lWidth) + 1]);
    if (!m_pStack || !m_pSuffix || !m_pPrefix || !m_pLine)
      result = kNoMemory;
    else
      result = decodeCodes(badCodes);
  }
  // Whatever ended the decoding, the reader moves on past this image's
  // data so that the blocks after it are read as blocks.
  while (!m_fDataEnded) fillBlockBuffer();
  m_pStack.reset();
  m_pSuffix.reset();
  m_pPrefix.reset();
  m_pLine.reset();
  m_pBlock.reset();
  return result;
}

int GIFDecoder::decodeCodes(int& badCodes) {
  unsigned char* const stack = m_pStack.get();
  unsigned char* const stackEnd = stack + kTableSize;
  unsigned char* const suffix = m_pSuffix.get();
  uint16_t* const prefix = m_pPrefix.get();
  unsigned char* const line = m_pLine.get();
  const int width = m_lWidth;
  int filled = 0;
  int oldCode = 0;
  int firstChar = 0;

  // Moves the stacked string (in reverse) into the line, handing over each
  // full line.
  auto flushStack = [&](unsigned char* sp) -> int {
    while (sp > stack) {
      if (width == 0) return kRowsExhausted;
      line[filled++] = *--sp;
      if (filled == width) {
        filled = 0;
        int r = out_line(line, width);
        if (r < 0) return r;
      }
    }
    return 0;
  };

  for (;;) {
    int c = get_next_code();
    if (c < 0 || c == m_nEndCode) break;
    if (c == m_nClearCode) {
      resetTable();
      do {
        c = get_next_code();
      } while (c == m_nClearCode);
      if (c < 0 || c == m_nEndCode) break;
      if (c >= m_nNextFree) c = 0;
      oldCode = firstChar = c;
      unsigned char px = static_cast<unsigned char>(c);
      unsigned char* sp = stack;
      *sp++ = px;
      int r = flushStack(sp);
      if (r < 0) return r;
      continue;
    }

    unsigned char* sp = stack;
    int code = c;
    int effective = c;
    if (code >= m_nNextFree) {
      if (code > m_nNextFree) ++badCodes;
      effective = m_nNextFree;
      *sp++ = static_cast<unsigned char>(firstChar);
      code = oldCode;
    }
    while (code >= m_nFirstFree) {
      if (sp >= stackEnd - 1) return kDone;  // cannot happen with a sound table
      *sp++ = suffix[code];
      code = prefix[code];
    }
    *sp++ = static_cast<unsigned char>(code);
    firstChar = code;
    if (m_nNextFree < m_nCodeLimit) {
      suffix[m_nNextFree] = static_cast<unsigned char>(firstChar);
      prefix[m_nNextFree] = static_cast<uint16_t>(oldCode);
      ++m_nNextFree;
    }
    if (m_nNextFree >= m_nCodeLimit && m_nCodeSize < 12) {
      m_nCodeLimit = static_cast<int16_t>(m_nCodeLimit << 1);
      ++m_nCodeSize;
    }
    oldCode = effective;
    int r = flushStack(sp);
    if (r < 0) return r;
  }
  if (filled > 0) {
    int r = out_line(line, filled);
    if (r < 0) return r;
  }
  return kDone;
}
