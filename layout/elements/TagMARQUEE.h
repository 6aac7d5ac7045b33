// MARQUEE: a block box through which its content moves. The content is laid
// out once on one line in a layout state of its own and drawn once into a
// paint port of its own; the page under the box is saved once. Each timer
// step then moves the content's offset and copies only what changed (the
// content at its new place and the strip it uncovered) into the page and
// onto the screen, without laying out or repainting the page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/flow/TagBlockBeh.h"

class PaintPort;

// m_nDirection and m_nCurDirection.
enum : uint8_t { kMarqueeLeft = 1, kMarqueeRight = 2, kMarqueeDown = 3, kMarqueeUp = 4 };
// m_nBehavior.
enum : uint8_t { kMarqueeScroll = 0, kMarqueeAlternate = 1, kMarqueeSlide = 2 };

// The fewest milliseconds between two steps: a smaller delay counts as this.
constexpr long kMarqueeMinDelay = 20;
// The longest timer period the marquees ask for, in milliseconds.
constexpr long kMarqueeLongestDelay = 1000;
// What the content and background ports of all marquees of one document may
// hold together, in pixels.
constexpr size_t kMarqueePortPixelLimit = size_t{64} << 20;

// A rectangle in 64-bit page coordinates, edges inclusive.
struct MarqueeRect {
  int64_t left = 0, top = 0, right = -1, bottom = -1;
  bool empty() const { return right < left || bottom < top; }
  int64_t width() const { return right - left + 1; }
  int64_t height() const { return bottom - top + 1; }
};

// Where a marquee's content stood when it was last shown or stepped, and the
// sizes of the box and content it moved in.
struct MarqueePlace {
  int64_t boxW = -1, boxH = -1, contentW = -1, contentH = -1;
  int64_t x = 0, y = 0;
  uint8_t direction = 0;
  bool sameSizes(const MarqueePlace& o) const {
    return boxW == o.boxW && boxH == o.boxH && contentW == o.contentW && contentH == o.contentH;
  }
};

class _TagMARQUEE : public _TagBlockBeh {
 public:
  _TagMARQUEE(_Tag* tag, _HTMLDocument* doc);
  ~_TagMARQUEE() override;
  _TagMARQUEE(const _TagMARQUEE&) = delete;
  _TagMARQUEE& operator=(const _TagMARQUEE&) = delete;

  void parseAttribute();

  long getCurDataWidth() const override;
  void move(const Point& d) override;
  void draw(_DrawInfor* info) override;
  void copyStyleTo(_TagBeh* inner) override;
  void layout(_LayoutStatus* s) override;

  // Lays the children out on one line at the origin; width becomes the
  // widest right edge reached. The content height.
  long layoutContent(long& width, _LayoutStatus* s);
  // The steps due now, at a timer tick `slack` ms (half the timer's period)
  // or less before the next one is due: 0, or one and one more for every
  // whole delay the tick came late. A marquee held up longer than the
  // longest delay takes one step and starts its count afresh.
  int isTimeOut(uint32_t slack = 0);
  // Moves the content one step; counts the passes.
  void stepmove();
  // Shows the content at its offset and gives the page back where the last
  // picture is no longer covered.
  void stillDraw(_DrawInfor* info);
  // Forgets the page under the box and the content's picture: the next
  // draw takes them again (the page's canvas holds another part of it).
  void dropPorts();

  long m_lScrollAmount = 32;
  long m_lScrollDelay = 85;
  long m_lLoop = -1;
  uint8_t m_nDirection = kMarqueeLeft;
  uint8_t m_nBehavior = kMarqueeScroll;
  uint32_t m_dwBgColor = 0xFFFFFE;
  int64_t m_lContentWidth = 0;
  int64_t m_lContentHeight = 0;
  PaintPort* m_pContentPort = nullptr;
  PaintPort* m_pBackPort = nullptr;
  long m_lLoopCount = 0;
  uint32_t m_dwNextStep = 0;
  int64_t m_lOffsetX = 0;
  int64_t m_lOffsetY = 0;
  uint8_t m_nCurDirection = 0;
  // Nothing shown yet: empty.
  MarqueeRect m_rcDrawn;
  uint8_t m_fFinished = 0;
  // Set by the first isTimeOut after construction, which is always due.
  uint8_t m_fTimed = 0;
  // The focused element inside the marquee and the move code that focused
  // it (the marquee, not the page, shows its outline); null when none.
  _TagBeh* m_pFocusTag = nullptr;
  long m_lFocusCode = 0;

 private:
  MarqueeRect box() const;
  void startPosition();
  // The sizes laid out now, with the current offsets.
  MarqueePlace place() const;
  // Puts the content back where it was last shown when the box and the
  // content kept their sizes (a script that rewrites other text lays the
  // page out again); otherwise it starts from its start position.
  void resumeOrStart();
  // Counts a completed pass.
  void countPass();
  void stepScroll(int64_t a, int64_t W, int64_t H);
  void stepAlternate(int64_t a, int64_t W, int64_t H);
  void stepSlide(int64_t a, int64_t W, int64_t H);
  uint32_t backgroundColour() const;
  // Fills the box with the background colour, when it has one, in the
  // context's paint port.
  void fillBand(_DrawInfor* info);
  // Makes the background and content ports when the document's marquees
  // stay within their pixel limit; false (no ports) otherwise.
  bool makePorts(_DrawInfor* info);
  // Copies the part r (page coordinates) of the saved page into the paint
  // port and then onto the view port.
  void restore(_DrawInfor* info, const MarqueeRect& r);
  size_t m_nPortPixels = 0;
  // Set on the first show or step; a layout between two shows (a table's
  // measuring pass) leaves it alone.
  MarqueePlace m_shown;
  bool m_fShown = false;
};
