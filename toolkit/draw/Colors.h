// The toolkit's colour values: 32-bit 0xTTBBGGRR, red in the low byte, byte 3
// the transparency (0 opaque).
#pragma once
#include <cstdint>

inline constexpr uint32_t zelBLACK = 0x00000000;
inline constexpr uint32_t zelWHITE = 0x00FFFFFF;
inline constexpr uint32_t zelRED = 0x000000FF;
inline constexpr uint32_t zelGREEN = 0x0000FF00;
inline constexpr uint32_t zelBLUE = 0x00FF0000;
inline constexpr uint32_t zelGRAY = 0x00AAAAAA;
inline constexpr uint32_t zelDARK = 0x00555555;
inline constexpr uint32_t zelYELLOW = 0x0000FFFF;
inline constexpr uint32_t zelCYAN = 0x00FFFF00;
inline constexpr uint32_t zelMAGENTA = 0x00FF00FF;
inline constexpr uint32_t zelPINK = 0x00CBC0FF;
inline constexpr uint32_t zelLIME = 0x0000FF80;
inline constexpr uint32_t zelSKY = 0x00FFC080;
inline constexpr uint32_t zelOLIVE = 0x00008080;
inline constexpr uint32_t zelPURPLE = 0x00800080;
inline constexpr uint32_t zelAQUA = 0x00808000;

// "No colour": a fill, text, background or border given it draws nothing.
inline constexpr uint32_t zelTRANSPARENT = 0xFF000011;
// True-colour bitmap pixels of this value are skipped when drawn into a
// paint port.
inline constexpr uint32_t zelBITMAP_TRANSPARENT = 0xFFEFFFFF;

// The second "no colour" value (also passed as -1).
inline constexpr uint32_t zelNOCOLOR = 0xFFFFFFFF;

// True when a fill, text, background or border colour means "not drawn".
inline constexpr bool zelIsNoColor(uint32_t c) { return c == zelTRANSPARENT || c == zelNOCOLOR; }

// A pixel `composed` over `back` with alpha a (neither 0 nor 255) laid over
// the colour `under` instead: each channel moves by (under - back) x
// (255 - a) / 255. The result is opaque.
inline uint32_t zelBlendOver(uint32_t composed, unsigned a, uint32_t back, uint32_t under) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int c = static_cast<int>((composed >> shift) & 0xFF);
    const int k = static_cast<int>((back >> shift) & 0xFF);
    const int d = static_cast<int>((under >> shift) & 0xFF);
    int v = c * 255 + (d - k) * static_cast<int>(255 - a);
    v = v < 0 ? 0 : (v + 127) / 255;
    out |= static_cast<uint32_t>(v > 255 ? 255 : v) << shift;
  }
  return out;
}
