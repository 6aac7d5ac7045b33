/*
 * Releases the record tree and sets the starting selection of a VOD menu. Destructors free what
 * their record owns and reach nested records through virtual destructors, so deleting a channel
 * list also deletes its items, their contents and the lists inside. Character buffers go back
 * through free because they came from malloc.
 */
#include "signage/documents/ChannelRecords.h"

#include <cstdlib>

#include "toolkit/draw/Colors.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/image/Image.h"

namespace {

void deleteImage(_Image*& image) {
  if (!image) return;
  // remove() has to run while the object still exists. The pointer is passed by reference and
  // cleared, so a second call does nothing.
  image->remove();
  delete image;
  image = nullptr;
}

void destroyPort(PaintPort*& port) {
  if (port) zelPaintPort_Destroy(port);
  port = nullptr;
}

// The list position of the index-th object, null when there is none.
void* positionOf(const _ObList& list, int index) {
  // The range check comes first, so an empty list gives null for index 0.
  return index < 0 || index >= list.m_nCount ? nullptr : list.getIDPosition(index);
}

}  // namespace

void deleteListObjects(_ObList* list) {
  if (!list) return;
  // Only the object is deleted here; the node stays until removeAll, so reading its m_pNext
  // afterwards is valid.
  for (_ListNode* node = list->m_pFirst; node; node = node->m_pNext) delete node->m_pObject;
  list->removeAll();
}

_RSSChannelVIDEO::~_RSSChannelVIDEO() { free(m_pszPath); }

_RSSChannelTitle::~_RSSChannelTitle() { free(m_pszText); }

_RSSChannelIPTV_MSG::~_RSSChannelIPTV_MSG() {
  deleteListObjects(m_pLines);
  delete m_pLines;
}

_RSSChannelIPTV::~_RSSChannelIPTV() { delete m_pMsg; }

_RSSChannelPLAYLIST_VIDEOLIST::~_RSSChannelPLAYLIST_VIDEOLIST() {
  deleteListObjects(&m_listTimed);
  deleteListObjects(&m_listLoop);
}

_RSSChannelPLAYLIST_IMGLIST::~_RSSChannelPLAYLIST_IMGLIST() { deleteListObjects(&m_listImages); }

_RSSChannelPLAYLIST::~_RSSChannelPLAYLIST() {
  delete m_pVideoList;
  delete m_pImgList[0];
  delete m_pImgList[1];
}

_RSSChannelPLAYLIST_MARQUEE::_RSSChannelPLAYLIST_MARQUEE(int direction)
    : m_nColor(zelYELLOW), m_nDirection(direction) {}

_RSSChannelLOGO_IMG::~_RSSChannelLOGO_IMG() { deleteImage(m_pImage); }

_RSSChanne_BUFFERING_OSD::~_RSSChanne_BUFFERING_OSD() { delete m_pUrlSrc; }

_RSSChannelVIDEOSETTING::~_RSSChannelVIDEOSETTING() { delete m_pBufferingOsd; }

_RSSChannelVODUI_IMG::~_RSSChannelVODUI_IMG() {
  destroyPort(m_pImagePort);
  destroyPort(m_pTitlePort);
  deleteImage(m_pImage);
}

_RSSChannelVODUI_ROW::~_RSSChannelVODUI_ROW() {
  destroyPort(m_pTitlePort);
  deleteListObjects(&m_listIcons);
}

_RSSChannelVODUI::~_RSSChannelVODUI() {
  deleteListObjects(&m_listRows);
  free(m_pszText);
}

void _RSSChannelVODUI::init() {
  const int rows = m_listRows.m_nCount;
  m_nVisibleRows = rows >= 3 ? 3 : rows;
  // Five rows show 3 and select row 1; a single row selects row 0; an empty menu gets a null
  // position.
  m_nCurRow = rows >= 2 ? 1 : 0;
  m_posCurRow = positionOf(m_listRows, m_nCurRow);
  for (_ListNode* node = m_listRows.m_pFirst; node; node = node->m_pNext) {
    auto* row = static_cast<_RSSChannelVODUI_ROW*>(node->m_pObject);
    const int icons = row->m_listIcons.m_nCount;
    row->m_nVisibleIcons = icons < 7 ? icons : 7;
    // Ten icons show 7 and select icon 3; four show 4 and select icon 2.
    row->m_nCurIcon = row->m_nVisibleIcons / 2;
    row->m_posCurIcon = positionOf(row->m_listIcons, row->m_nCurIcon);
  }
}

_RSSChannelVOD_YLM::~_RSSChannelVOD_YLM() {
  if (!m_bLogoBorrowed) delete m_pLogo;
  // A borrowed setting can be a member inside the channel list, as on the home page, and must
  // never reach delete.
  if (!m_bVideoSettingBorrowed) delete m_pVideoSetting;
  if (!m_bVodUIBorrowed) delete m_pVodUI;
}

_RSSChannelItem::~_RSSChannelItem() {
  delete m_pContent;
  free(m_pszName);
}

_RSSChannelXML::~_RSSChannelXML() {
  deleteListObjects(&m_listItems);
  delete m_pLogo;
  delete m_pMarquee[0];
  delete m_pMarquee[1];
}

_ChannelName2IP::~_ChannelName2IP() {
  free(m_pszAddress);
  free(m_pszHostName);
}
