#include "document/images/ImageResPara.h"

_ImageResPara::_ImageResPara(_HTMLDocument* document, _ImageRes* res) : m_pDocument(document), m_pRes(res) {
  if (m_pRes) m_pRes->retain();
}

_ImageResPara::~_ImageResPara() {
  if (m_pImage) m_pImage->remove();
  if (m_pMemory) m_pMemory->giveBack(m_nCharged);
  _ImageRes::release(m_pRes);
}
