/*
 * Implements the anchor: it parses its attributes, resolves its URL against the base, marks inner
 * elements as part of the link and runs focus and blur scripts. Most layout and painting methods
 * branch on isBlockAnchor: an inline anchor falls back on _TagBeh, while a block anchor handles
 * its child nodes itself. For a block, layout stores m_rcAnchorBox, and moving, background drawing
 * and the focus outline then work from that rectangle, so layout must run before them. Its right
 * and bottom edges are inclusive.
 */
#include "layout/elements/TagA.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "layout/css/StyleResolver.h"
#include "layout/tree/AttributeWalk.h"
#include "layout/flow/GetWidthStatus.h"
#include "layout/flow/LayoutStatus.h"
#include "layout/paint/DrawInfor.h"
#include "layout/paint/DrawTarget.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/HTMLDocument.h"
#include "webbase/markup/HTMLAttr.h"
#include "webbase/markup/HTMLCDATA.h"
#include "webbase/markup/TagNames.h"
#include "webbase/url/SchemePart.h"

namespace {

constexpr uint8_t kDisplayBlock = 1;
constexpr uint8_t kVisibilityHidden = 2;
constexpr uint8_t kWidthPercent = 4;

// Nodes without a layout object are skipped. The next sibling is read after f returns, so f must
// not remove or free the node it is given.
template <typename F>
void forChildren(const _Tag* node, F f) {
  for (_Tag* c = node ? node->m_pChild : nullptr; c; c = c->m_pNext)
    if (_TagBeh* b = c->getBeh()) f(b);
}

}  // namespace

_TagA::_TagA(_Tag* tag, _HTMLDocument* doc, const String& base) : _TagBeh(tag, doc) { parseAttribute(base); }

void _TagA::parseAttribute(const String& base) {
  if (!m_pTag || m_pTag->m_strAttr.isEmpty()) return;
  String href;
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)); };
    String* into = nullptr;
    if (is("name")) into = &m_strName;
    else if (is("href")) into = &href;
    else if (is("target")) into = &m_strTarget;
    else if (is("onclick")) into = &m_strOnClick;
    else if (is("onfocus")) into = &m_strOnFocus;
    else if (is("onblur")) into = &m_strOnBlur;
    if (!into) return false;
    // A later href replaces an earlier one. Scripts are read like the page
    // wrote them, their character references resolved.
    if (into == &m_strOnClick || into == &m_strOnFocus || into == &m_strOnBlur)
      _HTMLAttr::parseScriptString(end, attr, *into);
    else
      _HTMLAttr::parseString(end, attr, *into);
    // Set even for an empty href: such an anchor still marks inner elements as lying in a link,
    // but its m_url is not set.
    if (into == &href) m_fHasHref = 1;
    // The name doubles as the id, and this is the id that the style lookups here and in
    // copyStyleTo use.
    if (into == &m_strName) m_strID = m_strName;
    return true;
  });
  if (!m_fHasHref || href.isEmpty()) return;
  // The decoded text is a new buffer, released by the unique_ptr once setHref has its String. On
  // null, m_url stays unset.
  std::unique_ptr<char[]> decoded(_HTMLCDATA::create(href.data(), href.length(), false));
  if (decoded) m_url.setHref(base, String(decoded.get()));
  _Style* head = m_pDoc ? m_pDoc->m_styleChain.getHead() : nullptr;
  // Comes after the attribute walk because the lookup needs m_strID, which the name attribute may
  // have just set. An anchor without a usable href has returned above and gets no style here.
  _StyleResolver::setCSSstyle(m_pStyle, _StyleResolver::getCSSstyle(head, tagID(), m_strID, m_strClass, 2, 1));
}

void _TagA::runScript(const String& script) {
  if (script.isEmpty() || !m_pDoc || !m_pDoc->m_pJSContext) return;
  // The script may delete this anchor (setInnerHTML on an enclosing
  // element): it runs from a copy and nothing of the anchor is read after.
  const std::string text(script.data(), static_cast<size_t>(script.length()));
  // Taken before the call, so that the call itself needs nothing from the anchor. Callers of
  // OnFocus and OnBlur must likewise not touch the anchor afterwards.
  void* context = m_pDoc->m_pJSContext;
  zel_jsProcess(context, text.c_str(), static_cast<long>(text.size()));
}

void _TagA::OnFocus() { runScript(m_strOnFocus); }
void _TagA::OnBlur() { runScript(m_strOnBlur); }

// True only with a style record, which is why the block branches below use m_pStyle without
// testing it.
bool _TagA::isBlockAnchor() const { return m_pStyle && m_pStyle->m_info.m_nDisplay == kDisplayBlock; }
bool _TagA::isHidden() const { return !m_fVisible || styleHidden(); }

