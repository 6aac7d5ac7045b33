/*
 * Draws a sibling list by walking it once for each entry of the document's z-index list, lowest
 * first, so that children of equal value keep their sibling order.
 */
#include "layout/paint/ZindexPasses.h"

#include <algorithm>
#include <vector>

#include "layout/tree/HTMLDocument.h"
#include "layout/tree/TagBeh.h"

namespace {

constexpr uint8_t kVisibilityHidden = 2;

void drawPass(_Tag* first, _DrawInfor* info, bool byLayer, long layer) {
  for (_Tag* c = first; c; c = c->m_pNext) {
    _TagBeh* b = c->getBeh();
    if (!b) continue;
    const _Style* st = b->m_pStyle.get();
    if (st && st->m_info.m_nVisibility == kVisibilityHidden) continue;
    const long z = st ? st->m_info.m_nZIndex : 0;
    // A child is drawn only in a pass of its own value: with passes 0 and 5, one of z-index 3
    // never draws.
    if (!byLayer || z == layer) b->draw(info);
  }
}

}  // namespace

void drawInZindexPasses(const _HTMLDocument* doc, _Tag* first, _DrawInfor* info) {
  const int n = doc ? doc->nZindex() : 0;
  const long* values = doc ? doc->pZindex() : nullptr;
  if (n <= 0 || !values) {
    drawPass(first, info, false, 0);
    return;
  }
  std::vector<long> passes(values, values + n);
  std::sort(passes.begin(), passes.end());
  for (long layer : passes) drawPass(first, info, true, layer);
}
