/*
 * Turns raw, planar or BMP pixels into heap bitmaps whose addresses serve as handles in the
 * WinObj::BitmapManager registry. Loading and decoding build a FileBitmap, which either reads the
 * raw layout itself or passes BMP bytes to _BmpDecoder, and then takes over the finished arrays
 * through Adopt. finishFileBitmap turns a failed object into null before a caller sees it.
 * Creating from memory copies the caller's pixels instead. The functions that take a handle look
 * it up in the registry before they touch the object, so construction and destruction must keep
 * the registry current.
 */
#include "toolkit/draw/Bitmap.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "toolkit/draw/BmpDecoder.h"
#include "toolkit/draw/File.h"
#include "toolkit/draw/PixelStore.h"

namespace {
// The raw format and the decoder share this cap on outside sizes.
constexpr uint64_t kMaxPixels = _BmpDecoder::kMaxPixels;

const uint32_t kDefault2[2] = {zelBLACK, zelWHITE};
const uint32_t kDefault16[16] = {zelBLACK, zelOLIVE, zelPURPLE, zelRED,  zelAQUA,    zelGREEN, zelBLUE, zelDARK,
                                 zelGRAY,  zelYELLOW, zelMAGENTA, zelPINK, zelCYAN, zelLIME,  zelSKY,  zelWHITE};

// The sides are widened to 64 bits before the product: 65536 x 65536 would wrap to 0 in 32 bits
// and pass. Zero sides are accepted, and 8192 x 8192 is exactly at the cap.
bool usableSize(int w, int h) {
  return w >= 0 && h >= 0 && static_cast<uint64_t>(w) * static_cast<uint64_t>(h) <= kMaxPixels;
}
}  // namespace

Bitmap::Bitmap(int w, int h, int colours, unsigned char* pixels, uint32_t* palette)
    : m_nWidth(w), m_nHeight(h), m_nColors(colours), m_pData(pixels), m_pPalette(palette) {}

size_t Bitmap::BytePerRow(int width, int colours) {
  if (width <= 0) return 0;
  const size_t w = static_cast<size_t>(width);
  switch (colours) {
    case 2: return (w - 1) / 8 + 1;
    // Each started group of 8 pixels takes 4 bytes, one per plane, so 9 pixels need 8 bytes.
    case 16: return 4 * ((w - 1) / 8 + 1);
    case 256: return w;
    case 32768:
    case 65536: return 2 * w;
    case 0x1000000: return 4 * w;
    default: return 0;
  }
}

size_t Bitmap::DataSize() const {
  if (m_nHeight <= 0) return 0;
  return BytePerRow() * static_cast<size_t>(m_nHeight);
}

UserBitmap::UserBitmap(int w, int h, int colours, unsigned char* pixels, uint32_t* palette)
    : Bitmap(w, h, colours, pixels, palette) {
  // Without a registry the bitmap still works as an object, but the handle functions below will
  // not accept it.
  if (WinObj::BitmapManager) WinObj::BitmapManager->add(this);
}

UserBitmap::~UserBitmap() {
  // Unregistering comes first, so the handle is no longer listed while its arrays are being freed.
  if (WinObj::BitmapManager) WinObj::BitmapManager->remove(this);
  zelPixels_Free(m_pData);
  delete[] m_pPalette;
}

// The old arrays are freed before the new ones are stored, so the arguments must not be the arrays
// the bitmap already holds. The object's address stays the same, so its registration remains
// valid.
void UserBitmap::Adopt(int w, int h, int colours, unsigned char* pixels, uint32_t* palette) {
  zelPixels_Free(m_pData);
  delete[] m_pPalette;
  m_nWidth = w;
  m_nHeight = h;
  m_nColors = colours;
  m_pData = pixels;
  m_pPalette = palette;
}

bool UserBitmap::IsUserBitmap(WinObj* obj) {
  return !WinObj::BitmapManager || WinObj::BitmapManager->has(obj);
}