void _TagA::copyStyleTo(_TagBeh* inner) {
  if (!inner) return;
  // An inner element with an id of its own is left alone; others get the rule inherited under this
  // anchor's id, if there is one.
  if (m_pStyle && inner->m_strID.isEmpty()) {
    const String name = m_strID;
    _Style* head = m_pDoc ? m_pDoc->m_styleChain.getHead() : nullptr;
    if (_Style* rule = _StyleResolver::getInheritCSSstyle(head, inner->tagID(), name))
      _StyleResolver::setCSSstyle(inner->m_pStyle, rule);
  }
  // A mere named place stops here. For a link, m_pLink leads the inner element back to this
  // anchor, which getHref relies on, and the color set so far is cleared.
  if (m_fHasHref) {
    inner->m_pLink = this;
    inner->m_font.m_dwColor = kStyleNoColor;
  }
}

void _TagA::computeWidth(_GetWidthStatus* w) {
  if (!isBlockAnchor()) {
    _TagBeh::computeWidth(w);
    return;
  }
  changeLineForMaxMin(w);
  if (isHidden()) return;
  // The widths found so far are put aside and zeroed so that the children are measured on their
  // own, then joined by maximum. With an old minimum of 120, children needing 80 and a style width
  // of 200, the result is 200; without the style width it is 120.
  const long oldMin = w->m_lMinWidth, oldMax = w->m_lMaxWidth;
  w->m_lMinWidth = 0;
  w->m_lMaxWidth = 0;
  forChildren(m_pTag, [&](_TagBeh* b) { b->computeWidth(w); });
  changeLineForMaxMin(w);
  const _StyleInfo& s = m_pStyle->m_info;
  // A percentage is left out here; layout applies it, where the available width is known.
  if (s.m_lWidth != kStyleUnset32 && s.m_nWidthUnit != kWidthPercent) {
    w->m_lMinWidth = std::max<long>(w->m_lMinWidth, s.m_lWidth);
    w->m_lMaxWidth = std::max<long>(w->m_lMaxWidth, s.m_lWidth);
  }
  w->m_lMinWidth = std::max(w->m_lMinWidth, oldMin);
  w->m_lMaxWidth = std::max(w->m_lMaxWidth, oldMax);
}

void _TagA::layout(_LayoutStatus* s) {
  if (!isBlockAnchor()) {
    _TagBeh::layout(s);
    return;
  }
  const _StyleInfo& st = m_pStyle->m_info;
  if (!m_fVisible || st.m_nVisibility == kVisibilityHidden) return;
  long wanted = s->m_lWidth;
  if (st.m_lWidth != kStyleUnset32)
    wanted = st.m_nWidthUnit == kWidthPercent
                 ? static_cast<long>(static_cast<int64_t>(st.m_lWidth) * s->m_lWidth / 100)
                 : st.m_lWidth;
  // Ends the line in progress so that the block starts on a fresh one; left and top are read only
  // after that. The second makeLine places the children's last line before the height is taken.
  makeLine(s);
  const long left = s->m_lX, top = s->m_lY;
  forChildren(m_pTag, [&](_TagBeh* b) { b->layout(s); });
  makeLine(s);
  // The box is as wide as the wanted width or the content, whichever is larger, but not wider than
  // the space available. With left 10, 600 available, 300 wanted and content reaching 250, the
  // width is max(300, 240) = 300 and the inclusive right edge 309.
  const long right = left - 1 + std::min(s->m_lWidth, std::max(wanted, s->m_lMaxRight - left));
  long h = s->m_lY - top;
  if (s->m_lFloatBottom != -1 && s->m_lFloatBottom < s->m_lY) h = s->m_lFloatBottom - top;
  // A style height acts as a minimum. With top 100, content 20 high and a height of 50, the next
  // content starts at 150 and the box ends at 149; taller content is not cut.
  if (st.m_lHeight != kStyleUnset32 && st.m_nHeightUnit != kWidthPercent && h < st.m_lHeight) {
    s->m_lY = top + st.m_lHeight;
    h = st.m_lHeight;
  }
  m_rcAnchorBox = zelRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                          static_cast<int>(top - 1 + h));
}

// The box and the children must shift together, or the outline and background would part from the
// content.
void _TagA::move(const Point& d) {
  if (m_pTag && m_pTag->m_pChild) {
    m_rcAnchorBox = movedRect(m_rcAnchorBox, d.x, d.y);
    forChildren(m_pTag, [&](_TagBeh* b) { b->move(d); });
    return;
  }
  if (!m_fPositioned) movePosition(d);
}

