// The state of one layout area (the page, a table cell, a DIV's content, a
// positioned box): the current line's frame, what waits on it, the saved
// frames of floats and the floats waiting for the next line.
#pragma once

#include <cstdint>

#include "layout/css/Style.h"
#include "toolkit/core/Geometry.h"
#include "webbase/text/ObList.h"

class _LayoutStatus : public _Object {
 public:
  _LayoutStatus() = default;
  // Only empties the lists: whoever deletes a state deletes the frames left
  // on its float stack first (deleteFloatFrames).
  ~_LayoutStatus() override;
  _LayoutStatus(const _LayoutStatus&) = delete;
  _LayoutStatus& operator=(const _LayoutStatus&) = delete;

  // Drops empty slices of neutral nodes from the start of the line.
  void removeHeadSpace();
  // Deletes the saved frames still on the float stack.
  void deleteFloatFrames();
  // Saves the current line frame on the float stack.
  void pushFrame();

  long m_lX = 0;
  long m_lY = 0;
  long m_lWidth = 0;
  long m_lUsed = 0;
  long m_lMaxRight = 0;
  long m_lFloatBottom = -1;
  _ObList m_lineList;       // element behaviours, not owned
  _ObList m_floatStack;     // saved frames, owned, most recent last
  _ObList m_pendingFloats;  // not owned
  _Style* m_pPosStyle = nullptr;
  uint8_t m_fPlacingFloats = 0;
  uint8_t m_nDefAlign = 1;
  uint8_t m_nCurAlign = 0;
  uint8_t m_nFontSize = 3;
  uint8_t m_fNoWrap = 0;
  uint8_t m_fLastNoBreak = 0;
  long m_lViewHeight = 0;
  // 1 when the last slice of width that joined the current line ends in
  // white space: the word space before what follows is there already. Read
  // only while the line holds something (m_lUsed above 0).
  uint8_t m_fLineEndsInSpace = 0;
};

// One open positioned box of a block.
class _LayoutStatusInfo : public _Object {
 public:
  _LayoutStatus* m_pSaved = nullptr;
  long m_lX = 0;
  long m_lY = 0;
  class _TagBeh* m_pElement = nullptr;
};

// Page numbers: sums and products run in 64 bits and are held in range.
long clampPage(long long value);
// r moved by (dx, dy), its corners held in the page range: the moves of
// nested boxes add up.
zelRect movedRect(const zelRect& r, long dx, long dy);
// Numbers read from attributes (lengths, sizes, margins, list numbers) are
// held in -2^24..2^24 where they are parsed.
long clampAttrNumber(long long value);
