// Questions about a page's element tree and the bookkeeping that keeps forms
// and image maps consistent when elements come and go: anchors of URL
// fragments, elements by id, forms and fields by name, link URLs, and the
// removal of forms, fields and images. The page object answers with these;
// they take what they read as arguments so that any document can use them.
#pragma once

#include <functional>

#include "toolkit/core/Geometry.h"
#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

class _Tag;
class _TagBeh;
class _TagFORM;
class _TagFORMFIELD;
class _TagIMG;
class _TagMAP;

// The first node of the subtree of node (not its siblings), depth first in
// document order (a node, its children's subtrees in turn), whose behaviour
// matches; nodes without a behaviour are not tested but searched below.
_Tag* findTagMatching(_Tag* node, const std::function<bool(_TagBeh*)>& match);
// The element's id equals key, ignoring case.
bool tagHasID(const _TagBeh* element, const String& key);
// tagHasID, or for A, FORM, INPUT, SELECT, TEXTAREA and IMG their name
// equals key, ignoring case.
bool tagHasIDOrName(const _TagBeh* element, const String& key);
// The element has laid-out content.
bool tagHasData(const _TagBeh* element);

// The fragment of url: the text after its first '#'; false when there is
// none or it is empty.
bool urlFragment(const String& url, String& fragment);
// Starting with found, then each next sibling of it: the top-left corner of
// the first element with laid-out content in their subtrees; (-1, -1) when
// there is none (or found is null).
Point nearestContentPos(_Tag* found);

// Where the fragment of url points in the laid-out tree under root: the
// element with that id or name, or the content after it among its siblings
// (an empty anchor leads to what follows it). (-1, -1) when the url has no
// fragment or nothing is found.
Point anchorPos(_Tag* root, const String& url);
// The element under root whose id equals id ignoring case; null for a null
// or empty id or when none has it.
_TagBeh* tagById(_Tag* root, const char* id);

// The first form of forms (document order) whose name, else whose id,
// equals name exactly; null when none or name is null.
_TagFORM* formByName(const _ObList& forms, const char* name);
// The first field of form's own list whose name, else id, equals name
// exactly; null for null arguments or a form that is not in forms.
_TagFORMFIELD* formFieldByName(const _ObList& forms, _TagBeh* form, const char* name);

// The link of element at the page point: an IMG's area or link, another
// element's href; empty and "#..." texts unchanged, others resolved against
// base. Empty without an element.
String hyperLinkOf(_TagBeh* element, const Point& point, const String& base);

// A removed form leaves forms; its fields lose their form and leave its
// field list, so a field always names the form whose list holds it.
void forgetForm(_ObList& forms, _TagFORM* form);
// A removed field leaves its form's list and fields; its form link is cleared.
void forgetFormField(_ObList& fields, _TagFORMFIELD* field);

