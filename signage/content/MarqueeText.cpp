#include "signage/content/MarqueeText.h"

#include <algorithm>

namespace {

bool isBreakOrTab(unsigned char c) { return c == '\r' || c == '\n' || c == '\t'; }

// Copies the pairs after the mark (an odd last byte is dropped); a unit whose
// high byte is 0 and whose low byte is a break or tab becomes a blank.
std::string convertUtf16(const unsigned char* p, int count, bool littleEndian) {
  std::string out(reinterpret_cast<const char*>(p), static_cast<size_t>(count & ~1));
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    size_t low = littleEndian ? i : i + 1;
    size_t high = littleEndian ? i + 1 : i;
    if (out[high] == 0 && isBreakOrTab(static_cast<unsigned char>(out[low]))) out[low] = ' ';
  }
  return out;
}

int64_t canvasBytes(int64_t width, int64_t height) { return width * height * 4; }

// The largest n <= count with fits(n), fits being monotonic. Probes grow by
// doubling from a small prefix, so a long text is never measured whole: the
// font sums widths in an int, which a 16 MiB text at a large size overflows.
template <class Fits>
int widestFit(int count, Fits fits) {
  int low = 0;
  int high = count;
  int probe = std::min(count, 256);
  while (probe > low) {
    if (!fits(probe)) {
      high = probe - 1;
      break;
    }
    low = probe;
    probe = static_cast<int>(std::min<int64_t>(count, int64_t{probe} * 2));
  }
  while (low < high) {
    const int mid = low + (high - low + 1) / 2;
    if (fits(mid))
      low = mid;
    else
      high = mid - 1;
  }
  return low;
}

}  // namespace

MarqueeText convertMarqueeText(const char* data, int count) {
  MarqueeText text;
  if (!data || count <= 0) return text;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  if (count >= 3 && p[0] == 0xFF && p[1] == 0xFE) {
    text.style = kMarqueeStyleUtf16LE;
    text.bytes = convertUtf16(p + 2, count - 2, true);
  } else if (count >= 3 && p[0] == 0xFE && p[1] == 0xFF) {
    text.style = kMarqueeStyleUtf16BE;
    text.bytes = convertUtf16(p + 2, count - 2, false);
  } else {
    text.bytes.assign(data, static_cast<size_t>(count));
    for (char& c : text.bytes)
      if (isBreakOrTab(static_cast<unsigned char>(c))) c = ' ';
  }
  return text;
}

bool isMarqueeColumn(int direction) { return direction == 3 || direction == 4; }

int capMarqueeFontSize(int fontSize, int screenHeight) {
  return screenHeight > 0 ? std::min(fontSize, screenHeight) : fontSize;
}

MarqueeCanvasPlan planMarqueeCanvas(int direction, int fontSize, int lineHeight, int charSize, int length,
                                    const std::function<int(int)>& measure) {
  MarqueeCanvasPlan plan;
  if (charSize <= 0 || length < charSize || lineHeight <= 0) return plan;
  const int chars = length / charSize;
  if (isMarqueeColumn(direction)) {
    const int64_t width = int64_t{fontSize} + 5;
    if (width <= 0) return plan;
    const int64_t fit = kMarqueeCanvasMaxBytes / canvasBytes(width, lineHeight);
    const int kept = static_cast<int>(std::min<int64_t>(chars, fit));
    if (kept == 0) return plan;
    plan.width = static_cast<int>(width);
    plan.height = kept * lineHeight;
    plan.length = kept * charSize;
    return plan;
  }
  const int64_t maxWidth = kMarqueeCanvasMaxBytes / canvasBytes(1, lineHeight);
  const int kept = widestFit(chars, [&](int n) { return measure(n * charSize) <= maxWidth; });
  if (kept == 0) return plan;
  const int width = measure(kept * charSize);
  if (width <= 0) return plan;
  plan.width = width;
  plan.height = lineHeight;
  plan.length = kept * charSize;
  return plan;
}
