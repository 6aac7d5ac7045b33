// A: a named place, a link, or both. It marks the elements opened inside it
// as lying in its link; with display "block" it is a box of its own that
// lays out, measures, moves and draws its child nodes and shows the focus
// outline around that box.
#pragma once

#include <cstdint>

#include "layout/tree/TagBeh.h"
#include "webbase/url/URL.h"

class _TagA : public _TagBeh {
 public:
  _TagA(_Tag* tag, _HTMLDocument* doc, const String& base);

  void parseAttribute(const String& base);
  void OnFocus();
  void OnBlur();

  void move(const Point& d) override;
  void draw(_DrawInfor* info) override;
  int searchFocusRegion(zelRect& rect) override;
  int drawFocusRegion(_DrawInfor* info, bool show) override;
  int restoreFocusRegion(_DrawInfor* info) override;
  void copyStyleTo(_TagBeh* inner) override;
  void layout(_LayoutStatus* s) override;
  void computeWidth(_GetWidthStatus* w) override;

  bool isBlockAnchor() const;
  bool isHidden() const;

  String m_strOnFocus;
  String m_strOnBlur;
  String m_strName;
  _URL m_url;
  uint8_t m_fHasHref = 0;
  zelRect m_rcAnchorBox{0, 0, 0, 0};
  String m_strTarget;
  String m_strOnClick;

 private:
  void runScript(const String& script);
  bool boxMeetsClip(const _DrawInfor* info) const;
};
