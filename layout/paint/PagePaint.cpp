#include "layout/paint/PagePaint.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

#include "layout/elements/BodyElements.h"
#include "layout/elements/TagMARQUEE.h"
#include "layout/flow/TagBlockBeh.h"
#include "layout/image/TagIMG.h"
#include "layout/paint/DrawInfor.h"
#include "layout/paint/DrawTarget.h"
#include "layout/table/TableElements.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/Tag.h"
#include "layout/tree/TagBeh.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/draw/RasterGeometry.h"
#include "layout/tree/TextObj.h"
#include "webbase/image/Image.h"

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

namespace {

// Paints the part `clip` of the page (page coordinates) into port, whose
// pixel (0, 0) stands for the page's (-dx, -dy); `page` is the whole
// canvas, over which the BODY picture is tiled.
void paintInto(_HTMLDocument* doc, _Tag* root, PaintPort* port, const zelRect& page, zelRect clip, long dx, long dy) {
  _TagBODY* body = doc ? doc->m_pBody : nullptr;
  const _StyleInfo* st = body && body->m_pStyle ? &body->m_pStyle->m_info : nullptr;
  uint32_t background = kUnset;
  if (st && st->m_dwBackgroundColor != kStyleNoColor)
    background = st->m_dwBackgroundColor;
  else if (body && body->m_nBgColor != static_cast<int>(kUnset))
    background = static_cast<uint32_t>(body->m_nBgColor);
  _DrawInfor info;
  info.m_lOffsetX = dx;
  info.m_lOffsetY = dy;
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
  if (body) body->drawBackImage(&info, page, st && st->m_pBackgroundImage ? st->m_pBackgroundImage : body->m_pBackImage);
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

// A marquee keeps the page under its box from its first paint and draws in
// page coordinates: only a paint of the whole page draws it as it was.
bool marqueeMeets(_HTMLDocument* doc, const zelRect& part) {
  bool meets = false;
  if (doc)
    forEachElement<_TagMARQUEE>(doc->m_tagMarqueeList, [&](const _TagMARQUEE* m) {
      meets = meets || intersectsClip(m->m_rcBox, &part);
    });
  return meets;
}

// The canvas in page coordinates: a canvas of a part of the page stands
// for that part.
zelRect canvasOnPage(const PaintPort* port, long width, long height) {
  const Point at = port ? port->origin() : Point();
  return zelRect(at.x, at.y, static_cast<int>(at.x + width), static_cast<int>(at.y + height));
}

}  // namespace

void paintPage(_HTMLDocument* doc, _Tag* root, PaintPort* port, long width, long height) {
  const zelRect page = canvasOnPage(port, width, height);
  paintInto(doc, root, port, page, page, -static_cast<long>(page.left()), -static_cast<long>(page.top()));
}

bool repaintPagePart(_HTMLDocument* doc, _Tag* root, PaintPort* canvas, const zelRect& part) {
  if (!canvas || !canvas->Data()) return false;
  const int w = canvas->Width(), h = canvas->Height();
  const zelRect page = canvasOnPage(canvas, w, h);
  const zelRect cut = raster::intersect(part, zelRect(page.left(), page.top(), page.right() - 1, page.bottom() - 1));
  if (!cut.valid()) return true;
  if (marqueeMeets(doc, cut)) return false;
  // The part is painted on a canvas of its own size, so that nothing drawn
  // for it reaches past it, and then copied in.
  std::unique_ptr<PaintPort, void (*)(PaintPort*)> scratch(
      zelPaintPort_CreateClearedLater(cut.getWidth(), cut.getHeight()), zelPaintPort_Destroy);
  if (!scratch || !scratch->Data()) return false;
  paintInto(doc, root, scratch.get(), page, cut, -static_cast<long>(cut.left()), -static_cast<long>(cut.top()));
  const uint32_t* from = scratch->pixels();
  uint32_t* to = canvas->pixels();
  const size_t rowBytes = static_cast<size_t>(cut.getWidth()) * sizeof(uint32_t);
  const size_t left = static_cast<size_t>(cut.left() - page.left());
  const size_t top = static_cast<size_t>(cut.top() - page.top());
  for (int y = 0; y < cut.getHeight(); ++y)
    std::memcpy(to + (top + static_cast<size_t>(y)) * static_cast<size_t>(w) + left,
                from + static_cast<size_t>(y) * static_cast<size_t>(cut.getWidth()), rowBytes);
  return true;
}

namespace {

bool shown(const _TagBeh* b) { return b->m_fVisible && !b->styleHidden(); }

// Whether img and every element holding it are drawn, its box lying within
// each holder's box.
bool shownWithinHolders(_TagIMG* img, const zelRect& box) {
  if (!shown(img)) return false;
  for (_Tag* t = img->m_pTag ? img->m_pTag->m_pParent : nullptr; t; t = t->m_pParent) {
    const _TagBeh* b = t->getBeh();
    if (!b) continue;
    if (!shown(b)) return false;
    const auto* block = dynamic_cast<const _TagBlockBeh*>(b);
    if (block && raster::intersect(block->m_rcBox, box) != box) return false;
  }
  return true;
}

// Whether anything of the page but img and the boxes of its holders (drawn
// under it) meets box: a box of another element or a run of text.
bool othersMeet(_Tag* root, _TagIMG* img, const zelRect& box) {
  bool meets = false;
  forEachTagFrom(root, [&](_Tag* t) {
    const _TagBeh* b = meets ? nullptr : t->getBeh();
    if (!b || b == img) return;
    for (_ListNode* n = b->m_dataList.m_pFirst; n && !meets; n = n->m_pNext)
      meets = raster::intersect(*static_cast<const _TextObj*>(n->m_pObject), box).valid();
    const auto* block = dynamic_cast<const _TagBlockBeh*>(b);
    if (meets || !block || !raster::intersect(block->m_rcBox, box).valid()) return;
    bool holder = false;
    for (_Tag* up = img->m_pTag ? img->m_pTag->m_pParent : nullptr; up && !holder; up = up->m_pParent)
      holder = up == t;
    meets = !holder;
  });
  return meets;
}

}  // namespace

bool paintPictureAlone(_HTMLDocument* doc, _Tag* root, PaintPort* canvas, _TagIMG* img) {
  if (!canvas || !canvas->Data() || !img || !img->m_pImageRes) return false;
  const _Image* image = img->m_pImageRes->m_pImage;
  if (!image || !image->isOpaque() || img->m_pImageRes->m_fWaitSize) return false;
  const zelRect box = img->framedImage();
  if (!box.valid() || img->m_rcContent != box) return false;
  if (marqueeMeets(doc, box) || !shownWithinHolders(img, box) || othersMeet(root, img, box)) return false;
  const zelRect page = canvasOnPage(canvas, canvas->Width(), canvas->Height());
  zelRect clip = raster::intersect(box, zelRect(page.left(), page.top(), page.right() - 1, page.bottom() - 1));
  if (!clip.valid()) return true;
  _DrawInfor info;
  info.m_lOffsetX = -static_cast<long>(page.left());
  info.m_lOffsetY = -static_cast<long>(page.top());
  info.m_pClip = &clip;
  info.m_nTarget = kDrawToPaintPort;
  info.m_hPaintPort = canvas;
  return img->drawSrcImage(&info) != 0;
}
