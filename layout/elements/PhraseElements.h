// The phrase elements: no layout or drawing of their own, only the effect
// they write into every element opened inside them (and into themselves):
// font flags, size level, no-break, preformatted text, alignment, and their
// own style record merged into the inner one. FONT, P and BDO read their
// attributes for it.
#pragma once

#include <cstdint>

#include "layout/tree/TagBeh.h"

class _TagB : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagSTRONG : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagI : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagEM : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagADDRESS : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagU : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagINS : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagS : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagSTRIKE : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagDEL : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagTT : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagSUP : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagSUB : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagBIG : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagSMALL : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagNOBR : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagPRE : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagCENTER : public _TagBeh {
 public:
  using _TagBeh::_TagBeh;
  void copyStyleTo(_TagBeh* inner) override;
};

class _TagFONT : public _TagBeh {
 public:
  _TagFONT(_Tag* tag, _HTMLDocument* doc);
  void copyStyleTo(_TagBeh* inner) override;
  void parseAttribute();

  int m_nFontColor = 0xFFFFFE;
  int m_nFontLevel = 0;
};

class _TagP : public _TagBeh {
 public:
  _TagP(_Tag* tag, _HTMLDocument* doc);
  void copyStyleTo(_TagBeh* inner) override;
  long getParaBefore() override { return 8; }
  void parseAttribute();

  uint8_t m_nParaAlign = 0;
};

class _TagBDO : public _TagBeh {
 public:
  _TagBDO(_Tag* tag, _HTMLDocument* doc);
  void copyStyleTo(_TagBeh* inner) override;
  void parseAttribute();

  uint8_t m_fRightToLeft = 0;
};

// Merges the element's own style record into inner's (nothing for itself).
void mergeOwnStyle(const _TagBeh* element, _TagBeh* inner);
// The alignment a paragraph or heading gives what it holds: its style's
// text-align, else its align attribute (0: none).
uint8_t blockAlign(const _TagBeh* element, uint8_t attribute);
