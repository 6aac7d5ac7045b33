// The browser's static settings that elements read, set when it starts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "webbase/image/Image.h"
#include "webbase/text/ObList.h"
#include "webbase/text/String.h"
#include "webbase/url/URL.h"

class _HTMLDocument;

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
  // The browser's own settings, read from its configuration files when it
  // starts (the browser defines init and read).
  static long m_nBrowserPosX1, m_nBrowserPosY1, m_nBrowserPosX2, m_nBrowserPosY2;
  static long m_nHTMLMessageX1, m_nHTMLMessageY1, m_nHTMLMessageX2, m_nHTMLMessageY2;
  static long m_nBrowserProgressBarHeight;
  // Bit 2: start on an empty page instead of the home page.
  static long m_nUseHomeURL;
  static long m_lUrldlgW, m_lUrldlgH, m_lUrldlgX, m_lUrldlgY;
  static long m_lUrldlgFont_W, m_lUrldlgFont_H;
  // The commands of the function keys F1 to F8.
  static char m_szFun1[256], m_szFun2[256], m_szFun3[256], m_szFun4[256];
  static char m_szFun5[256], m_szFun6[256], m_szFun7[256], m_szFun8[256];
  // Media-player file extensions (_BrNameString) and the plug-in lists
  // (_PluginNameItem); null until an entry is read.
  static _ObList* m_plsPginPlayer_filetype;
  static char* m_pszMulticast;
  static _ObList* m_plsPginMedia_ext;
  static _ObList* m_plsPginMedia_key;
  static _ObList* m_plsPginMedia_pro;
  static void init();
  static int read();
};

// The rectangle of the browser's message boxes, set by the browser.
struct _BrowserDlg {
  static long m_nHTMLMessageX1;
  static long m_nHTMLMessageY1;
  static long m_nHTMLMessageX2;
  static long m_nHTMLMessageY2;
};

// A document's image resource: the picture of one URL and the elements that
// show it (redrawn when it arrives). Its set holds one reference and a
// running load another (the load's request record), so that a resource that
// loses its set while its picture is on the way lives until the load ends.
class _ImageRes : public _Object {
 public:
  ~_ImageRes() override {
    m_pDocument = nullptr;
    m_users.removeAll();
    m_fWaitSize = 0;
    if (m_pOwnImage) m_pOwnImage->remove();
  }

  void retain() { m_lRefs.fetch_add(1); }
  // Drops one reference; the last one deletes the resource.
  static void release(_ImageRes* res) {
    if (res && res->m_lRefs.fetch_sub(1) == 1) delete res;
  }
  // Keeps a decoded picture as the resource's own, with what it holds of
  // its page's memory bound (given back when the picture goes).
  void adoptImage(std::unique_ptr<_Image> image, std::unique_ptr<_Object> charge = nullptr) {
    if (m_pOwnImage) m_pOwnImage->remove();
    m_pOwnImage = std::move(image);
    m_pImage = m_pOwnImage.get();
    m_pCharge = std::move(charge);
  }

  String m_strURL;
  // The HTTP address as the page resolved it, for the first load to take,
  // so that an address of up to 1 MiB is not parsed and copied again; empty
  // once taken (a later load parses m_strURL).
  _URL m_parsedURL;
  _Image* m_pImage = nullptr;  // the picture, owned by m_pOwnImage or by the test document
  _ObList m_users;             // element behaviours, not owned
  // A newly decoded picture not yet applied to its users' sizes.
  uint8_t m_fWaitSize = 0;
  // When the animation's elapsed time was last advanced (the timer clock's
  // milliseconds): its users share the picture, so one moment's draws
  // advance it once.
  uint32_t m_dwAdvancedAt = 0;
  uint8_t m_fAdvanced = 0;
  // 1 once a load job was handed to the loader, until the job's request
  // record goes (the page took the picture or let it go).
  std::atomic<int32_t> m_fLoadStarted{0};
  // 1 once a load for the page then shown ended without a picture (an
  // error answer, bytes that are no picture, a refused size or redirect, no
  // connection): the page asks for it no more, however often it is laid out
  // or a script names it again. A reload makes a new page with resources of
  // its own; a load stopped or dropped with its page leaves this 0.
  std::atomic<int32_t> m_fLoadFailed{0};
  // When the resource last lost its last user (see leavePicture), in the
  // order of such losses; 0 while it never did.
  uint64_t m_nUnusedSince = 0;
  // The page that owns the resource; null once it is being deleted.
  std::atomic<_HTMLDocument*> m_pDocument{nullptr};
  // The view window told when the picture arrives; -1 until a load starts.
  // Browser thread only: a load's request carries its own copy.
  intptr_t m_hNotify = -1;

 private:
  std::unique_ptr<_Image> m_pOwnImage;
  std::unique_ptr<_Object> m_pCharge;
  std::atomic<long> m_lRefs{1};
};
