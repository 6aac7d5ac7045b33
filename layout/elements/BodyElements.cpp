/*
 * Turns the attributes of BODY and the headings into fields as soon as the objects are built, and
 * applies them later during layout and painting. A second BODY is folded into the first by filling
 * what is still unset, and the page picture is tiled from the flags, the style and the offsets of
 * the draw target. A heading passes its font, alignment and style on to the inner element it is
 * given. A quotation narrows the running layout state by its indent and leaves it narrowed for the
 * content that follows.
 */
#include "layout/elements/BodyElements.h"

#include "layout/css/StyleResolver.h"
#include "layout/tree/AttributeWalk.h"
#include "layout/elements/PhraseElements.h"
#include "layout/flow/GetWidthStatus.h"
#include "layout/flow/LayoutStatus.h"
#include "layout/paint/DrawTarget.h"
#include "layout/tree/BrowserConfig.h"
#include "webbase/image/Image.h"
#include "webbase/markup/HTMLColor.h"
#include "webbase/markup/TagNames.h"

namespace {

// These codes are compared with the attachment and repeat fields of _StyleInfo, which the style
// parser fills from its keyword tables, so both sides have to keep the same numbers.
constexpr uint8_t kAttachmentFixed = 2;
constexpr uint8_t kRepeatX = 2, kRepeatY = 3, kNoRepeat = 4;

int colourOf(long& end, const String& attr) {
  String value;
  _HTMLAttr::parseString(end, attr, value);
  return static_cast<int>(_HTMLCOLOR::colorString2Value(value.data(), value.length()));
}

// The clamp comes before the narrowing to int, so an oversized number is limited first.
int numberOf(long& end, const String& attr) {
  long n = 0;
  _HTMLAttr::parseNumber(end, attr, n);
  return static_cast<int>(clampAttrNumber(n));
}

}  // namespace

_TagBODY::_TagBODY(_Tag* tag, _HTMLDocument* doc) : _TagBeh(tag, doc) { parseAttribute(); }

void _TagBODY::parseAttribute() {
  // The callback returns true for an attribute whose value it has read and false for one it leaves
  // unread.
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)); };
    if (is("bgcolor")) {
      m_nBgColor = colourOf(end, attr);
    } else if (is("link")) {
      m_nLinkColor = colourOf(end, attr);
    } else if (is("text")) {
      m_nTextColor = colourOf(end, attr);
    } else if (is("background")) {
      _HTMLAttr::parseURLString(end, attr, m_strBackground);
      // The picture and the fixed flag add up in either order: "background" then
      // "bgproperties=fixed" goes 0, 2, 3, and the other way round 0, 1, 3.
      m_nBackFlags = m_nBackFlags == 1 ? 3 : 2;
    } else if (is("bgproperties")) {
      String value;
      _HTMLAttr::parseString(end, attr, value);
      if (value.equalsIgnoreCase(String("fixed"))) m_nBackFlags = m_nBackFlags == 2 ? 3 : 1;
    } else if (is("marginwidth") || is("leftmargin")) {
      m_nMarginWidth = numberOf(end, attr);
    } else if (is("marginheight") || is("topmargin")) {
      m_nMarginHeight = numberOf(end, attr);
    } else if (is("onload")) {
      _HTMLAttr::parseScriptString(end, attr, m_strOnLoad);
    } else if (is("onunload")) {
      _HTMLAttr::parseScriptString(end, attr, m_strOnUnload);
    } else {
      return false;
    }
    return true;
  });
}

// Values already set here win over those of other; a null other changes nothing.
void _TagBODY::mergeAttribute(_TagBODY* other) {
  if (!other) return;
  auto colour = [](int& mine, int theirs) {
    // 0xFFFFFE is the fields' starting value and stands for unset, so a page that asks for exactly
    // this colour is treated as not having chosen one.
    if (mine == 0xFFFFFE) mine = theirs;
  };
  colour(m_nBgColor, other->m_nBgColor);
  colour(m_nTextColor, other->m_nTextColor);
  colour(m_nLinkColor, other->m_nLinkColor);
  if (!m_pBackImage) m_pBackImage = other->m_pBackImage;
  // An explicit margin of 0 counts as unset.
  if (m_nMarginHeight == 0) m_nMarginHeight = other->m_nMarginHeight;
  if (m_nMarginWidth == 0) m_nMarginWidth = other->m_nMarginWidth;
  if (m_nBackFlags == 0) m_nBackFlags = other->m_nBackFlags;
  if (m_strBackground.isEmpty()) m_strBackground = other->m_strBackground;
  if (m_strOnLoad.isEmpty()) m_strOnLoad = other->m_strOnLoad;
  if (m_strOnUnload.isEmpty()) m_strOnUnload = other->m_strOnUnload;
}