void _TagA::draw(_DrawInfor* info) {
  if (!info) return;
  if (isBlockAnchor()) {
    const _StyleInfo& st = m_pStyle->m_info;
    if (!m_fVisible || st.m_nVisibility == kVisibilityHidden) return;
    // Painted before the children so that they appear on top of it.
    if (st.m_pBackgroundImage)
      drawBackImage(info, m_rcAnchorBox, st.m_pBackgroundImage, st.m_nBackgroundRepeat, st.m_nBackgroundPosition);
  }
  if (m_pTag && m_pTag->m_pChild)
    forChildren(m_pTag, [&](_TagBeh* b) { b->draw(info); });
  else
    _TagBeh::draw(info);
}

int _TagA::searchFocusRegion(zelRect& rect) {
  if (isHidden()) return 0;
  if (!isBlockAnchor()) return _TagBeh::searchFocusRegion(rect);
  // A rectangle that is not all zero was already filled by an earlier call and is kept; 1 still
  // reports a region.
  if (rect.left() || rect.top() || rect.right() || rect.bottom()) return 1;
  rect = m_rcAnchorBox;
  return 1;
}

bool _TagA::boxMeetsClip(const _DrawInfor* info) const {
  const zelRect& b = m_rcAnchorBox;
  // With inclusive edges an empty box has its bottom one above its top, or its right one before
  // its left; such a box has nothing to outline.
  if (b.bottom() + 1 == b.top() || b.right() + 1 == b.left()) return false;
  return intersectsClipBox(b, info->m_pClip);
}

int _TagA::drawFocusRegion(_DrawInfor* info, bool show) {
  if (!isBlockAnchor()) return _TagBeh::drawFocusRegion(info, show);
  // The outline goes to the view port only. The paint port must stay free of it, since erasing
  // copies the page back from there.
  if (!info || info->toPaintPort() || !boxMeetsClip(info)) return 1;
  const zelRect& b = m_rcAnchorBox;
  const long n = _BrowserConfig::m_lFocusBorderSize, dx = info->m_lOffsetX, dy = info->m_lOffsetY;
  zelViewPort_SetValue(info->m_hViewPort, 5, 0);
  if (show) {
    zelViewPort_SetValue(info->m_hViewPort, 2, static_cast<long>(zelTRANSPARENT));
    zelViewPort_SetValue(info->m_hViewPort, 0, static_cast<long>(_BrowserConfig::dwDefauleFocusColor));
    // Draws n nested outlines outside the box, each one pixel further out. With n = 2, no offset
    // and a box from 10 to 109, they span 9 to 110 and 8 to 111.
    for (long i = 1; i <= n; ++i)
      zelViewPort_Rectangle(info->m_hViewPort, static_cast<int>(b.left() + dx - i),
                            static_cast<int>(b.top() + dy - 1 - i), static_cast<int>(b.right() + dx + i),
                            static_cast<int>(b.bottom() + dy - 1 + i));
    return 1;
  }
  // The erase copies the page part at the screen coordinates, as the pen.
  const int x = static_cast<int>(b.left() + dx - n), y = static_cast<int>(b.top() + dy - 1 - n);
  zelViewPort_MoveTo(info->m_hViewPort, x, y);
  zelViewPort_TailorBitmap(info->m_hViewPort, x, y, static_cast<int>(b.right() - b.left() + 1 + 2 * n),
                           static_cast<int>(b.bottom() - b.top() + 1 + 2 * n), info->m_hPaintPort);
  return 1;
}

// Copies back the box alone, without the n-pixel margin that drawFocusRegion includes when it
// erases.
int _TagA::restoreFocusRegion(_DrawInfor* info) {
  if (!isBlockAnchor()) return _TagBeh::restoreFocusRegion(info);
  if (!info || info->toPaintPort() || !boxMeetsClip(info)) return 1;
  const zelRect& b = m_rcAnchorBox;
  const int x = static_cast<int>(b.left() + info->m_lOffsetX), y = static_cast<int>(b.top() + info->m_lOffsetY - 1);
  zelViewPort_MoveTo(info->m_hViewPort, x, y);
  zelViewPort_TailorBitmap(info->m_hViewPort, x, y, b.right() - b.left() + 1, b.bottom() - b.top() + 1,
                           info->m_hPaintPort);
  return 1;
}

// Works for any element that a link's copyStyleTo has marked. Outside a link, or when the link's
// URL was never set, the result is an empty string.
String _TagBeh::getHref() const {
  if (!m_pLink || !m_pLink->m_url.getPart()) return String();
  return m_pLink->m_url.getPart()->getHref();
}
