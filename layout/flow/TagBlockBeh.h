// The block box: an element that takes a rectangle of its own size in a
// line (pictures, DIVs, marquees, embedded views). It reads the size,
// alignment and spacing attributes these share, enters a line as one piece
// aligned against the text or floats to an edge, where it narrows the lines
// beside it until the layout passes its bottom. The element's own text
// follows the box through the element base operations, so both share a line.
#pragma once

#include <cstdint>

#include "layout/tree/TagBeh.h"

// Alignment codes of m_nImgAlign.
enum : uint8_t {
  kImgAlignNone = 0,
  kImgAlignLeft = 1,  // float left
  kImgAlignRight = 2, // float right
  kImgAlignBottom = 3,
  kImgAlignTop = 4,
  kImgAlignMiddle = 5,
};

// Size fields hold this while unset (a negative value is a percentage).
constexpr long kBoxSizeUnset = -13278;

class _TagBlockBeh : public _TagBeh {
 public:
  _TagBlockBeh(_Tag* tag, _HTMLDocument* doc);
  ~_TagBlockBeh() override = default;

  void parseAttribute();

  void initLayOut() override;
  int layoutToCL(_LayoutStatus* s) override;
  void layoutToEnd(_LayoutStatus* s) override;
  void layoutToWidth(_LayoutStatus* s, long width) override;
  void reInitLayoutStatus(_LayoutStatus* s, long height) override;
  int isLastData() const override;
  int curHasData() const override;
  long getCurDataWidth() const override;
  long getCurDataBottom() const override;
  long getCurDataTop() const override;
  void curDataMoveY(long dy) override;
  int addToDataList(_LayoutStatus* s, long x, long baseline) override;
  void move(const Point& d) override;
  void getNextLineWidth_init() override;
  int getNextLineWidth(char level) override;
  long getContentMinWidth(char level) override;
  long getContentMaxWidth(char level) override;
  void draw(_DrawInfor* info) override;
  int drawFocusRegion(_DrawInfor* info, bool show) override;
  int hasData() const override;
  Point getLeftTop() const override;
  void layout(_LayoutStatus* s) override;

  bool isFloat() const { return m_nImgAlign == kImgAlignLeft || m_nImgAlign == kImgAlignRight; }
  // The float will wait for the next line when laid out at s now: its text
  // goes on the line, its box only when the line is placed. A box that
  // measures its content lays it out only when placed, so that floats
  // nested in floats cost once per level, not twice.
  bool waitsForNextLine(const _LayoutStatus* s) const;
  long boxWidth() const { return static_cast<long>(m_rcBox.right()) - m_rcBox.left() + 1; }
  long boxHeight() const { return static_cast<long>(m_rcBox.bottom()) - m_rcBox.top() + 1; }
  // Moves the box and the content rectangle together.
  void moveBox(long dx, long dy);
  // Narrows the line frame beside a left (right) float w wide whose bottom
  // is c; floating tables narrow their lines the same way.
  static void narrowBesideLeftFloat(_LayoutStatus* s, long c, long w);
  static void narrowBesideRightFloat(_LayoutStatus* s, long c, long w);

  long m_lSpecWidth = kBoxSizeUnset;
  long m_lSpecHeight = kBoxSizeUnset;
  long m_lHSpace = 0;
  long m_lVSpace = 0;
  long m_lBorder = 0;
  zelRect m_rcBox{0, 0, 0, 0};
  zelRect m_rcContent{0, 0, 0, 0};
  uint8_t m_nImgAlign = kImgAlignNone;
  uint8_t m_fStarted = 0;
  uint8_t m_fPlaced = 0;
  uint8_t m_fBoxCurrent = 0;
  uint8_t m_fDeferred = 0;

 private:
  // What taking the box into a line left to do: only the element's text
  // (the box is behind or waits as a float), close the float's own line, or
  // lay out the text behind an inline box.
  enum class Entry { TextOnly, Float, Inline };
  Entry enterLine(_LayoutStatus* s);
  // Closes the float's own line at once.
  void closeFloatLine(_LayoutStatus* s, bool alignLeft);
  // A float wider than the room the active floats leave moves the lines
  // down past their bottoms, one at a time, until it fits or none is left,
  // so that it never lies over them.
  void makeRoomBesideFloats(_LayoutStatus* s);
  // Narrows the line frame beside a float placed on the line that starts at y.
  void narrowBesideFloat(_LayoutStatus* s, long y);
};
