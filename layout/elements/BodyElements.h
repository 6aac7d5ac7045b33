// BODY (page colours, background picture and its tiling, margins, load
// scripts), the headings, BLOCKQUOTE (an indented block) and SPAN.
#pragma once

#include <cstdint>

#include "layout/tree/TagBeh.h"

class _TagBODY : public _TagBeh {
 public:
  _TagBODY(_Tag* tag, _HTMLDocument* doc);

  void parseAttribute();
  // Takes over the settings of a second BODY that are still unset here.
  void mergeAttribute(_TagBODY* other);
  // Tiles the page's picture over rect: 0 without a valid picture.
  int drawBackImage(_DrawInfor* info, const zelRect& rect, _ImageRes* image);

  _ImageRes* m_pBackImage = nullptr;  // not owned: the document's image set keeps it
  String m_strOnLoad;
  String m_strOnUnload;
  String m_strBackground;
  // 0 none, 1 fixed only, 2 picture, 3 picture and fixed.
  int m_nBackFlags = 0;
  int m_nBgColor = 0xFFFFFE;
  int m_nTextColor = 0xFFFFFE;
  int m_nLinkColor = 0xFFFFFE;
  int m_nMarginHeight = 0;
  int m_nMarginWidth = 0;
};

class _TagHn : public _TagBeh {
 public:
  _TagHn(_Tag* tag, _HTMLDocument* doc, long id);

  void copyStyleTo(_TagBeh* inner) override;
  long getParaBefore() override;
  long getParaAfter() override;
  void parseAttribute();
  // 1 for H1 to 6 for H6.
  int headingLevel() const;

  long m_nHeadingID;
  uint8_t m_nHeadingAlign = 0;
};

class _TagBLOCKQUOTE : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;

  long getIndent() override { return 48; }
  void layout(_LayoutStatus* s) override;
  void computeWidth(_GetWidthStatus* w) override;
  // The quotation's own spacing; the inherited operations stay 0.
  using _TagBeh::getParaAfter;
  using _TagBeh::getParaBefore;
  long getParaBefore() const { return 4; }
  long getParaAfter() const { return 2; }
};

class _TagSPAN : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
};
