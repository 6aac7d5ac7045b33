/*
 * Sorts elements into the kinds of focus stop that the focus moves and the outline drawing treat
 * differently, and measures those that are plain boxes. The tests accept null and answer false or
 * null for it, except the node test, which counts a node without an element as shown.
 */
#include "document/focus/FocusKinds.h"

#include "layout/flow/TagBlockBeh.h"
#include "layout/forms/TagINPUT.h"
#include "layout/image/TagIMG.h"
#include "webbase/markup/TagNames.h"

namespace focus {

bool isShown(const _TagBeh* b) { return b && b->m_fVisible && !b->styleHidden(); }

bool isShownNode(const _Tag* n) {
  const _TagBeh* b = n ? n->getBeh() : nullptr;
  return !b || isShown(b);
}

bool isAnchor(const _Tag* n) { return n && n->m_nID == TAG_A; }

_TagIMG* mapImage(_TagBeh* b) {
  // A linked image is left out here because its link is the stop; an unlinked one outside map mode
  // gives null too.
  if (!isUnlinkedImage(b)) return nullptr;
  auto* img = dynamic_cast<_TagIMG*>(b);
  return img && img->inMapMode() ? img : nullptr;
}

bool isUnlinkedImage(const _TagBeh* b) { return b && b->tagID() == TAG_IMG && !b->m_pLink; }

_TagINPUT* fileInput(_TagBeh* b) {
  auto* in = b && b->tagID() == TAG_INPUT ? dynamic_cast<_TagINPUT*>(b) : nullptr;
  return in && in->m_nType == kInputFile ? in : nullptr;
}

bool isFormField(const _TagBeh* b) {
  const int id = b ? b->tagID() : 0;
  return id == TAG_INPUT || id == TAG_SELECT || id == TAG_TEXTAREA;
}

bool isEmbedded(const _TagBeh* b) {
  const int id = b ? b->tagID() : 0;
  return id == TAG_IFRAME || id == TAG_EMBED || id == TAG_OBJECT;
}

// Spans from the element's top left corner to that corner plus its size: at (10, 20) with 100 by
// 30 it gives 10, 20, 110, 50. When it returns false, out is left as it was.
bool boxRegion(const _TagBeh* b, zelRect& out) {
  const Point at = b ? b->getLeftTop() : Point(0, 0);
  if (isFormField(b)) {
    const auto* field = dynamic_cast<const _TagFORMFIELD*>(b);
    if (!field) return false;
    out = zelRect(at.x, at.y, static_cast<int>(at.x + field->m_lWidth), static_cast<int>(at.y + field->m_lHeight));
    return true;
  }
  if (isEmbedded(b)) {
    const auto* box = dynamic_cast<const _TagBlockBeh*>(b);
    if (!box) return false;
    out = zelRect(at.x, at.y, static_cast<int>(at.x + box->boxWidth()), static_cast<int>(at.y + box->boxHeight()));
    return true;
  }
  return false;
}

}  // namespace focus
