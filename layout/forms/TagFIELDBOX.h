// A form field laid out as one fixed box on a line (SELECT, TEXTAREA): the
// box counts once, on the first line, is placed with its bottom on the base
// line and makes no piece; its native control is moved onto it.
#pragma once

#include <cstdint>

#include "layout/forms/TagFORMFIELD.h"

class _TagFIELDBOX : public _TagFORMFIELD {
 public:
  _TagFIELDBOX(_Tag* tag, _HTMLDocument* doc) : _TagFORMFIELD(tag, doc) {}

  void initLayOut() override { m_fLaidOut = 0; }
  int layoutToCL(_LayoutStatus*) override;
  void layoutToEnd(_LayoutStatus*) override { m_fLaidOut = 1; }
  void layoutToWidth(_LayoutStatus*, long) override { m_fLaidOut = 1; }
  int isLastData() const override { return m_fLaidOut; }
  int curHasData() const override { return 1; }
  long getCurDataWidth() const override { return m_lWidth; }
  long getCurDataBottom() const override;
  long getCurDataTop() const override { return m_lY; }
  void curDataMoveY(long dy) override;
  int addToDataList(_LayoutStatus* s, long x, long bottom) override;
  void move(const Point& d) override;
  void getNextLineWidth_init() override { m_fLaidOut = 0; }
  int getNextLineWidth(char) override;
  long getContentMinWidth(char) override { return m_lWidth; }
  long getContentMaxWidth(char) override { return m_lWidth; }
  int drawFocusRegion(_DrawInfor* info, bool show) override;
  int hasData() const override { return 1; }

  uint8_t m_fLaidOut = 0;

 protected:
  // The control's rectangle: the box shrunk by the inset, corners inclusive.
  zelRect controlRect() const;
  // Makes the control of the kind on the box, the element's number as its
  // widget id.
  void createControl(_xWidget* ctrl, int kind, int style);
  // An attribute value with its character references resolved; unless
  // keepBreaks, TAB becomes a blank and CR and LF are dropped.
  static String decodedAttribute(const String& raw, bool keepBreaks);
};
