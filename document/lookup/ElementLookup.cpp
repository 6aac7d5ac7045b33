/*
 * Answers questions about an element tree and unlinks forms and fields from the lists that name
 * them. The tree questions share one depth-first search, which takes the test to apply as a
 * function: an id lookup runs it once, while an anchor lookup runs it to find the named element
 * and then again to find laid-out content from there on. Form and field lookups walk the lists
 * they are given instead of the tree. Tree and id matches ignore case, form and field names do
 * not. The code keeps no state of its own between calls.
 */
#include "document/lookup/ElementLookup.h"

#include <vector>

#include "layout/elements/TagA.h"
#include "layout/forms/TagFORM.h"
#include "layout/forms/TagFORMFIELD.h"
#include "layout/image/TagIMG.h"
#include "layout/tree/Tag.h"
#include "layout/tree/TagBeh.h"
#include "webbase/markup/TagNames.h"
#include "webbase/url/URL.h"

namespace {

// The name an element of one of the named kinds carries; null for others.
const String* nameOf(const _TagBeh* element) {
  if (!element->m_pTag) return nullptr;
  // The tag ID picks the class to try, and the cast still checks it, so an element whose class
  // does not fit its tag counts as nameless.
  switch (element->m_pTag->m_nID) {
    case TAG_A:
      if (auto* a = dynamic_cast<const _TagA*>(element)) return &a->m_strName;
      return nullptr;
    case TAG_FORM:
      if (auto* f = dynamic_cast<const _TagFORM*>(element)) return &f->m_strName;
      return nullptr;
    case TAG_INPUT:
    case TAG_SELECT:
    case TAG_TEXTAREA:
      if (auto* f = dynamic_cast<const _TagFORMFIELD*>(element)) return &f->m_strName;
      return nullptr;
    case TAG_IMG:
      if (auto* i = dynamic_cast<const _TagIMG*>(element)) return &i->m_strName;
      return nullptr;
    default:
      return nullptr;
  }
}

bool namedExactly(const String& name, const String& id, const String& key) {
  return name.equals(key) || id.equals(key);
}

}  // namespace

_Tag* findTagMatching(_Tag* node, const std::function<bool(_TagBeh*)>& match) {
  if (!node) return nullptr;
  // Only the subtree of node; below it children before next siblings (the
  // stack takes the sibling first).
  std::vector<_Tag*> pending{node};
  bool top = true;
  while (!pending.empty()) {
    _Tag* n = pending.back();
    pending.pop_back();
    if (!top && n->m_pNext) pending.push_back(n->m_pNext);
    top = false;
    // Pushed last and so popped next: for A with children B and C, and D under B, the visits run
    // A, B, D, C.
    if (n->m_pChild) pending.push_back(n->m_pChild);
    if (_TagBeh* beh = n->getBeh(); beh && match(beh)) return n;
  }
  return nullptr;
}

// An empty key equals the id of an element without one, so tagById and urlFragment turn empty keys
// away first.
bool tagHasID(const _TagBeh* element, const String& key) { return element->m_strID.equalsIgnoreCase(key) != 0; }

bool tagHasIDOrName(const _TagBeh* element, const String& key) {
  if (tagHasID(element, key)) return true;
  const String* name = nameOf(element);
  return name && name->equalsIgnoreCase(key);
}

bool tagHasData(const _TagBeh* element) { return element->hasData() != 0; }

bool urlFragment(const String& url, String& fragment) {
  const long hash = url.indexOf('#');
  // "a#b" gives "b"; "a#" has its hash at 1 and length 2, so it counts as having no fragment and
  // leaves the output untouched.
  if (hash < 0 || hash + 1 >= url.length()) return false;
  fragment = url.subString(hash + 1, url.length());
  return true;
}

Point nearestContentPos(_Tag* found) {
  // Moves along siblings only and never climbs to the parent, so an empty anchor that ends its
  // parent gives (-1, -1).
  for (_Tag* n = found; n; n = n->m_pNext) {
    if (_Tag* content = findTagMatching(n, tagHasData)) return content->getBeh()->getLeftTop();
  }
  return Point(-1, -1);
}

Point anchorPos(_Tag* root, const String& url) {
  String key;
  if (!urlFragment(url, key)) return Point(-1, -1);
  return nearestContentPos(findTagMatching(root, [&](_TagBeh* b) { return tagHasIDOrName(b, key); }));
}

_TagBeh* tagById(_Tag* root, const char* id) {
  // Elements without an id would all match an empty one.
  if (!id || !*id) return nullptr;
  const String key(id);
  _Tag* found = findTagMatching(root, [&](_TagBeh* b) { return tagHasID(b, key); });
  return found ? found->getBeh() : nullptr;
}

_TagFORM* formByName(const _ObList& forms, const char* name) {
  if (!name) return nullptr;
  const String key(name);
  for (_ListNode* n = forms.m_pFirst; n; n = n->m_pNext) {
    auto* form = static_cast<_TagFORM*>(n->m_pObject);
    // Name and id are both tested before moving on, so an earlier form matching by id wins over a
    // later one matching by name.
    if (namedExactly(form->m_strName, form->m_strID, key)) return form;
  }
  return nullptr;
}

_TagFORMFIELD* formFieldByName(const _ObList& forms, _TagBeh* form, const char* name) {
  // Membership in the list is what justifies the cast to a form below.
  if (!form || !name || !forms.getObjPosition(form)) return nullptr;
  const String key(name);
  auto* f = static_cast<_TagFORM*>(form);
  for (_ListNode* n = f->m_fieldList.m_pFirst; n; n = n->m_pNext) {
    auto* field = static_cast<_TagFORMFIELD*>(n->m_pObject);
    if (namedExactly(field->m_strName, field->m_strID, key)) return field;
  }
  return nullptr;
}

String hyperLinkOf(_TagBeh* element, const Point& point, const String& base) {
  if (!element) return String();
  String href;
  if (auto* img = dynamic_cast<_TagIMG*>(element)) {
    String target;
    href = img->getHref(point.x, point.y, target);
  } else {
    href = element->getHref();
  }
  // A bare fragment stays as written, so it is not turned into an absolute address.
  if (href.isEmpty() || href.charAt(0) == '#') return href;
  return _URL(base, href).getHref();
}

void forgetForm(_ObList& forms, _TagFORM* form) {
  if (!form) return;
  forms.removeEveryObj(form);
  // The list goes with the links: a removed form can outlive its removal
  // (a running parse may still fill it), and a field that no longer names
  // it could be freed before it without leaving its list.
  for (_ListNode* n = form->m_fieldList.m_pFirst; n; n = n->m_pNext) {
    auto* field = static_cast<_TagFORMFIELD*>(n->m_pObject);
    // A field that already names another form keeps that link.
    if (field->m_pForm == form) field->m_pForm = nullptr;
  }
  form->m_fieldList.removeAll();
}

void forgetFormField(_ObList& fields, _TagFORMFIELD* field) {
  if (!field) return;
  if (_TagFORM* form = field->m_pForm) {
    form->m_fieldList.removeEveryObj(field);
    field->m_pForm = nullptr;
  }
  fields.removeEveryObj(field);
}
