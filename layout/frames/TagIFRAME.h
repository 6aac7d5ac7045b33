// The inline frame: a block box whose place a child document view covers.
// The element makes the view, loads its source into it and keeps it at the
// box (and, when the size depends on the layout, at the box's size).
#pragma once

#include <cstdint>

#include "layout/flow/TagBlockBeh.h"
#include "webbase/text/String.h"

class _HtmlView;

class _TagIFRAME : public _TagBlockBeh {
 public:
  _TagIFRAME(_Tag* tag, _HTMLDocument* doc);
  ~_TagIFRAME() override;

  void parseAttribute();
  void draw(_DrawInfor* info) override;
  void layout(_LayoutStatus* s) override;

  // Makes the child view at the box without its spaces and, while xct is
  // the browser's current transaction, loads the source (made absolute
  // against baseURL) into it.
  void link(long xct, void* window, String baseURL, _HtmlView* parentView);
  // Places the child view at the box plus its spaces plus the page offset;
  // nothing when that is where it stands.
  void moveCtrl(long dx, long dy);

  _HtmlView* m_pView = nullptr;
  long m_lCtrlX = -100;
  long m_lCtrlY = -100;
  String m_strLongDesc;
  String m_strSrc;
  String m_strName;
  uint8_t m_fFrameBorder = 0;
  uint8_t m_fScrolling = 0;

 private:
  uint8_t m_fHasSlot = 0;
};
