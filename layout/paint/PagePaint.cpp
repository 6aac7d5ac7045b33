#include "layout/paint/PagePaint.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "layout/elements/BodyElements.h"
#include "layout/paint/DrawInfor.h"
#include "layout/table/TableElements.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/Tag.h"
#include "layout/tree/TagBeh.h"
#include "toolkit/draw/PaintPort.h"

namespace {

constexpr uint32_t kUnset = 0xFFFFFE;
constexpr uint8_t kVisibilityHidden = 2;

struct Layer {
  long z;
  _TagBeh* element;
};

// The siblings from first that draw, in drawing order (a stable sort by
// z-index; hidden ones left out).
std::vector<Layer> layersFrom(_Tag* first) {
  std::vector<Layer> layers;
  for (_Tag* c = first; c; c = c->m_pNext) {
    _TagBeh* b = c->getBeh();
    if (!b) continue;
    const _Style* st = b->m_pStyle.get();
    if (st && st->m_info.m_nVisibility == kVisibilityHidden) continue;
    layers.push_back({st ? static_cast<long>(st->m_info.m_nZIndex) : 0L, b});
  }
  std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) { return a.z < b.z; });
  return layers;
}

// Whether the root draws (before its children) without changing the
// context: the plain element drawing only reads it.
bool rootKeepsContext(_Tag* root) {
  const _TagBeh* b = root->getBeh();
  return !b || typeid(*b) == typeid(_TagBeh) || typeid(*b) == typeid(_TagBODY);
}

// The boxes of the page's top tables that cover themselves with opaque
// colours: the page colour under them is always painted over. The tables
// draw in the context given here, so the root before them must keep it.
std::vector<zelRect> tablesFillingThemselves(_Tag* root, const _DrawInfor& info) {
  std::vector<zelRect> boxes;
  if (!root || !rootKeepsContext(root)) return boxes;
  for (const Layer& l : layersFrom(root->m_pChild)) {
    const auto* table = dynamic_cast<const _TagTABLE*>(l.element);
    if (table && table->fillsBox(&info)) boxes.push_back(table->drawnBox(&info));
  }
  return boxes;
}

}  // namespace

void drawChildrenByZindex(_Tag* first, _DrawInfor* info) {
  for (const Layer& l : layersFrom(first)) l.element->draw(info);
}

void paintPage(_HTMLDocument* doc, _Tag* root, PaintPort* port, long width, long height) {
  _TagBODY* body = doc ? doc->m_pBody : nullptr;
  const _StyleInfo* st = body && body->m_pStyle ? &body->m_pStyle->m_info : nullptr;
  uint32_t background = kUnset;
  if (st && st->m_dwBackgroundColor != kStyleNoColor)
    background = st->m_dwBackgroundColor;
  else if (body && body->m_nBgColor != static_cast<int>(kUnset))
    background = static_cast<uint32_t>(body->m_nBgColor);
  // A canvas of a part of the page draws that part.
  const Point at = port ? port->origin() : Point();
  zelRect clip(at.x, at.y, static_cast<int>(at.x + width), static_cast<int>(at.y + height));
  _DrawInfor info;
  info.m_lOffsetX = -static_cast<long>(at.x);
  info.m_lOffsetY = -static_cast<long>(at.y);
  info.m_dwBkColor = background;
  info.m_dwTextColor = body ? static_cast<uint32_t>(body->m_nTextColor) : kUnset;
  if (st && st->m_dwColor != kStyleNoColor) info.m_dwTextColor = st->m_dwColor;
  info.m_dwLinkColor = body ? static_cast<uint32_t>(body->m_nLinkColor) : kUnset;
  info.m_nFontSize = st && st->m_nFontSize ? st->m_nFontSize : 0;
  info.m_pClip = &clip;
  info.m_nTarget = kDrawToPaintPort;
  info.m_hPaintPort = port;
  // Each row is filled as drawing first reaches it, while its lines are
  // still in the cache for what is drawn on it; the rest at the end.
  zelPaintPort_FillBackgroundLater(port,
                                   static_cast<int>(background != kUnset ? background : _BrowserConfig::dwDefauleBkColor),
                                   tablesFillingThemselves(root, info));
  zelPaintPort_MoveTo(port, 0, 0);
  if (body) body->drawBackImage(&info, clip, st && st->m_pBackgroundImage ? st->m_pBackgroundImage : body->m_pBackImage);
  zelPaintPort_SetValue(port, 1, static_cast<long>(zelTRANSPARENT));
  zelPaintPort_SetValue(port, 2, static_cast<long>(zelTRANSPARENT));
  zelPaintPort_SetValue(port, 0, static_cast<long>(info.m_dwTextColor != kUnset ? info.m_dwTextColor
                                                                                 : _BrowserConfig::dwDefauleTextColor));
  if (root) {
    if (_TagBeh* r = root->getBeh()) r->draw(&info);
    drawChildrenByZindex(root->m_pChild, &info);
  }
  zelPaintPort_SettleBackground(port);
}
