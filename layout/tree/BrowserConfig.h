// The browser's static settings that elements read, set when it starts.
#pragma once

#include <cstdint>

#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

class _Image;

struct _BrowserConfig {
  static long m_lFontWidth[12];
  static long m_lFontHeight[12];
  static long m_lFocusBorderSize;
  static uint32_t dwDefauleFocusColor;
  static uint32_t dwDefauleTextColor;
  static uint32_t dwDefauleLinkColor;
  static uint32_t dwDefauleBkColor;
  static int m_nNullImgDisplay;
  static char m_szUserFolder[256];
  // Bits: 1 progress bar, 2 status line, 4 focus marks, 8 GIF decoding,
  // 0x10 start hidden.
  static long m_nUIStatus;
  static char m_szHomeURLStr[256];
  static char m_szErrorPage[256];
};

// The rectangle of the browser's message boxes, set by the browser.
struct _BrowserDlg {
  static long m_nHTMLMessageX1;
  static long m_nHTMLMessageY1;
  static long m_nHTMLMessageX2;
  static long m_nHTMLMessageY2;
};

// A document's image resource: the picture of one URL and the elements that
// show it (redrawn when it arrives).
class _ImageRes : public _Object {
 public:
  ~_ImageRes() override { m_users.removeAll(); }

  String m_strURL;
  _Image* m_pImage = nullptr;  // not owned here: the document's image set keeps it
  _ObList m_users;             // element behaviours, not owned
  // A newly decoded picture not yet applied to its users' sizes.
  uint8_t m_fWaitSize = 0;
  // When the animation's elapsed time was last advanced (the timer clock's
  // milliseconds): its users share the picture, so one moment's draws
  // advance it once.
  uint32_t m_dwAdvancedAt = 0;
  uint8_t m_fAdvanced = 0;
};