namespace {
// Planar bitmaps are handed out as one index byte per pixel with a 256-entry
// palette; indexAt(row, x) reads pixel x of a source row.
template <class IndexAt>
UserBitmap* unpackToIndexes(const Bitmap& src, int colours, const unsigned long* palette, const uint32_t* defaults,
                            IndexAt indexAt) {
  // The colour count must match because the row stride below is derived from it; another count
  // would make indexAt read with the wrong layout.
  if (src.Colors() != colours || !usableSize(src.Width(), src.Height()) || !src.Data()) return nullptr;
  const size_t w = static_cast<size_t>(src.Width());
  const size_t h = static_cast<size_t>(src.Height());
  // The extra byte keeps the allocation non-empty when a side is zero.
  auto* pixels = new (std::nothrow) unsigned char[w * h + 1];
  auto* pal = new (std::nothrow) uint32_t[256]();
  if (!pixels || !pal) {
    delete[] pixels;
    delete[] pal;
    return nullptr;
  }
  const size_t stride = src.BytePerRow();
  for (size_t y = 0; y < h; ++y) {
    const unsigned char* row = src.Data() + y * stride;
    for (size_t x = 0; x < w; ++x) pixels[y * w + x] = indexAt(row, x);
  }
  // Entries from `colours` up to 255 stay zero from the allocation. The cast keeps the low 32 bits
  // where unsigned long is wider.
  for (int i = 0; i < colours; ++i) pal[i] = palette ? static_cast<uint32_t>(palette[i]) : defaults[i];
  return new UserBitmap(src.Width(), src.Height(), 256, pixels, pal);
}

UserBitmap* convert2(const Bitmap& src, const unsigned long* palette) {
  return unpackToIndexes(src, 2, palette, kDefault2, [](const unsigned char* row, size_t x) {
    // The leftmost pixel sits in the top bit: x = 10 reads byte 1, shifted right by 5.
    return static_cast<unsigned char>((row[x / 8] >> (7 - x % 8)) & 1);
  });
}

UserBitmap* convert16(const Bitmap& src, const unsigned long* palette) {
  return unpackToIndexes(src, 16, palette, kDefault16, [](const unsigned char* row, size_t x) {
    // Pixel x takes one bit from each of the group's four bytes, the first plane weighing 8. For x
    // = 10 the group starts at byte 4 and the bit is 5; plane bits 1, 0, 1, 1 give index 11.
    const unsigned char* group = row + 4 * (x / 8);
    const int bit = 7 - static_cast<int>(x % 8);
    return static_cast<unsigned char>(8 * ((group[0] >> bit) & 1) + 4 * ((group[1] >> bit) & 1) +
                                      2 * ((group[2] >> bit) & 1) + ((group[3] >> bit) & 1));
  });
}

// A decoded 16-colour result is handed out as 256 colours; a failed one is
// deleted.
Bitmap* finishFileBitmap(FileBitmap* bmp) {
  if (!bmp) return nullptr;
  if (bmp->getErrNo()) {
    delete bmp;
    return nullptr;
  }
  if (bmp->Colors() == 16) {
    // The conversion copies the pixels, so the source can be deleted even when the result is null.
    UserBitmap* wide = bmp->c16to256(nullptr);
    delete bmp;
    return wide;
  }
  return bmp;
}
}  // namespace

UserBitmap* UserBitmap::c2to256(const unsigned long* palette) const { return convert2(*this, palette); }
UserBitmap* UserBitmap::c16to256(const unsigned long* palette) const { return convert16(*this, palette); }

// The base starts empty, so a failure at any point leaves an object that can be deleted normally.
// Failure is reported through m_nErrNo.
FileBitmap::FileBitmap(const char* path) : UserBitmap(0, 0, 0, nullptr, nullptr) {
  _File file(path, 1);
  if (file.error()) {
    m_nErrNo = 1;
    return;
  }
  unsigned char magic[2] = {0, 0};
  const int got = file.read(magic, 2);
  // The two probed bytes are part of either format, so reading restarts at the beginning.
  file.seek(0);
  if (got == 2 && magic[0] == 'B' && magic[1] == 'M') {
    const long length = file.length();
    std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[length > 0 ? length : 1]);
    // The upper bound protects the cast to int for the read count; a short read is treated like a
    // truncated image.
    if (!data || length <= 0 || length > 0x7fffffffL || file.read(data.get(), static_cast<int>(length)) != length) {
      ErrorHandle(_BmpDecoder::kPrematureEnd, path);
      return;
    }
    DecodeBitmap(data.get(), static_cast<unsigned long>(length), path);
    return;
  }
  ReadRaw(file);
  if (m_nErrNo) ErrorHandle(_BmpDecoder::kCorruptFile, path);
}

// Width, height and colour count (native int32), the rows, and for 256
// colours a palette of 256 32-bit values.
void FileBitmap::ReadRaw(_File& file) {
  int32_t header[3];
  if (file.read(header, sizeof header) != static_cast<int>(sizeof header)) {
    m_nErrNo = 1;
    return;
  }
  const int w = header[0];
  const int h = header[1];
  const int colours = header[2];
  const size_t rowBytes = BytePerRow(w, colours);
  // A zero row size with positive sides means an unknown colour count.
  if (!usableSize(w, h) || (rowBytes == 0 && w > 0 && h > 0)) {
    m_nErrNo = 1;
    return;
  }
  const size_t bytes = rowBytes * static_cast<size_t>(h);
  if (bytes > 0x7fffffffu) {
    m_nErrNo = 1;
    return;
  }
  std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[bytes ? bytes : 1]);
  if (!pixels || (bytes && file.read(pixels.get(), static_cast<int>(bytes)) != static_cast<int>(bytes))) {
    m_nErrNo = 1;
    return;
  }
  std::unique_ptr<uint32_t[]> palette;
  if (colours == 256) {
    palette.reset(new (std::nothrow) uint32_t[256]());
    if (!palette || file.read(palette.get(), 1024) != 1024) {
      m_nErrNo = 1;
      return;
    }
  }
  // Ownership moves only after the last read has succeeded, so an earlier return frees the buffers
  // and leaves the bitmap empty.
  Adopt(w, h, colours, pixels.release(), palette.release());
}

