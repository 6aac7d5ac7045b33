// The page's focus: the remote's next, previous and arrow moves over the
// focus list, the focus rectangle of each kind of element, scrolling the
// shown part to it, its outline on the view with the input focus of native
// controls, saving and restoring it across history, and the pointer's hit
// test and pressed highlight. The page object derives from it beside the
// layout document; everything runs on the browser's GUI thread.
#pragma once

#include "layout/image/FocusChoice.h"
#include "layout/paint/DrawInfor.h"
#include "layout/tree/HTMLDocument.h"
#include "toolkit/core/Geometry.h"

class _Tag;
class _TagBeh;
class PaintPort;

// Move codes: the directions and next and previous of the focus choice,
// and a focus the view sets directly.
enum eumFocusMove : long { kFocusDirect = 7 };

class _PageFocus {
 public:
  explicit _PageFocus(_HTMLDocument* doc) : m_pFocusDoc(doc) {}
  virtual ~_PageFocus() = default;
  _PageFocus(const _PageFocus&) = delete;
  _PageFocus& operator=(const _PageFocus&) = delete;

  // What the page answers for the focus code.
  virtual _Tag* focusRoot() const = 0;
  virtual bool isBodyPage() const = 0;
  virtual long focusPageWidth() const = 0;
  virtual long focusPageHeight() const = 0;
  // The node of the last lookup or hit test (the page's, shared with its
  // lookups).
  virtual _Tag*& foundTag() = 0;
  // A modal box is up: the page leaves the input focus alone.
  virtual bool browserInBackground() const { return false; }

  _TagBeh* FocusNextClickRegion(int code);
  _TagBeh* FocusNextRegionByDrtn(long code);
  // The focus once the view shows `visible` (page coordinates), as a page
  // key leaves it: a stop wholly in view before one partly in view, and of
  // either the focused stop before the first in page order; none when no
  // stop is in view.
  _TagBeh* focusInView(const zelRect& visible);
  // An arrow move with no focus starts from what the view shows: the first
  // stop in view, else the nearest stop that way beyond the view.
  _TagBeh* focusFromView(long code, const zelRect& visible);
  // Whether the focused stop shows in `visible`, at least in part.
  bool focusShows(const zelRect& visible);
  // Whether any stop shows in `visible`, at least in part; the focus stays
  // as it is.
  bool stopShows(const zelRect& visible);
  int setFocusRegion(int area);
  void initCurFocus(int index, int tag, int area);
  void getFocusItem(int& index, int& tag, int& area) const;
  int ChangeRcViewRegion(zelRect& visible) const;
  _TagBeh* FocusCurClickRegion(const zelRect& visible, zelHVIEWPORT viewPort, PaintPort* paintPort, long code);
  int searchFocusRegion(_Tag* start, zelRect& out, _Tag* end);
  int searchFocusRegionInTree(_Tag* start, zelRect& out, _Tag* end);
  int drawFocusRegion(_Tag* start, _Tag* end, _DrawInfor* info, bool on);
  int drawFocusRegionInTree(_Tag* start, _Tag* end, _DrawInfor* info, bool on);
  void delTagFocusFromTree(_TagBeh* element);
  int resetFocus();
  void recuTagFocusToList(_Tag* node);
  _ObList& rebuildFocusList();
  _TagBeh* pointIn(const Point& point);
  int pointInTree(_Tag* node);
  void highLightTarget(_TagBeh* element, const Point& point, const zelRect& visible, zelHVIEWPORT viewPort);

  zelRect m_rcFocus{0, 0, 0, 0};  // page rectangle of the focus; all 0: none
  _TagBeh* m_pPrevFocus = nullptr;
  _TagBeh* m_pCurFocus = nullptr;
  uint8_t m_fRebuildFocusList = 0;
  Point m_ptHit{0, 0};

 private:
  // The region an entry of the focus list takes on a move (code 1 to 6)
  // into out; false when it takes none.
  bool entryRegion(_TagBeh* e, long code, const zelRect& from, zelRect& out);
  bool firstFocus(long code);
  // The region with the room its outline takes around it, within the page.
  zelRect outlined(const zelRect& region, const zelRect& visible) const;
  _TagBeh* spatialMove(long code, const zelRect& from);
  // The region of the focused stop as the page lies now; false when it
  // shows none.
  bool focusedRegion(zelRect& out);
  // The first stop in page order wholly (or partly) in view, with its region.
  _TagBeh* firstInView(const zelRect& visible, bool wholly, zelRect& region);
  // The visible rectangle cut to the page; false when empty.
  bool viewContext(const zelRect& visible, zelHVIEWPORT vp, PaintPort* port, zelRect& clip, _DrawInfor& info) const;
  int outline(_TagBeh* element, const zelRect& visible, zelHVIEWPORT vp, PaintPort* port, bool on);
  // 0 when the element took the input focus in a way that ends the call.
  int giveInputFocus(_TagBeh* element, long code);
  // The element's marquee, while it is still on the page, forgets the
  // element as its focused content.
  void marqueeForgetsFocus(_TagBeh* element);

  _HTMLDocument* m_pFocusDoc;
};
