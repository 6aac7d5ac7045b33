#include "browser/view/CanvasCharge.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "document/page/PageMemory.h"

size_t canvasBytes(const zelRect& part) {
  const int64_t w = static_cast<int64_t>(part.right()) - part.left() + 1;
  const int64_t h = static_cast<int64_t>(part.bottom()) - part.top() + 1;
  return w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) * sizeof(uint32_t) : 0;
}

namespace {

std::atomic<size_t> g_held{0};

// Twice the canvas is taken and half given back: a page's canvas may
// always give way to a canvas of its visible part, its pictures cannot.
bool leavesAsMuchAgain(PageMemory& record, size_t bytes) {
  if (!record.take(2 * bytes)) return false;
  record.giveBack(bytes);
  return true;
}

// A band of `rows` rows of the page holding `visible`, with a third of the
// rows it has to spare above the view and the rest below, or the other way
// round when the view moves up; held within the page's rows.
zelRect bandAround(const zelRect& visible, long pageHeight, long rows, bool movingUp) {
  const long spare = rows - (visible.bottom() - visible.top() + 1);
  const long above = movingUp ? spare - spare / 3 : spare / 3;
  const long top = std::max<long>(0, std::min<long>(visible.top() - above, pageHeight - rows));
  const int32_t left = std::max<int32_t>(visible.left(), 0);
  return zelRect(left, static_cast<int32_t>(top), left + (visible.right() - visible.left()),
                 static_cast<int32_t>(top + rows - 1));
}

}  // namespace

zelRect CanvasCharge::charge(const std::shared_ptr<PageMemory>& record, long pageWidth, long pageHeight,
                             const zelRect& visible, bool mayBand) {
  release();
  m_pRecord = record;
  const auto fitsTwice = [&](const zelRect& part) { return !record || leavesAsMuchAgain(*record, canvasBytes(part)); };
  const long viewWidth = visible.right() - visible.left() + 1, viewHeight = visible.bottom() - visible.top() + 1;
  const long bandRows = std::min(kBandScreens * viewHeight, pageHeight);
  const long bandPixels = viewWidth * kBandScreens * viewHeight;
  const bool wholeWithinBand = pageWidth > 0 && pageHeight <= bandPixels / pageWidth;
  zelRect part(0, 0, static_cast<int32_t>(pageWidth - 1), static_cast<int32_t>(pageHeight - 1));
  if (bandPixels <= kMaxPaintPixels && wholeWithinBand && fitsTwice(part)) {
    m_nBytes = record ? canvasBytes(part) : 0;
  } else {
    m_fPartial = true;
    part = bandAround(visible, pageHeight, bandRows, visible.top() < m_lLastTop);
    if (mayBand && bandPixels <= kMaxPaintPixels && !wholeWithinBand && fitsTwice(part)) {
      m_nBytes = record ? canvasBytes(part) : 0;
      m_lBandRows = bandRows;
    } else {
      const int32_t left = std::max<int32_t>(visible.left(), 0), top = std::max<int32_t>(visible.top(), 0);
      part = zelRect(left, top, left + (visible.right() - visible.left()), top + (visible.bottom() - visible.top()));
      // The visible part is what the view needs to show anything, and is no
      // bigger than the screen: it is made whether the record has room or not.
      if (record && record->take(canvasBytes(part))) m_nBytes = canvasBytes(part);
    }
  }
  m_lLastTop = visible.top();
  m_nHeld = canvasBytes(part);
  g_held += m_nHeld;
  return part;
}

zelRect CanvasCharge::moveBand(const zelRect& visible, long pageHeight) {
  const zelRect part = bandAround(visible, std::max(pageHeight, m_lBandRows), m_lBandRows, visible.top() < m_lLastTop);
  m_lLastTop = visible.top();
  return part;
}

bool CanvasCharge::nearEnd(const zelRect& visible, const zelRect& held, long pageHeight) const {
  if (!band()) return false;
  const long viewHeight = visible.bottom() - visible.top() + 1;
  if (visible.top() > m_lLastTop) return held.bottom() < pageHeight - 1 && visible.bottom() + viewHeight > held.bottom();
  if (visible.top() < m_lLastTop) return held.top() > 0 && visible.top() - viewHeight < held.top();
  return false;
}

void CanvasCharge::release() {
  if (m_pRecord && m_nBytes) m_pRecord->giveBack(m_nBytes);
  m_pRecord.reset();
  g_held -= m_nHeld;
  m_nHeld = 0;
  m_nBytes = 0;
  m_fPartial = false;
  m_lBandRows = 0;
}

size_t CanvasCharge::heldByAll() { return g_held.load(); }
