// The page's lookups, forms and image maps, on the shared tree searches.
#include "document/lookup/ElementLookup.h"
#include "document/page/HTMLPage.h"
#include "layout/forms/TagFORM.h"
#include "layout/forms/TagFORMFIELD.h"
#include "layout/image/ImageLinks.h"
#include "layout/image/ImageMap.h"
#include "layout/image/TagIMG.h"
#include "layout/tree/Tag.h"

Point _HTMLPage::getPos(const String& url) {
  layout();
  String key;
  if (m_nContentKind != kKindBody || !m_pRootTag || !urlFragment(url, key)) return Point(-1, -1);
  m_pFoundTag = nullptr;
  m_strSearchKey = key;
  findTagOfIDName(m_pRootTag);
  return nearestContentPos(m_pFoundTag);
}

_TagBeh* _HTMLPage::getTagObjById(const char* id) {
  if (!id || !*id || m_nContentKind != kKindBody) return nullptr;
  m_strSearchKey = String(id);
  m_pFoundTag = nullptr;
  findTagOfID(m_pRootTag);
  return m_pFoundTag ? m_pFoundTag->getBeh() : nullptr;
}

_TagFORM* _HTMLPage::getFormsByName(const char* name) { return formByName(m_formList, name); }

_TagBeh* _HTMLPage::getFormFieldByName(_TagBeh* form, const char* name) {
  return formFieldByName(m_formList, form, name);
}

String _HTMLPage::getHyperLink(_TagBeh* element, const Point& point) {
  layout();
  return hyperLinkOf(element, point, m_strBaseURL);
}

String _HTMLPage::getHyperLinkAt(const Point& point) { return getHyperLink(pointIn(point), point); }

int _HTMLPage::findTagOfID(_Tag* node) {
  _Tag* found = findTagMatching(node, [&](_TagBeh* b) { return tagHasID(b, m_strSearchKey); });
  if (found) m_pFoundTag = found;
  return found ? 1 : 0;
}

int _HTMLPage::findTagOfIDName(_Tag* node) {
  _Tag* found = findTagMatching(node, [&](_TagBeh* b) { return tagHasIDOrName(b, m_strSearchKey); });
  if (found) m_pFoundTag = found;
  return found ? 1 : 0;
}

int _HTMLPage::findNearTagHasData(_Tag* node) {
  _Tag* found = findTagMatching(node, tagHasData);
  if (found) m_pFoundTag = found;
  return found ? 1 : 0;
}

void _HTMLPage::delTagFormFromTree(_TagFORM* form) {
  if (!m_fDying) forgetForm(m_formList, form);
}

void _HTMLPage::defTagFormfieldFromTree(_TagFORMFIELD* field) { forgetFormField(m_formFieldList, field); }

void _HTMLPage::delTagImgFromTree(_TagIMG* img) { forgetImageElement(*this, img); }
void _HTMLPage::tagImgLinkToMap(_TagIMG* img) { ::tagImgLinkToMap(img, m_tagMapList); }
void _HTMLPage::tagMapLinkByImg(_TagMAP* map) { ::tagMapLinkByImg(map, m_tagImgList); }
