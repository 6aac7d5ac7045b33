/*
 * Records picture parts and black rectangles that the canvas still lacks and paints them later in
 * the order they came. Callers ask takes() before addPicture(), because add() drops covered parts
 * on the promise that each newer part writes its whole area. One mutex guards the record and the
 * remembered answers; opaque() and playLocked() expect it to be held already. Pictures are held as
 * bare pointers, so they must live until the record is played or dropped.
 */
#include "signage/vod/PendingCanvas.h"

#include <algorithm>
#include <cstring>

#include "toolkit/draw/Colors.h"
#include "toolkit/draw/PaintPort.h"

namespace {

// Parts owed past this are played at once: only parts that the newer ones
// do not cover pile up (pictures out of step with the slots), and they must
// not grow without end.
constexpr size_t kMostOwed = 512;

constexpr int kTrueColour = 0x1000000;

bool holdsTransparent(const Bitmap& picture) {
  const size_t bpr = picture.BytePerRow();
  for (int y = 0; y < picture.Height(); ++y) {
    const unsigned char* row = picture.Data() + static_cast<size_t>(y) * bpr;
    for (int x = 0; x < picture.Width(); ++x) {
      uint32_t v;
      // Copying the four bytes reads the pixel without relying on the row being aligned for a
      // uint32_t.
      std::memcpy(&v, row + 4 * static_cast<size_t>(x), 4);
      if (v == zelBITMAP_TRANSPARENT) return true;
    }
  }
  return false;
}

}  // namespace

void PendingCanvas::dropOwed() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_parts.clear();
}

void PendingCanvas::forgetPictures() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_opaque.clear();
}

size_t PendingCanvas::owed() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_parts.size();
}

bool PendingCanvas::opaque(const Bitmap& picture) {
  // The key is the address alone: a new picture at an old address would get the old answer until
  // forgetPictures() runs.
  auto known = m_opaque.find(&picture);
  if (known != m_opaque.end()) return known->second;
  const bool answer = !holdsTransparent(picture);
  m_opaque.emplace(&picture, answer);
  return answer;
}

bool PendingCanvas::takes(const Bitmap& picture, int sx, int sy, int w, int h, int x, int y, int canvasW,
                          int canvasH) {
  if (!m_pCanvas || !m_pCanvas->Data() || picture.Colors() != kTrueColour || !picture.Data()) return false;
  if (w <= 0 || h <= 0 || sx < 0 || sy < 0 || sx + w > picture.Width() || sy + h > picture.Height()) return false;
  if (x < 0 || y < 0 || x + w > canvasW || y + h > canvasH) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  return opaque(picture);
}

void PendingCanvas::addPicture(const Bitmap* picture, int sx, int sy, int w, int h, int x, int y) {
  // Stored edges are inclusive: x 100 with w 50 gives r 149, and playLocked() adds the 1 back.
  add(Part{picture, sx, sy, x, y, x + w - 1, y + h - 1});
}

void PendingCanvas::addClear(int l, int t, int r, int b) {
  add(Part{nullptr, 0, 0, std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)});
}

void PendingCanvas::add(const Part& part) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Every part owed writes each pixel of its area, so one that a newer part
  // covers can no longer be seen.
  m_parts.erase(std::remove_if(m_parts.begin(), m_parts.end(), [&](const Part& o) { return part.covers(o); }),
                m_parts.end());
  // The parts that remain keep their order, which partly overlapping ones need to come out right.
  m_parts.push_back(part);
  if (m_parts.size() > kMostOwed) playLocked();
}

void PendingCanvas::play() {
  std::lock_guard<std::mutex> lock(m_lock);
  playLocked();
}

void PendingCanvas::playLocked() {
  if (m_pCanvas) {
    for (const Part& p : m_parts) {
      if (p.picture) {
        zelPaintPort_MoveTo(m_pCanvas, p.l, p.t);
        zelPaintPort_TailorBitmap(m_pCanvas, p.sx, p.sy, p.r - p.l + 1, p.b - p.t + 1, const_cast<Bitmap*>(p.picture));
      } else {
        zelPaintPort_SetValue(m_pCanvas, 2, static_cast<long>(zelBLACK));
        zelPaintPort_SetValue(m_pCanvas, 0, static_cast<long>(zelBLACK));
        zelPaintPort_Rectangle(m_pCanvas, p.l, p.t, p.r, p.b);
      }
    }
  }
  m_parts.clear();
}
