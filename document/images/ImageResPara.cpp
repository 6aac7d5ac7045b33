#include "document/images/ImageResPara.h"

_ImageResPara::_ImageResPara(_HTMLDocument* document, _ImageRes* res)
    : m_pDocument(document), m_pRes(res), m_hNotify(res ? res->m_hNotify : -1) {
  if (m_pRes) m_pRes->retain();
}

_ImageResPara::~_ImageResPara() {
  if (m_pImage) m_pImage->remove();
  if (m_pMemory) m_pMemory->giveBack(m_nCharged);
  // Failed before no longer started: a layout between the two never sees
  // the resource free to load again.
  if (m_pRes && m_fNoPicture) m_pRes->m_fLoadFailed = 1;
  if (m_pRes) m_pRes->m_fLoadStarted = 0;
  _ImageRes::release(m_pRes);
}
