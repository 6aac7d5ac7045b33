/*
 * Renders a running text once and then copies the finished picture at each scroll step.
 * renderMarqueeCanvas measures, plans, allocates and paints in that order; the object it returns
 * owns the canvas, and the two draw functions only read it.
 */
#include "signage/content/MarqueeCanvas.h"

#include "signage/content/TransparentBlack.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/WinSysApi.h"

namespace {

constexpr int kScreenHeightMetric = 3;

}  // namespace

_MarqueeTextPaintPort::_MarqueeTextPaintPort(PaintPort* canvas, int32_t width, int32_t height)
    : m_pCanvas(canvas), m_nWidth(width), m_nHeight(height) {
  if (canvas) m_pScreen = std::make_unique<ScreenWords>(*canvas);
}

// This object is the canvas's one owner, which is why copying is deleted: a copy would destroy the
// same canvas twice.
_MarqueeTextPaintPort::~_MarqueeTextPaintPort() { zelPaintPort_Destroy(m_pCanvas); }

void drawMarqueeCanvas(zelHVIEWPORT port, const _MarqueeTextPaintPort& canvas, int x, int y) {
  zelViewPort_MoveTo(port, x, y);
  if (canvas.m_pScreen && !canvas.m_pScreen->empty())
    zelViewPort_ScreenWords(port, canvas.m_pScreen.get());
  else
    zelViewPort_Bitmap(port, canvas.m_pCanvas);
}

void drawMarqueeStep(zelHVIEWPORT port, const _MarqueeTextPaintPort& canvas, bool column, int64_t pos, int amount,
                     int64_t extent) {
  const int p = static_cast<int>(pos);
  const int tw = canvas.m_nWidth;
  const int th = canvas.m_nHeight;
  const int64_t length = column ? th : tw;
  if (column)
    drawMarqueeCanvas(port, canvas, 0, p);
  else
    drawMarqueeCanvas(port, canvas, p, 0);
  // A 100-pixel line at pos -30 in an 80-pixel window ends at 70, so the strip from 70 on is
  // cleared; at pos -10 it ends at 90, beyond the window, and nothing needs clearing.
  if (pos + length >= extent) return;
  zelViewPort_SetValue(port, 2, kTransparentBlack);
  if (column)
    zelViewPort_Rectangle(port, 0, p + th, tw, p + th + amount);
  else
    zelViewPort_Rectangle(port, p + tw, 0, p + tw + amount, th);
}

std::unique_ptr<_MarqueeTextPaintPort> renderMarqueeCanvas(const MarqueeText& text, int direction, int fontSize,
                                                           uint32_t colour) {
  const int f = capMarqueeFontSize(fontSize, zelWinSys_GetMetrics(kScreenHeightMetric));
  const int s = text.style;
  const int lineHeight = zelFont_GetHeight(nullptr, f, f, s);
  const char* bytes = text.bytes.data();
  // Measures with the same size and style as the painting below, so that the planned width fits
  // the drawn text.
  auto measure = [&](int n) { return zelFont_GetTextWidth(nullptr, bytes, n, f, f, s); };
  const MarqueeCanvasPlan plan =
      planMarqueeCanvas(direction, f, lineHeight, text.charSize(), static_cast<int>(text.bytes.size()), measure);
  if (plan.length == 0) return nullptr;

  PaintPort* port = zelPaintPort_Create(plan.width, plan.height);
  if (!port) return nullptr;
  // A port without pixel storage has to be destroyed here, as no owner has been made for it yet.
  if (!port->Data()) {
    zelPaintPort_Destroy(port);
    return nullptr;
  }
  zelPaintPort_SetValue(port, 6, s);
  zelPaintPort_FillBackground(port, kTransparentBlack);
  zelPaintPort_SetValue(port, 2, static_cast<long>(0xFFFFFFFFu));
  zelPaintPort_SetValue(port, 0, static_cast<long>(colour));
  if (isMarqueeColumn(direction)) {
    const int k = text.charSize();
    // plan.length counts bytes: with 2-byte characters and a length of 6, three characters land at
    // y 0, lineHeight and 2 * lineHeight.
    for (int j = 0; j * k < plan.length; ++j) {
      zelPaintPort_MoveTo(port, 0, j * lineHeight);
      zelPaintPort_SizeText(port, bytes + j * k, k, f, f, nullptr);
    }
  } else {
    zelPaintPort_MoveTo(port, 0, 0);
    zelPaintPort_SizeText(port, bytes, plan.length, f, f, nullptr);
  }
  return std::make_unique<_MarqueeTextPaintPort>(port, plan.width, plan.height);
}
