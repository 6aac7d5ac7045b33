// Focus navigation and hit tests of the page: the focus list upkeep the
// page's tree removal needs; moves and hit tests find nothing yet.
#include "document/page/HTMLPage.h"
#include "layout/tree/TagBeh.h"

_TagBeh* _HTMLPage::FocusNextClickRegion(int) { return nullptr; }
_TagBeh* _HTMLPage::FocusNextRegionByDrtn(long) { return nullptr; }
int _HTMLPage::setFocusRegion(int) { return 1; }
void _HTMLPage::initCurFocus(int, int, int) {}
void _HTMLPage::getFocusItem(int& index, int& tagID, int& areaIndex) {
  index = -1;
  tagID = 0;
  areaIndex = -1;
}
int _HTMLPage::ChangeRcViewRegion(zelRect&) { return 0; }
_TagBeh* _HTMLPage::FocusCurClickRegion(const zelRect&, zelHVIEWPORT, PaintPort*, long) { return nullptr; }
int _HTMLPage::searchFocusRegion(_Tag*, zelRect&, _Tag*) { return 0; }
int _HTMLPage::searchFocusRegionInTree(_Tag*, zelRect&, _Tag*) { return 0; }
void _HTMLPage::drawFocusRegion(_Tag*, _Tag*, _DrawInfor*, bool) {}
void _HTMLPage::drawFocusRegionInTree(_Tag*, _Tag*, _DrawInfor*, bool) {}

// A removed element leaves the focus list and both focus marks.
void _HTMLPage::delTagFocusFromTree(_TagBeh* element) {
  while (void* pos = m_focusList.getObjPosition(element)) m_focusList.removeAt(pos);
  if (element == m_pCurFocus) {
    m_pCurFocus = nullptr;
    m_rcFocus = zelRect(0, 0, 0, 0);
  }
  if (element == m_pPrevFocus) m_pPrevFocus = nullptr;
}

int _HTMLPage::resetFocus() {
  m_rcFocus = zelRect(0, 0, 0, 0);
  m_pPrevFocus = nullptr;
  m_pCurFocus = nullptr;
  return 1;
}
void _HTMLPage::recuTagFocusToList(_Tag*) {}
_ObList& _HTMLPage::rebuildFocusList() { return m_focusList; }
_TagBeh* _HTMLPage::pointIn(const Point&) { return nullptr; }
_TagBeh* _HTMLPage::pointInTree(_Tag*) { return nullptr; }
void _HTMLPage::highLightTarget(_TagBeh*, const Point&, const zelRect&, zelHVIEWPORT) {}
