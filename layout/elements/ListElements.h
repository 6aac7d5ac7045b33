// The lists: UL, OL, DL, DT, DD and LI laid out as indented blocks that keep
// their box; LI adds its mark (a shape, a number, letters, a roman numeral
// or a picture). UL and OL number their items at their end tag.
#pragma once

#include <cstdint>

#include "layout/tree/TagBeh.h"

class _TagLIST : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;

  void move(const Point& d) override;
  void draw(_DrawInfor* info) override;
  long getIndent() override { return 48; }
  void layout(_LayoutStatus* s) override;
  void computeWidth(_GetWidthStatus* w) override;

  zelRect m_rcList{0, 0, 0, 0};

 protected:
  // Own text, then each child's layout.
  void layoutContent(_LayoutStatus* s);
  void drawContent(_DrawInfor* info);
  bool boxMeetsClip(const _DrawInfor* info) const;
};

class _TagUL : public _TagLIST {
 public:
  _TagUL(_Tag* tag, _HTMLDocument* doc);
  long getParaBefore() override { return 4; }
  void parseAttribute();
  // Numbers and types the items; called at the list's end tag.
  void initCell();

  char m_nMarkType = 'd';
};

class _TagOL : public _TagLIST {
 public:
  _TagOL(_Tag* tag, _HTMLDocument* doc);
  long getParaBefore() override { return 4; }
  void parseAttribute();
  void initCell();

  int m_nStart = 1;
  char m_nMarkType = '1';
};

class _TagDL : public _TagLIST {
 public:
  using _TagLIST::_TagLIST;
  long getIndent() override { return 0; }
};

class _TagDT : public _TagLIST {
 public:
  using _TagLIST::_TagLIST;
  long getIndent() override { return 0; }
};

class _TagDD : public _TagLIST {
 public:
  using _TagLIST::_TagLIST;
  long getIndent() override { return 48; }
};

class _TagLI : public _TagLIST {
 public:
  _TagLI(_Tag* tag, _HTMLDocument* doc);

  void draw(_DrawInfor* info) override;
  long getIndent() override { return m_nItemIndent; }
  void layout(_LayoutStatus* s) override;
  void parseAttribute();

  // Fills m_szMark; the mark's width.
  int getMark(_LayoutStatus* s);
  void drawMark(_DrawInfor* info);
  void drawMarkMemDC(_DrawInfor* info);

  int m_nMarkWidth = 0;
  int m_nItemIndent = 0;
  int m_nNumber = 0;
  char m_szMark[8] = {};
  char m_nMarkType = 0;
  uint8_t m_fImageMark = 0;

 private:
  void drawMarkOn(_DrawInfor* info, bool paintPort);
};

// The roman numeral of value, cut after size characters (buffer holds size
// + 1 bytes); empty below 1; lower case unless upper.
void itoroman(int value, char* buffer, int size, bool upper);