FileBitmap::FileBitmap(const char* data, unsigned long length) : UserBitmap(0, 0, 0, nullptr, nullptr) {
  if (data && length >= 2 && data[0] == 'B' && data[1] == 'M')
    DecodeBitmap(reinterpret_cast<const unsigned char*>(data), length, "stream");
}

void FileBitmap::DecodeBitmap(const unsigned char* data, unsigned long length, const char* name) {
  read_info info{data, static_cast<unsigned>(length > 0xffffffffUL ? 0xffffffffUL : length), 0};
  _BmpDecoder decoder;
  const int code = decoder.readImageFile(&info);
  ErrorHandle(code, name);
  if (code) return;
  // 16, 24 and 32-bit files all arrive as 32-bit colour values, so they share one colour count.
  const int colours = decoder.bits() == 8 ? 256 : 0x1000000;
  uint32_t* palette = nullptr;
  if (colours == 256) {
    palette = new uint32_t[256];
    const unsigned char* t = decoder.colorTable();
    // Table entries are blue, green, red; the palette wants red in the low byte. Bytes 10 20 30
    // (hex) become 0x102030.
    for (int i = 0; i < 256; ++i) palette[i] = t[4 * i + 2] | (t[4 * i + 1] << 8) | (t[4 * i] << 16);
  }
  // rows() is used because height() is negative for top-down files; the decoder has already put
  // the top row first.
  Adopt(decoder.width(), decoder.rows(), colours, decoder.releasePixels(), palette);
}

// The code indexes the table, so the messages must stay in the order of the decoder's enum. Code 0
// leaves an earlier error number in place, and a code outside the table still sets it, without a
// message.
void FileBitmap::ErrorHandle(int code, const char* name) {
  static const char* const kMessages[] = {
      nullptr,
      "%s:Premature End of Stream\n",
      "%s:Not a BMP Image\n",
      "%s:Unsupported Compression\n",
      "%s:Unsupported bit count\n",
      "%s:Invalid header size\n",
      "%s:Corrupt File\n",
      "%s:Overlapping component mask\n",
      "%s:Negative height not allowed in an RLE image\n",
  };
  if (code == 0) return;
  if (code > 0 && code < static_cast<int>(sizeof kMessages / sizeof kMessages[0])) printf(kMessages[code], name);
  m_nErrNo = 1;
}

Bitmap* zelBitmap_Create(int w, int h, int colours, unsigned char* pixels, unsigned long* palette) {
  if (!usableSize(w, h) || (!pixels && w > 0 && h > 0)) return nullptr;
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  // The temporary Bitmap merely wraps the caller's memory and owns nothing; the conversion makes
  // the copy.
  if (colours == 2) return convert2(Bitmap(w, h, 2, pixels, nullptr), palette);
  if (colours == 16) return convert16(Bitmap(w, h, 16, pixels, nullptr), palette);
  size_t bytes;
  if (colours >= 17 && colours <= 256) {
    bytes = count;
  } else if (colours == 32768 || colours == 65536) {
    bytes = 2 * count;
  } else if (colours == 0x1000000) {
    bytes = 4 * count;
  } else {
    return nullptr;
  }
  std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[bytes ? bytes : 1]);
  if (!copy) return nullptr;
  if (bytes) std::memcpy(copy.get(), pixels, bytes);
  std::unique_ptr<uint32_t[]> pal;
  if (colours <= 256) {
    pal.reset(new (std::nothrow) uint32_t[256]());
    if (!pal) return nullptr;
    // The caller's palette must hold `colours` entries. With 20 colours, entries 20 to 255 stay
    // zero; the count is raised to 256 only after this loop has used it.
    for (int i = 0; palette && i < colours; ++i) pal[i] = static_cast<uint32_t>(palette[i]);
    colours = 256;
  }
  return new (std::nothrow) UserBitmap(w, h, colours, copy.release(), pal.release());
}

Bitmap* zelBitmap_Decode(const char* data, int length) {
  auto* bmp = new (std::nothrow) FileBitmap(data, length > 0 ? static_cast<unsigned long>(length) : 0);
  return finishFileBitmap(bmp);
}

Bitmap* zelBitmap_Load(const char* path) { return finishFileBitmap(new (std::nothrow) FileBitmap(path)); }

void zelBitmap_GetInfo(Bitmap* handle, zelBitmapInfo* info) {
  // The registry is asked before the handle is dereferenced, so for an unlisted handle `info` is
  // left untouched.
  if (!handle || !info || !WinObj::BitmapManager || !WinObj::BitmapManager->has(handle)) return;
  info->width = handle->Width();
  info->height = handle->Height();
  info->colors = handle->Colors();
}

// The result points at the bitmap's own rows, not a copy, and ends with the bitmap.
unsigned char* zelBitmap_GetData(Bitmap* handle) {
  if (!handle || !WinObj::BitmapManager || !WinObj::BitmapManager->has(handle)) return nullptr;
  return handle->Data();
}

void zelBitmap_Release(Bitmap* handle) {
  if (!handle || !WinObj::BitmapManager || !WinObj::BitmapManager->has(handle)) return;
  // The virtual destructor removes the handle from the registry and frees the arrays.
  delete handle;
}