int _TagBODY::drawBackImage(_DrawInfor* info, const zelRect& rect, _ImageRes* res) {
  const _StyleInfo* st = m_pStyle ? &m_pStyle->m_info : nullptr;
  // The style can fix the picture by itself; the attributes do so when both a picture and "fixed"
  // were given, which is flag 3.
  const bool fixed = m_nBackFlags == 3 || (st && st->m_nBackgroundAttachment == kAttachmentFixed);
  bool across = true, down = true;
  if (st && st->m_nBackgroundRepeat == kRepeatX) down = false;
  if (st && st->m_nBackgroundRepeat == kRepeatY) across = false;
  if (st && st->m_nBackgroundRepeat == kNoRepeat) across = down = false;
  if (!info || !res || !res->m_pImage || !res->m_pImage->isValid()) return 0;
  _Image* image = res->m_pImage;
  const long w = image->m_lWidth, h = image->m_lHeight;
  // A picture without area cannot be tiled (division by its size).
  if (w <= 0 || h <= 0) return 0;
  // The page's corner is where the target shows page (0, 0): a part of the
  // page painted on its own takes the tiles where the whole page has them.
  const long dx = info->m_lOffsetX, dy = info->m_lOffsetY;
  long x0, y0, xLimit, yLimit;
  if (fixed) {
    // A fixed picture starts at the target's corner and ignores where rect lies in the page.
    // Without repeat the limit is one short of a full tile, so the loop runs once in that
    // direction.
    x0 = dx;
    y0 = dy;
    xLimit = (across ? rect.right() - rect.left() : w - 1) + dx;
    yLimit = (down ? rect.bottom() - rect.top() : h - 1) + dy;
  } else {
    // Rounds the edges down to whole tiles. With w 100 and rect from 250 to 480, x0 is 200 and
    // xLimit 400 before dx, so tiles start at 200, 300 and 400. Without repeat across the limit is
    // 99, and a rect starting at 250 gets no tile.
    x0 = rect.left() / w * w + dx;
    y0 = rect.top() / h * h + dy;
    xLimit = across ? rect.right() / w * w + dx : w - 1 + dx;
    yLimit = down ? rect.bottom() / h * h + dy : h - 1 + dy;
  }
  const DrawTarget port(info);
  for (long y = y0; y <= yLimit; y += h)
    for (long x = x0; x <= xLimit; x += w) port.image(image, x, y, w, h);
  return 1;
}

_TagHn::_TagHn(_Tag* tag, _HTMLDocument* doc, long id) : _TagBeh(tag, doc), m_nHeadingID(id) { parseAttribute(); }

void _TagHn::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    if (!name.equalsIgnoreCase(String("align"))) return false;
    char code = 0;
    _HTMLAttr::parseAlign(end, attr, code, 3);
    m_nHeadingAlign = static_cast<uint8_t>(code);
    return true;
  });
}

int _TagHn::headingLevel() const {
  // Relies on the ids from TAG_H1 to H6 being consecutive; ids outside them are clamped to 1 or 6.
  const long n = m_nHeadingID - TAG_H1 + 1;
  return n < 1 ? 1 : n > 6 ? 6 : static_cast<int>(n);
}

void _TagHn::copyStyleTo(_TagBeh* inner) {
  inner->m_font.m_nFlags |= kFontBold;
  // An alignment of 0 means none was given, and inner keeps its own.
  if (const uint8_t align = blockAlign(this, m_nHeadingAlign)) inner->m_nAlign = align;
  // Font levels run against heading levels: H1 gives 6, H6 gives 1.
  inner->m_font.m_nLevel = 7 - headingLevel();
  mergeOwnStyle(this, inner);
}

long _TagHn::getParaBefore() { return headingLevel() <= 3 ? 4 : 0; }
long _TagHn::getParaAfter() { return headingLevel() <= 3 ? 2 : 0; }

void _TagBLOCKQUOTE::layout(_LayoutStatus* s) {
  s->removeHeadSpace();
  // A positioned quotation skips the line break, the indent and the space before it.
  if (!m_fPositioned) {
    makeLine(s);
    s->m_lX += getIndent();
    s->m_lWidth -= getIndent();
    // The cast to const selects the const getParaBefore() that returns 4; a plain call would pick
    // the inherited virtual one.
    s->m_lY += static_cast<const _TagBLOCKQUOTE*>(this)->getParaBefore();
  }
  layoutNode(s);
}

void _TagBLOCKQUOTE::computeWidth(_GetWidthStatus* w) {
  // The closing node takes the quotation off again and gives the indent back.
  w->m_quoteStack.addHead(this);
  changeLineForMaxMin(w);
  w->m_lIndent += getIndent();
  computeContentWidth(w);
}
