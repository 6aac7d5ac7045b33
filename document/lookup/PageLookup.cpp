// Lookups, forms and image maps of the page: the removal steps the page's
// tree removal needs; the lookups answer nothing yet.
#include <string>

#include "document/page/HTMLPage.h"
#include "layout/forms/TagFORM.h"
#include "layout/forms/TagFORMFIELD.h"
#include "layout/image/ImageLinks.h"
#include "layout/image/ImageMap.h"
#include "layout/image/TagIMG.h"

namespace {

// Searches afresh after each removal until no position is found, so an object listed twice loses
// both entries and one not listed changes nothing.
void removeFrom(_ObList& list, _Object* o) {
  while (void* pos = list.getObjPosition(o)) list.removeAt(pos);
}

}  // namespace

Point _HTMLPage::getPos(const String&) { return Point{0, 0}; }
_TagBeh* _HTMLPage::getTagObjById(const char*) { return nullptr; }
_TagFORM* _HTMLPage::getFormsByName(const char*) { return nullptr; }
_TagBeh* _HTMLPage::getFormFieldByName(_TagBeh*, const char*) { return nullptr; }
String _HTMLPage::getHyperLink(_TagBeh*, const Point&) { return String(); }
String _HTMLPage::getHyperLinkAt(const Point& point) { return getHyperLink(pointIn(point), point); }
int _HTMLPage::findTagOfID(_Tag*) { return 0; }
int _HTMLPage::findTagOfIDName(_Tag*) { return 0; }
int _HTMLPage::findNearTagHasData(_Tag*) { return 0; }

// A removed form leaves its fields without a form.
void _HTMLPage::delTagFormFromTree(_TagFORM* form) {
  // Runs while the form still exists: removeTree calls forgetElement before it deletes the node. A
  // field that goes later then finds a null m_pForm and does not reach into the freed form.
  for (_ListNode* n = form->m_fieldList.m_pFirst; n; n = n->m_pNext)
    static_cast<_TagFORMFIELD*>(n->m_pObject)->m_pForm = nullptr;
  removeFrom(m_formList, form);
}

void _HTMLPage::defTagFormfieldFromTree(_TagFORMFIELD* field) {
  // The form's own list must be handled before m_pForm is cleared, as that pointer is the only way
  // to it here.
  if (field->m_pForm) removeFrom(field->m_pForm->m_fieldList, field);
  field->m_pForm = nullptr;
  removeFrom(m_formFieldList, field);
}

void _HTMLPage::delTagImgFromTree(_TagIMG* img) { forgetImageElement(*this, img); }
// The leading :: is needed: inside the class the plain name finds this one-argument member, which
// hides the free function.
void _HTMLPage::tagImgLinkToMap(_TagIMG* img) { ::tagImgLinkToMap(img, m_tagMapList); }
void _HTMLPage::tagMapLinkByImg(_TagMAP* map) { ::tagMapLinkByImg(map, m_tagImgList); }
