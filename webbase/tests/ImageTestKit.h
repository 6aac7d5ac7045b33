// Shared by the image tests: fixtures made with ImageMagick and libjpeg's
// tools in a scratch folder, their reference pixels, a small GIF writer for
// hand-made files, and pixel access to decoded frames.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/winsys/WinObj.h"
#include "webbase/image/Image.h"

namespace imagetest {

using Bytes = std::vector<unsigned char>;

inline const char* kConvert = "/usr/bin/convert-im6.q16";

// Bitmaps are live handles only while the registry exists.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { WinObj::InitialObjMan(); }
  void TearDown() override { WinObj::ReleaseObjMan(); }
};

// One scratch folder per test program, removed at its end.
inline const std::string& scratch() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/qjn-image-XXXXXX";
    const char* made = mkdtemp(tmpl);
    std::string d = made ? made : "/tmp";
    static struct Cleanup {
      std::string path;
      ~Cleanup() {
        std::error_code ec;
        if (path != "/tmp") std::filesystem::remove_all(path, ec);
      }
    } cleanup{d};
    return d;
  }();
  return dir;
}

inline std::string path(const std::string& name) { return scratch() + "/" + name; }

inline bool sh(const std::string& cmd) {
  int rc = std::system(cmd.c_str());
  return rc != -1 && WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

inline Bytes readFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& file, const Bytes& data) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Standard output of a command.
inline Bytes capture(const std::string& cmd) {
  Bytes out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  unsigned char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
  pclose(p);
  return out;
}

// ImageMagick's own decode of a file (or of "file[index]") as 8- or 16-bit
// RGBA samples.
inline Bytes magickRGBA(const std::string& source, int depth = 8) {
  return capture(std::string(kConvert) + " '" + source + "' -depth " + std::to_string(depth) + " rgba:-");
}

struct RGB {
  int r, g, b;
  bool operator==(const RGB& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const RGB& o) const { return !(*this == o); }
};
inline std::ostream& operator<<(std::ostream& os, const RGB& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

inline RGB fromColour(uint32_t c) { return RGB{int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)}; }

// Colour of a pixel of a frame bitmap (256 or 0x1000000 colours).
inline RGB pixelAt(const Bitmap* bitmap, int x, int y) {
  size_t i = static_cast<size_t>(y) * bitmap->Width() + x;
  if (bitmap->Colors() == 256) return fromColour(bitmap->Palette()[bitmap->Data()[i]]);
  const unsigned char* p = bitmap->Data() + 4 * i;
  return RGB{p[0], p[1], p[2]};
}

inline _BitmapNode* frame(const _Image& image, int index) {
  _BitmapNode* node = image.m_pHead;
  for (int i = 0; node && i < index; ++i) node = node->m_pNext;
  return node;
}

// Reduces an 8-bit colour to the 65536-colour form.
inline uint16_t to565(int r, int g, int b) { return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

// A GIF writer for hand-made files. Pixel data are coded without
// compression: every code is a literal, with a clear code often enough that
// the code size never grows.
struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<unsigned char> pixels;  // width x height indexes, in file order
  bool interlaced = false;
  bool control = false;  // write a graphic control block
  int disposal = 0;
  int delay = 0;
  bool transparent = false;
  int transIndex = 0;
  std::vector<unsigned char> localTable;  // RGB triples; empty: none
  int minCodeSize = 8;
};

struct GifFile {
  std::string version = "GIF89a";
  int width = 0, height = 0, backIndex = 0;
  std::vector<unsigned char> globalTable;  // RGB triples; size a power of 2
  int loops = -1;                          // -1: no NETSCAPE block
  std::vector<GifFrame> frames;
  Bytes extraBeforeImage;  // written between each control block and image
};

