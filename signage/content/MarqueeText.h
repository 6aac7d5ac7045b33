// A running text as it is drawn: the fetched bytes converted to 8-bit or
// 16-bit characters with line breaks and tabs as blanks, and the size of the
// canvas it is rendered into.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Font styles of the text (the font functions' style bits).
constexpr int kMarqueeStyle8Bit = 0;
constexpr int kMarqueeStyleUtf16LE = 0x20;
constexpr int kMarqueeStyleUtf16BE = 0x40;

struct MarqueeText {
  std::string bytes;  // no mark, not terminated
  int style = kMarqueeStyle8Bit;

  int charSize() const { return style == kMarqueeStyle8Bit ? 1 : 2; }
  bool operator==(const MarqueeText& other) const { return style == other.style && bytes == other.bytes; }
};

// A byte-order mark (FF FE little-endian, FE FF big-endian) before at least
// one more byte makes 16-bit text; anything else is 8-bit text.
MarqueeText convertMarqueeText(const char* data, int count);

// A canvas holds at most this many bytes of pixels (4 per pixel).
constexpr int64_t kMarqueeCanvasMaxBytes = int64_t{16} << 20;

// Directions 1 and 2 draw a line, 3 and 4 a column of one character per line.
bool isMarqueeColumn(int direction);

// The glyph size used: at most the screen height (when it is known).
int capMarqueeFontSize(int fontSize, int screenHeight);

struct MarqueeCanvasPlan {
  int width = 0;
  int height = 0;
  int length = 0;  // bytes of the text that are drawn: whole characters
};

// The canvas for `length` bytes of text of `charSize`-byte characters at glyph
// size `fontSize` and line height `lineHeight`. `measure(n)` gives the width
// of the first n bytes on one line. A text too large for the canvas cap is
// cut at the last whole character that fits; a plan of length 0 makes no
// canvas.
MarqueeCanvasPlan planMarqueeCanvas(int direction, int fontSize, int lineHeight, int charSize, int length,
                                    const std::function<int(int)>& measure);
