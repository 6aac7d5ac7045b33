// The toolkit's pixel images. Rows follow each other without gaps, top row
// first; the layout of a row depends on the colour count:
//   2         1 bit per pixel, most significant bit first
//   16        four bit planes interleaved per group of 8 pixels
//   256       one palette index byte per pixel (palette of 256 colours)
//   32768     16-bit words, red bits 10-14, green 5-9, blue 0-4
//   65536     16-bit words, red bits 11-15, green 5-10, blue 0-4
//   0x1000000 one 32-bit colour value 0xTTBBGGRR per pixel
#pragma once
#include <cstddef>
#include <cstdint>

#include "toolkit/draw/Colors.h"
#include "toolkit/winsys/WinObj.h"

class Bitmap : public WinObj {
 public:
  // Stores the five fields; a plain Bitmap owns nothing (it wraps memory
  // that someone else keeps, e.g. a rendered glyph).
  Bitmap(int w, int h, int colours, unsigned char* pixels, uint32_t* palette);
  ~Bitmap() override = default;
  int ClassId() const override { return 9; }

  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  int Colors() const { return m_nColors; }
  unsigned char* Data() const { return m_pData; }
  uint32_t* Palette() const { return m_pPalette; }

  // Bytes of one row for a width and colour count (0 for unknown counts).
  static size_t BytePerRow(int width, int colours);
  size_t BytePerRow() const { return BytePerRow(m_nWidth, m_nColors); }
  // Bytes of all rows; 0 when the size is unusable.
  size_t DataSize() const;

 protected:
  int m_nWidth;
  int m_nHeight;
  int m_nColors;
  unsigned char* m_pData;
  uint32_t* m_pPalette;
};

// A bitmap that owns its rows and palette (arrays allocated with new[]) and is
// registered as a live handle from construction to deletion.
class UserBitmap : public Bitmap {
 public:
  UserBitmap(int w, int h, int colours, unsigned char* pixels, uint32_t* palette);
  ~UserBitmap() override;
  UserBitmap(const UserBitmap&) = delete;
  UserBitmap& operator=(const UserBitmap&) = delete;

  // New 256-colour copies of 2- and 16-colour bitmaps, or null. A null
  // palette takes the defaults (black/white, or the 16 standard colours).
  UserBitmap* c2to256(const unsigned long* palette) const;
  UserBitmap* c16to256(const unsigned long* palette) const;

  // True when the object is a registered bitmap (also when no registry
  // exists yet).
  static bool IsUserBitmap(WinObj* obj);

 protected:
  // Hands new arrays to the bitmap, freeing the old ones.
  void Adopt(int w, int h, int colours, unsigned char* pixels, uint32_t* palette);
};

// A bitmap read from a file (BMP or the toolkit's raw format) or decoded from
// BMP bytes in memory. getErrNo() is 1 when reading or decoding failed.
class FileBitmap : public UserBitmap {
 public:
  explicit FileBitmap(const char* path);
  FileBitmap(const char* data, unsigned long length);
  int getErrNo() const { return m_nErrNo; }

  // Decodes BMP bytes into this bitmap; `name` names the source in messages.
  void DecodeBitmap(const unsigned char* data, unsigned long length, const char* name);
  // Prints the message of a decoder error code; sets the error number.
  void ErrorHandle(int code, const char* name);

 private:
  void ReadRaw(class _File& file);
  int m_nErrNo = 0;
};

// Flat bitmap functions; handles are Bitmap pointers checked against the
// registry of live bitmaps.
struct zelBitmapInfo {
  int width;
  int height;
  int colors;
};

Bitmap* zelBitmap_Create(int w, int h, int colours, unsigned char* pixels, unsigned long* palette);
Bitmap* zelBitmap_Decode(const char* data, int length);
Bitmap* zelBitmap_Load(const char* path);
void zelBitmap_GetInfo(Bitmap* handle, zelBitmapInfo* info);
unsigned char* zelBitmap_GetData(Bitmap* handle);
void zelBitmap_Release(Bitmap* handle);
