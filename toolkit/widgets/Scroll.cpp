/*
 * Turns pen events and outside calls into a position between a minimum and a maximum, and paints
 * the bar with a thumb. Deliver hands presses to PenDown and drags to Track, and both move the
 * value through Position, which clamps it and notifies the owner. Presses are tested against the
 * thumb edges that the last Draw of a thumb stored, so painting must come before hit testing. The
 * tracking flag lasts from a press on the thumb to the pen's release.
 */
#include "toolkit/widgets/Scroll.h"

#include <algorithm>

#include "toolkit/draw/Colors.h"
#include "toolkit/core/Message.h"
#include "toolkit/draw/ViewPort.h"

Scroll::Scroll(const zelRect& rect, intptr_t id) : Widget(rect, id) {
  m_fVertical = rect.size().height >= rect.size().width;
  m_nForeColor = zelTRANSPARENT;
  m_nFlags = (m_nFlags & ~kFrameMask) | 0x3000;
}

void Scroll::Range(int minimum, int maximum, int page, int percent) {
  if (maximum >= minimum) {
    m_nMin = minimum;
    m_nMax = maximum;
    m_nPage = page;
    m_nPercent = std::min(percent, 100);
  } else {
    m_nMin = m_nMax = 0;
    m_nPage = 1;
    m_nPercent = 0;
  }
  // A position left outside the new range moves to the nearer end and the owner hears of it: at
  // 80, a change from 0..100 to 0..50 gives 50.
  if (m_nPos < m_nMin || m_nPos > m_nMax) {
    m_nPos = m_nPos < m_nMin ? m_nMin : m_nMax;
    SendNotify(zelMSG_SCROLL, m_nId, 0);
  }
  AutoRedraw();
}

void Scroll::Position(int v) {
  v = std::max(m_nMin, std::min(v, m_nMax));
  // An unchanged value stops here, so an owner that sets the same position from its handler starts
  // no loop.
  if (v == m_nPos) return;
  m_nPos = v;
  // During a drag Track repaints after the call, so painting here as well would draw twice.
  if (!m_fTracking) AutoRedraw();
  SendNotify(zelMSG_SCROLL, m_nId, m_fTracking);
}

void Scroll::PenDown(int x, int y) {
  int c = m_fVertical ? y : x;
  if (c < m_nThumbStart) {
    Position(m_nPos - m_nPage);
  } else if (c > m_nThumbEnd) {
    Position(m_nPos + m_nPage);
  } else if (!m_fTracking) {
    m_fTracking = 1;
    CapturePen();
  }
}

// Maps the middle of the thumb onto the range. With length 101, a thumb of 20 and origin 0, the
// middle runs from 10 to 90; in a range of 0..40, c = 50 gives 40 * 40 / 80 = 20. Results beyond
// the ends are clamped by Position.
void Scroll::Track(int x, int y) {
  int c = m_fVertical ? y : x;
  int origin = m_fVertical ? m_Origin.y : m_Origin.x;
  int length = m_fVertical ? H() : W();
  int half = (m_nThumbEnd - m_nThumbStart) / 2;
  int lo = origin + half;
  int hi = origin + (length - 1) - half;
  // A thumb that fills the bar leaves no track to map onto.
  if (hi != lo) Position(m_nMin + static_cast<int>((static_cast<long long>(c - lo) * (m_nMax - m_nMin)) / (hi - lo)));
  AutoRedraw();
}

void Scroll::Deliver(const Event& e) {
  int x = static_cast<int>(e[0]), y = static_cast<int>(e[1]);
  switch (e.msg()) {
    case zelMSG_PENDOWN:
      if (e[2] != 1) return;
      m_fPenDown = 1;
      PenDown(x, y);
      return;
    case zelMSG_PENMOVE:
      if (e[2] == 1 && m_fTracking) Track(x, y);
      return;
    case zelMSG_PENUP:
      if (e[2] == 1 || !m_fTracking || !m_fPenDown) return;
      m_fTracking = 0;
      m_fPenDown = 0;
      // Sent even if the position did not change, with 0 in place of the drag's 1, so the owner
      // can tell that the drag is over.
      SendNotify(zelMSG_SCROLL, m_nId, 0);
      ReleasePen();
      return;
    default:
      Widget::Deliver(e);
  }
}

intptr_t Scroll::Value(int key) const { return key == kValuePosition ? m_nPos : Widget::Value(key); }

void Scroll::Value(int key, intptr_t value) {
  if (key == kValuePosition)
    Position(static_cast<int>(value));
  else
    Widget::Value(key, value);
}

void Scroll::Draw(ViewPort& vp) {
  const zelRect c = clientRect();
  const int L = c.left(), T = c.top(), R = c.right(), B = c.bottom();
  const int range = m_nMax - m_nMin;
  vp.ForeColor(zelTRANSPARENT);
  vp.FillColor(zelDARK);
  if (range == 0 || m_nPercent < 0 || m_nPercent == 100) {
    vp.Rectangle(c);
    return;
  }
  const int w = W(), h = H();
  int n, s;
  if (m_fVertical) {
    // The thumb is never shorter than the bar is thick. For w = 16, h = 101 and 30 percent, n is
    // 30; position 5 of 0..10 then puts s at 70 * 5 / 10 = 35 below the top.
    n = std::max(w, m_nPercent * (h - 1) / 100);
    s = T + static_cast<int>((static_cast<long long>(h - 1 - n) * (m_nPos - m_nMin)) / range);
  } else {
    n = std::max(h, m_nPercent * (w - 1) / 100);
    s = L + static_cast<int>((static_cast<long long>(w - 1 - n) * (m_nPos - m_nMin)) / range);
  }
  int e = s + n;
  m_nThumbStart = s;
  m_nThumbEnd = e;
  zelRect thumb = m_fVertical ? zelRect(L, s, R, e) : zelRect(s, T, e, B);
  if (m_fVertical) {
    if (s > T) vp.Rectangle(L, T, R, s - 1);
    if (e < B) vp.Rectangle(L, e + 1, R, B);
  } else {
    if (s > L) vp.Rectangle(L, T, s - 1, B);
    if (e < R) vp.Rectangle(e + 1, T, R, B);
  }
  vp.Bevel(thumb, zelWHITE, zelBLACK);
  zelRect inner(thumb.left() + 1, thumb.top() + 1, thumb.right() - 1, thumb.bottom() - 1);
  vp.Bevel(inner, zelWHITE, zelDARK);
  vp.FillColor(zelGRAY);
  vp.Rectangle(inner.left() + 1, inner.top() + 1, inner.right() - 1, inner.bottom() - 1);
}
