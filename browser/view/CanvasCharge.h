// The share of a page's memory record that a view's canvas holds. A view
// paints its page into a canvas that scrolling and focus moves copy from:
// of the whole page when the page is no bigger than a band of a few screens
// (kBandScreens views high) and fits the page's record with as much again
// left for the page's pictures; else of such a band around the visible
// part, painted again only when the view scrolls past it; and when the
// band does not fit either, of the visible part alone, painted again as
// the view scrolls. The share is given back when the canvas goes, to the
// record it was taken from (which may outlive the page that lent it).
#pragma once

#include <cstddef>
#include <memory>

#include "toolkit/core/Geometry.h"

class PageMemory;

// The off-screen image of a whole page is made at most this many pixels
// large; a larger page gets a canvas of its visible part.
constexpr long kMaxPaintPixels = 32L * 1024 * 1024;

// A canvas is at most this many views high: a page taller than that is held
// as a band around the view, which a page step moves within several times
// before it is painted again, at a fraction of a long page's paint and
// memory.
constexpr long kBandScreens = 4;

class CanvasCharge {
 public:
  CanvasCharge() = default;
  ~CanvasCharge() { release(); }
  CanvasCharge(const CanvasCharge&) = delete;
  CanvasCharge& operator=(const CanvasCharge&) = delete;

  // The part of a page of pageWidth x pageHeight that the view's canvas is
  // to hold, in page coordinates, its bytes taken from `record` (null:
  // nothing is charged): the whole page or a band around `visible` when
  // it fits as said above, else the size of `visible` at its place (held
  // to the page's top left corner), charged when it fits; the view shows
  // its page either way. A band reaches further the way the view was last
  // moving. What was charged before is given back first.
  zelRect charge(const std::shared_ptr<PageMemory>& record, long pageWidth, long pageHeight, const zelRect& visible);
  // Gives the share back.
  void release();

  // The bytes charged to the record.
  size_t bytes() const { return m_nBytes; }
  // Whether the canvas holds only a part of its page.
  bool partial() const { return m_fPartial; }
  // The bytes of the canvases of every view, charged or not.
  static size_t heldByAll();

 private:
  std::shared_ptr<PageMemory> m_pRecord;
  size_t m_nBytes = 0;
  size_t m_nHeld = 0;
  bool m_fPartial = false;
  // The top of the visible part at the last charge: which way the view moves.
  long m_lLastTop = 0;
};

// The bytes of a canvas of the rectangle (inclusive corners).
size_t canvasBytes(const zelRect& part);
