// The share of a page's memory record that a view's canvas holds. A view
// paints its page into a canvas that scrolling and focus moves copy from:
// of the whole page when the page is no bigger than a band of a few screens
// (kBandScreens views high) and fits the page's record with as much again
// left for the page's pictures; else, for the browser's main view, of such
// a band around the visible part, moved along as the view scrolls past it;
// and for a frame's view, or when the band does not fit either, of the
// visible part alone, painted again as the view scrolls (a page of many
// frames would hold a band for each). The share is given back when the canvas goes, to the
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
  // its page either way; a band only when `mayBand`. A band reaches further
  // the way the view was last moving. What was charged before is given
  // back first.
  zelRect charge(const std::shared_ptr<PageMemory>& record, long pageWidth, long pageHeight, const zelRect& visible,
                 bool mayBand);
  // Where a band goes for the view at `visible`, of the same size as before
  // and with the same charge: on along the page the way the view moved.
  zelRect moveBand(const zelRect& visible, long pageHeight);
  // Whether the band `held` should move on now: the view at `visible` is
  // within a view's height of the band's end on the side it is moving to,
  // and the page goes on past that end.
  bool nearEnd(const zelRect& visible, const zelRect& held, long pageHeight) const;
  // Gives the share back.
  void release();

  // The bytes charged to the record.
  size_t bytes() const { return m_nBytes; }
  // Whether the canvas holds only a part of its page.
  bool partial() const { return m_fPartial; }
  // Whether the canvas holds a band around the view.
  bool band() const { return m_lBandRows > 0; }
  // The bytes of the canvases of every view, charged or not.
  static size_t heldByAll();

 private:
  std::shared_ptr<PageMemory> m_pRecord;
  size_t m_nBytes = 0;
  size_t m_nHeld = 0;
  bool m_fPartial = false;
  // The rows of a band (0: the canvas is no band).
  long m_lBandRows = 0;
  // The top of the visible part at the last charge: which way the view moves.
  long m_lLastTop = 0;
};

// The bytes of a canvas of the rectangle (inclusive corners).
size_t canvasBytes(const zelRect& part);
