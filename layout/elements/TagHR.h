// HR: a horizontal rule that ends the line, takes a band of its own and is
// drawn as a grooved or solid bar.
#pragma once

#include <cstdint>

#include "layout/tree/TagBeh.h"

class _TagHR : public _TagBeh {
 public:
  _TagHR(_Tag* tag, _HTMLDocument* doc);

  void move(const Point& d) override;
  void draw(_DrawInfor* info) override;
  void layout(_LayoutStatus* s) override;
  void computeWidth(_GetWidthStatus* w) override;
  void parseAttribute();
  void layoutLine(_LayoutStatus* s);
  void drawLine(_DrawInfor* info);

  // The width attribute when not given.
  static constexpr int kNoWidth = static_cast<int>(0xFFFFCC22);

  int m_nLineLeft = 0;
  int m_nLineTop = 0;
  int m_nLineWidth = 0;
  int m_nSize = 4;
  // Pixels when positive, -n for n percent of the line.
  int m_nWidthAttr = kNoWidth;
  int m_nColor = 0xFFFFFE;
  uint8_t m_nRuleAlign = 0;
  uint8_t m_fShade = 1;
};