inline void put16(Bytes& out, int v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

inline int tableBits(size_t entries) {
  int bits = 0;
  while ((2u << bits) < entries) ++bits;
  return bits;
}

// LZW data of literal codes, in sub-blocks, with the terminator.
inline Bytes literalLzw(const std::vector<unsigned char>& pixels, int minCodeSize) {
  Bytes codes;
  const int clear = 1 << minCodeSize, end = clear + 1, size = minCodeSize + 1;
  uint32_t acc = 0;
  int bits = 0;
  auto emit = [&](int code) {
    acc |= static_cast<uint32_t>(code) << bits;
    bits += size;
    while (bits >= 8) {
      codes.push_back(acc & 0xFF);
      acc >>= 8;
      bits -= 8;
    }
  };
  const int run = (1 << size) - clear - 3;
  emit(clear);
  int since = 0;
  for (unsigned char p : pixels) {
    if (since == run) {
      emit(clear);
      since = 0;
    }
    emit(p & (clear - 1));
    ++since;
  }
  emit(end);
  if (bits > 0) codes.push_back(acc & 0xFF);
  Bytes out;
  out.push_back(static_cast<unsigned char>(minCodeSize));
  for (size_t i = 0; i < codes.size(); i += 255) {
    size_t n = std::min<size_t>(255, codes.size() - i);
    out.push_back(static_cast<unsigned char>(n));
    out.insert(out.end(), codes.begin() + i, codes.begin() + i + n);
  }
  out.push_back(0);
  return out;
}

inline Bytes writeGif(const GifFile& f) {
  Bytes out(f.version.begin(), f.version.end());
  put16(out, f.width);
  put16(out, f.height);
  out.push_back(f.globalTable.empty() ? 0 : static_cast<unsigned char>(0x80 | tableBits(f.globalTable.size() / 3)));
  out.push_back(static_cast<unsigned char>(f.backIndex));
  out.push_back(0);
  out.insert(out.end(), f.globalTable.begin(), f.globalTable.end());
  if (f.loops >= 0) {
    const char id[] = "NETSCAPE2.0";
    out.push_back('!');
    out.push_back(0xFF);
    out.push_back(11);
    out.insert(out.end(), id, id + 11);
    out.push_back(3);
    out.push_back(1);
    put16(out, f.loops);
    out.push_back(0);
  }
  for (const GifFrame& fr : f.frames) {
    if (fr.control) {
      out.push_back('!');
      out.push_back(0xF9);
      out.push_back(4);
      out.push_back(static_cast<unsigned char>((fr.disposal << 2) | (fr.transparent ? 1 : 0)));
      put16(out, fr.delay);
      out.push_back(static_cast<unsigned char>(fr.transIndex));
      out.push_back(0);
    }
    out.insert(out.end(), f.extraBeforeImage.begin(), f.extraBeforeImage.end());
    out.push_back(',');
    put16(out, fr.left);
    put16(out, fr.top);
    put16(out, fr.width);
    put16(out, fr.height);
    unsigned char packed = fr.interlaced ? 0x40 : 0;
    if (!fr.localTable.empty()) packed |= static_cast<unsigned char>(0x80 | tableBits(fr.localTable.size() / 3));
    out.push_back(packed);
    out.insert(out.end(), fr.localTable.begin(), fr.localTable.end());
    Bytes lzw = literalLzw(fr.pixels, fr.minCodeSize);
    out.insert(out.end(), lzw.begin(), lzw.end());
  }
  out.push_back(';');
  return out;
}

// A grey ramp of n entries as an RGB table.
inline std::vector<unsigned char> rampTable(int n) {
  std::vector<unsigned char> t;
  for (int i = 0; i < n; ++i) {
    unsigned char v = static_cast<unsigned char>(i * 255 / (n > 1 ? n - 1 : 1));
    t.insert(t.end(), {v, static_cast<unsigned char>(255 - v), static_cast<unsigned char>(i * 37)});
  }
  return t;
}

// One frame of a single palette index.
inline GifFrame solidFrame(int left, int top, int w, int h, unsigned char index) {
  GifFrame f;
  f.left = left;
  f.top = top;
  f.width = w;
  f.height = h;
  f.pixels.assign(size_t(w) * h, index);
  return f;
}

// A solid frame cleared to the background once it has been shown.
inline GifFrame clearedFrame(int left, int top, int w, int h, unsigned char index) {
  GifFrame f = solidFrame(left, top, w, h, index);
  f.control = true;
  f.disposal = 2;
  return f;
}

// A w x h picture with a 16-entry global table and no frames yet.
inline GifFile screenOf(int w, int h) {
  GifFile g;
  g.width = w;
  g.height = h;
  g.globalTable = rampTable(16);
  return g;
}

// ImageMagick's three-frame 60 x 40 animation (disposals 0, 2, 1; delays
// 10, 20, 30) with the given loop count.
inline bool magickAnimation(const std::string& file, int loops) {
  return sh(std::string(kConvert) +
            " +dither -delay 10 -dispose 0 -size 60x40 xc:navy"
            " -delay 20 -dispose 2 -page +5+5 -size 20x10 xc:red"
            " -delay 30 -dispose 1 -page +30+20 -size 15x15 xc:yellow -loop " +
            std::to_string(loops) + " " + file);
}

// ImageMagick's composed frames of an animation, 8-bit RGBA one after the
// other. With its alpha channel set, what no frame covers and what a frame's
// disposal clears is transparent (without it ImageMagick fills an animation
// that has no transparent index with its background colour).
inline Bytes magickCoalesced(const std::string& file) {
  return capture(std::string(kConvert) + " " + file + " -alpha set -coalesce -depth 8 rgba:-");
}

inline const char* kGifsicle = "/usr/bin/gifsicle";

// Animations made by other programs, composed by ImageMagick for reference:
// local palettes, frames at offsets, a first frame that does not cover the
// screen and whose pixels have the background colour, transparent indexes,
// and the disposals 0 to 3 (3 only on the last frame: it is not undone).
struct MadeAnimation {
  std::string name;
  std::string file;
  int width, height, frames;
};

inline std::vector<MadeAnimation> madeAnimations() {
  const std::string c = kConvert;
  const std::string g = kGifsicle;
  std::vector<MadeAnimation> made;
  auto make = [&](const MadeAnimation& a, const std::string& cmd) {
    EXPECT_TRUE(sh(cmd)) << cmd;
    made.push_back(a);
  };
  EXPECT_TRUE(magickAnimation(path("m-cover.gif"), 0));
  made.push_back({"magick, first frame covers", path("m-cover.gif"), 60, 40, 3});
  make({"magick, black first frame on a black background", path("m-black.gif"), 60, 40, 5},
       c + " +dither -delay 10 -dispose 2 -page 60x40+10+5 -size 20x10 xc:black"
           " -delay 20 -dispose 1 -page 60x40+0+0 -size 30x30 xc:red"
           " -delay 20 -dispose 2 -page 60x40+25+12 -size 30x20 gradient:blue-yellow"
           " -delay 20 -dispose 0 -page 60x40+2+32 -size 20x6 xc:white"
           " -delay 20 -dispose 3 -page 60x40+40+30 -size 20x10 xc:green -loop 0 " + path("m-black.gif"));
  const std::string f0 = path("gs-f0.gif"), f1 = path("gs-f1.gif"), f2 = path("gs-f2.gif"), f3 = path("gs-f3.gif"),
                    f4 = path("gs-f4.gif");
  EXPECT_TRUE(sh(c + " -seed 5 -size 24x16 plasma:red-blue -fill '#203040' -draw 'rectangle 3,3 12,9'"
                     " +dither -colors 120 " + f0));
  EXPECT_TRUE(sh(c + " -size 30x20 xc:magenta -fill white -draw 'rectangle 5,5 24,14'"
                     " -fill black -draw 'point 2,2' " + f1));
  EXPECT_TRUE(sh(c + " -seed 3 -size 20x20 plasma:fractal +dither -colors 200 " + f2));
  EXPECT_TRUE(sh(c + " -size 20x12 xc:black -fill lime -draw 'rectangle 2,2 17,9' " + f3));
  EXPECT_TRUE(sh(c + " -seed 7 -size 40x30 plasma:green-yellow +dither -colors 100 " + f4));
  make({"gifsicle, local palettes and transparency", path("gs.gif"), 64, 48, 5},
       g + " --no-warnings --logical-screen 64x48 --loopcount=forever -B '#203040'"
           " -d 10 -D bg --position 4,6 " + f0 +
           " -d 10 -D none --transparent '#FF00FF' --position 10,10 " + f1 +
           " -d 10 -D bg --position 40,2 " + f2 +
           " -d 10 -D asis --position 30,26 " + f2 +
           " -d 10 -D previous --transparent '#000000' --position 0,36 " + f3 + " > " + path("gs.gif"));
  make({"gifsicle, cleared frames over a covering one", path("gs-cover.gif"), 40, 30, 4},
       g + " --no-warnings --logical-screen 40x30 --loopcount=forever"
           " -d 10 -D asis " + f4 +
           " -d 10 -D bg --position 2,2 " + f0 +
           " -d 10 -D bg --transparent '#FF00FF' --position 8,6 " + f1 +
           " -d 10 -D none --position 0,18 " + f3 + " > " + path("gs-cover.gif"));
  return made;
}

inline int decode(_Image& image, const Bytes& data) { return image.create(data.data(), static_cast<long>(data.size())); }

}  // namespace imagetest
