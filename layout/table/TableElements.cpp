/*
 * Fills table, row and cell objects from their tags' attributes and answers what layout and
 * drawing ask of them: box, padding, border widths and border colours. Constructors run
 * parseAttribute (a cell's only for a TD tag), which walks the attributes and stores each value in
 * a field. The border and padding getters ask the style first and fall back to those fields. A
 * cell also falls back to its row and table, so m_pRow and m_pTable must be set before its answers
 * take them into account. Unset values travel as markers, 0xFFFFFE for a colour and -1 for a style
 * border width, and must be tested before use.
 */
#include "layout/table/TableElements.h"

#include <algorithm>

#include "layout/css/StyleResolver.h"
#include "layout/flow/LayoutStatus.h"
#include "layout/table/TableGrid.h"
#include "layout/tree/AttributeWalk.h"
#include "layout/tree/HTMLDocument.h"
#include "webbase/markup/HTMLColor.h"
#include "webbase/markup/TagNames.h"

namespace {

constexpr uint8_t kFloatLeft = 2, kFloatRight = 3;
// One bit per side, tested against the low four bits of m_nFrame and m_nRules. The values differ
// from the kSide indexes, so a side must go through sideBit first.
constexpr uint8_t kSideBitLeft = 2, kSideBitRight = 1, kSideBitTop = 8, kSideBitBottom = 4;
// Must stay equal to the 0xFFFFFE defaults of the colour fields in the header, or an untouched
// field would count as a set colour.
constexpr uint32_t kUnsetColor = 0xFFFFFE;

uint32_t readColor(long& end, const String& attr) {
  String v;
  _HTMLAttr::parseString(end, attr, v);
  return static_cast<uint32_t>(_HTMLCOLOR::colorString2Value(v.data(), v.length()));
}

// The passed value goes to the parser as the starting value, so callers choose it: the field's
// present value for most attributes, 1 for a table's border. The result is clamped before anyone
// computes with it.
long readNumber(long& end, const String& attr, long value) {
  _HTMLAttr::parseNumber(end, attr, value);
  return clampAttrNumber(value);
}

// A width or height: pixels, a negative percentage, 0 when unset.
long readLength(long& end, const String& attr) {
  long v = 0;
  _HTMLAttr::parsePercentage(end, attr, v);
  // The parser's unset marker becomes 0 here, because the width and height fields use 0 for "not
  // given".
  if (v == kStyleUnset32) return 0;
  return clampAttrNumber(v);
}

// An unknown side gives 0, so the mask test in the border getters fails and no attribute border is
// reported for it.
uint8_t sideBit(int side) {
  switch (side) {
    case kSideLeft: return kSideBitLeft;
    case kSideTop: return kSideBitTop;
    case kSideRight: return kSideBitRight;
    case kSideBottom: return kSideBitBottom;
    default: return 0;
  }
}

// The style's border width of a side, else its all-sides width; -1 unset.
long styleBorderWidth(const _Style* style, int side) {
  if (!style) return -1;
  const _StyleInfo& s = style->m_info;
  int16_t w = kStyleUnset16;
  switch (side) {
    case kSideLeft: w = s.m_nBorderLeftWidth; break;
    case kSideTop: w = s.m_nBorderTopWidth; break;
    case kSideRight: w = s.m_nBorderRightWidth; break;
    case kSideBottom: w = s.m_nBorderBottomWidth; break;
    default: break;
  }
  if (w == kStyleUnset16) w = s.m_nBorderWidth;
  if (w == kStyleUnset16) return -1;
  // A negative style width becomes 0, since callers read any negative result as "unset" and would
  // fall back to the attribute border.
  return w < 0 ? 0 : w;
}

// Each side from the style's side colour, else its all-sides colour.
void styleBorderColors(const _Style* style, uint32_t& l, uint32_t& t, uint32_t& r, uint32_t& b) {
  l = t = r = b = kUnsetColor;
  if (!style) return;
  const _StyleInfo& s = style->m_info;
  auto pick = [&](uint32_t side) { return side != kStyleNoColor ? side : s.m_dwBorderColor; };
  l = pick(s.m_dwBorderLeftColor);
  t = pick(s.m_dwBorderTopColor);
  r = pick(s.m_dwBorderRightColor);
  b = pick(s.m_dwBorderBottomColor);
}

// Order is priority: the first colour that is not the unset marker wins, and the marker itself
// comes back when none is set.
uint32_t firstSet(std::initializer_list<uint32_t> colors) {
  for (uint32_t c : colors)
    if (c != kUnsetColor) return c;
  return kUnsetColor;
}

// The three colour attributes every table element reads.
bool readBorderColors(const String& name, long& end, const String& attr, uint32_t& light, uint32_t& dark) {
  if (name.equalsIgnoreCase(String("bordercolor"))) {
    // Rows and cells keep no record of which colour was set, so the attribute order decides: a
    // bordercolorlight read before bordercolor is overwritten, one read after it stays.
    light = dark = readColor(end, attr);
  } else if (name.equalsIgnoreCase(String("bordercolorlight"))) {
    light = readColor(end, attr);
  } else if (name.equalsIgnoreCase(String("bordercolordark"))) {
    dark = readColor(end, attr);
  } else {
    return false;
  }
  return true;
}

bool readBackground(const String& name, long& end, const String& attr, String& url, uint8_t& has) {
  if (!name.equalsIgnoreCase(String("background"))) return false;
  _HTMLAttr::parseURLString(end, attr, url);
  // An empty address clears the flag, yet the attribute still counts as handled and true is
  // returned.
  has = url.isEmpty() ? 0 : 1;
  return true;
}

zelRect boxRect(long x, long y, long w, long h) {
  // The right and bottom edges are inclusive, hence the minus 1: x = 10 and w = 100 give right =
  // 109. The sum is made in long long because long may have only 32 bits, and is then clamped to
  // the page range.
  return zelRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(clampPage(static_cast<long long>(x) + w - 1)),
                 static_cast<int>(clampPage(static_cast<long long>(y) + h - 1)));
}

void shiftBox(long& x, long& y, const Point& d) {
  x = clampPage(static_cast<long long>(x) + d.x);
  y = clampPage(static_cast<long long>(y) + d.y);
}

}  // namespace

// TABLE

_TagTABLE::_TagTABLE(_Tag* tag, _HTMLDocument* doc) : _TagBeh(tag, doc) { parseAttribute(); }

// The table owns its grid and any caption still held. takeCaption empties m_pCaption before the
// nodes are deleted, so no pointer to them stays behind; a caption handed over earlier is not
// touched.
_TagTABLE::~_TagTABLE() {
  deleteGrid();
  // A caption still held goes with its table.
  forEachTagFrom(takeCaption(), [](_Tag* n) { delete n; });
}

void _TagTABLE::deleteGrid() {
  delete m_pInfo;
  m_pInfo = nullptr;
}

void _TagTABLE::parseAttribute() {
  // These flags let the first recognised frame or rules value win; later ones are still parsed but
  // change nothing.
  bool frameRead = false, rulesRead = false;
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)); };
    if (is("align")) {
      char code = static_cast<char>(m_nAlign);
      _HTMLAttr::parseAlign(end, attr, code, 3);
      m_nAlign = static_cast<uint8_t>(code);
      m_nTabAlign = m_nAlign;
    } else if (is("border")) {
      m_lBorder = std::max(0L, readNumber(end, attr, 1));
    } else if (is("cellpadding")) {
      m_lCellPadding = readNumber(end, attr, m_lCellPadding);
    } else if (is("cellspacing")) {
      m_lCellSpacing = readNumber(end, attr, m_lCellSpacing);
    } else if (is("width")) {
      // A width that is already set is kept and the attribute is left unread. A stored 0 means
      // unset, so a later width can still replace it. Height works the same way.
      if (m_lSpecWidth != 0) return false;
      m_lSpecWidth = readLength(end, attr);
    } else if (is("bgcolor")) {
      m_dwBgColor = readColor(end, attr);
    } else if (readBackground(name, end, attr, m_strBackground, m_fHasBackground)) {
    } else if (is("height")) {
      if (m_lSpecHeight != 0) return false;
      m_lSpecHeight = readLength(end, attr);
    } else if (is("bordercolor")) {
      const uint32_t c = readColor(end, attr);
      // With no light colour set yet, bordercolor writes both colours. After a bordercolorlight it
      // fills only a dark colour that is still unset, so the explicit light colour survives.
      if (!m_fLightSet) m_dwLightColor = m_dwDarkColor = c;
      else if (!m_fDarkSet) m_dwDarkColor = c;
      m_fLightSet = m_fDarkSet = 1;
    } else if (is("bordercolorlight")) {
      m_dwLightColor = readColor(end, attr);
      m_fLightSet = 1;
    } else if (is("bordercolordark")) {
      m_dwDarkColor = readColor(end, attr);
      m_fDarkSet = 1;
    } else if (is("frame")) {
      String v;
      _HTMLAttr::parseString(end, attr, v);
      static const struct { const char* name; uint8_t sides; } kFrames[] = {
          {"void", 0}, {"above", kSideBitTop}, {"below", kSideBitBottom}, {"lhs", kSideBitLeft},
          {"rhs", kSideBitRight}, {"hsides", kSideBitTop | kSideBitBottom}, {"vsides", kSideBitLeft | kSideBitRight}};
      for (const auto& f : kFrames) {
        if (frameRead || !v.equalsIgnoreCase(String(f.name))) continue;
        // Replaces only the four side bits. From the default 0xFF, "below" gives 0xF4, so
        // getCellBorderWidth finds a border at the bottom and 0 on the other sides. An unlisted
        // value leaves all four sides on.
        m_nFrame = static_cast<uint8_t>((m_nFrame & 0xF0) | f.sides);
        frameRead = true;
      }
    } else if (is("rules")) {
      String v;
      _HTMLAttr::parseString(end, attr, v);
      // Masks for the cells' inner lines: 0xFC keeps the top and bottom bits (8 and 4), 0xF3 the
      // left and right bits (2 and 1), 0xF0 none. Any other value leaves the mask as it was, which
      // by default allows all sides.
      static const struct { const char* name; uint8_t rules; } kRules[] = {
          {"none", 0xF0}, {"rows", 0xFC}, {"cols", 0xF3}};
      for (const auto& r : kRules) {
        if (rulesRead || !v.equalsIgnoreCase(String(r.name))) continue;
        m_nRules = r.rules;
        rulesRead = true;
      }
    } else if (is("hspace")) {
      m_lHSpace = std::max(0L, readNumber(end, attr, m_lHSpace));
    } else if (is("vspace")) {
      m_lVSpace = std::max(0L, readNumber(end, attr, m_lVSpace));
    } else {
      return false;
    }
    return true;
  });
  // Also without attributes, as block boxes take theirs.
  if (m_pStyle && m_pStyle->m_info.m_nFloat == kFloatLeft) m_nTabAlign = kAlignLeft;
  // Runs after the walk, so a style float beats the align attribute wherever that stood. Only
  // m_nTabAlign changes, which isFloating reads; m_nAlign keeps the attribute's value.
  if (m_pStyle && m_pStyle->m_info.m_nFloat == kFloatRight) m_nTabAlign = kAlignRight;
}

// A style width wins even when it is 0. Otherwise the border attribute applies to the sides
// m_nFrame allows, and the default of -1 counts as 0.
long _TagTABLE::getCellBorderWidth(int side) const {
  const long own = styleBorderWidth(m_pStyle.get(), side);
  if (own >= 0) return own;
  return (m_nFrame & sideBit(side)) ? std::max(0L, m_lBorder) : 0;
}

// Light on the top and left, dark on the right and bottom makes the table look raised.
// _TagTD::getBorderColor swaps the two, so cells look sunken.
void _TagTABLE::getBorderColor(uint32_t& left, uint32_t& top, uint32_t& right, uint32_t& bottom) const {
  styleBorderColors(m_pStyle.get(), left, top, right, bottom);
  if (top == kUnsetColor) top = m_dwLightColor;
  if (left == kUnsetColor) left = m_dwLightColor;
  if (right == kUnsetColor) right = m_dwDarkColor;
  if (bottom == kUnsetColor) bottom = m_dwDarkColor;
}

zelRect _TagTABLE::box() const { return boxRect(m_lBoxX, m_lBoxY, m_lBoxWidth, m_lBoxHeight); }

void _TagTABLE::move(const Point& d) {
  // A positioned element ignores the shift entirely: neither its box nor the base class is moved.
  // Rows and cells follow the same rule.
  if (m_fPositioned) return;
  shiftBox(m_lBoxX, m_lBoxY, d);
  _TagBeh::move(d);
}

Point _TagTABLE::getLeftTop() const { return Point(static_cast<int>(m_lBoxX), static_cast<int>(m_lBoxY)); }

// An all-zero rect means nothing has been found yet. The first visible table with a link stores
// its box and returns 0; a later one finds the rect filled, leaves it alone and returns 1.
int _TagTABLE::searchFocusRegion(zelRect& rect) {
  if (styleHidden() || !m_fVisible || !m_pLink) return 0;
  if (rect.left() != 0 || rect.top() != 0 || rect.right() != 0 || rect.bottom() != 0) return 1;
  rect = box();
  return 0;
}

int _TagTABLE::drawFocusRegion(_DrawInfor* info, bool show) {
  drawFocusRect(info, static_cast<int>(m_lBoxX), static_cast<int>(m_lBoxY), static_cast<int>(m_lBoxWidth),
                static_cast<int>(m_lBoxHeight), show);
  return 1;
}

// TR

_TagTR::_TagTR(_Tag* tag, _HTMLDocument* doc) : _TagBeh(tag, doc) { parseAttribute(); }

void _TagTR::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)); };
    if (is("align")) {
      char code = static_cast<char>(m_nAlign);
      _HTMLAttr::parseAlign2(end, attr, code, 4);
      m_nAlign = static_cast<uint8_t>(code);
    } else if (is("bgcolor")) {
      m_dwBgColor = readColor(end, attr);
    } else if (is("valign")) {
      char code = static_cast<char>(m_nVAlign);
      _HTMLAttr::parseVAlign(end, attr, code);
      m_nVAlign = static_cast<uint8_t>(code);
    } else if (readBackground(name, end, attr, m_strBackground, m_fHasBackground)) {
    } else {
      // The result of the colour reader is passed on, so a name that nobody here knows ends as
      // false.
      return readBorderColors(name, end, attr, m_dwLightColor, m_dwDarkColor);
    }
    return true;
  });
}

zelRect _TagTR::box() const { return boxRect(m_lBoxX, m_lBoxY, m_lBoxWidth, m_lBoxHeight); }

void _TagTR::move(const Point& d) {
  if (m_fPositioned) return;
  shiftBox(m_lBoxX, m_lBoxY, d);
  _TagBeh::move(d);
}

Point _TagTR::getLeftTop() const { return Point(static_cast<int>(m_lBoxX), static_cast<int>(m_lBoxY)); }

// TD and TH

_TagTD::_TagTD(_Tag* tag, _HTMLDocument* doc) : _TagBeh(tag, doc) {
  // Only a TD tag has its attributes read here; with any other tag, or none, the fields keep their
  // defaults.
  if (tag && tag->m_nID == TAG_TD) parseAttribute();
}

void _TagTD::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    auto is = [&](const char* n) { return name.equalsIgnoreCase(String(n)); };
    if (is("align")) {
      char code = static_cast<char>(m_nCellAlign);
      _HTMLAttr::parseAlign2(end, attr, code, 4);
      m_nCellAlign = static_cast<uint8_t>(code);
    } else if (is("colspan")) {
      const long v = readNumber(end, attr, m_nColSpan);
      // Spans stay within 1 and the cap: colspan 0 becomes 1 and 5000 becomes 1000. Rowspan is
      // limited the same way by its own cap.
      m_nColSpan = v <= 0 ? 1 : std::min(v, kMaxColSpan);
    } else if (is("height")) {
      m_lSpecHeight = std::max(0L, readNumber(end, attr, m_lSpecHeight));
    } else if (is("nowrap")) {
      m_fCellNoWrap = 1;
      // False is returned because nowrap counts by its presence alone: no value was read and end
      // has not moved.
      return false;
    } else if (is("rowspan")) {
      const long v = readNumber(end, attr, m_nRowSpan);
      m_nRowSpan = v <= 0 ? 1 : std::min(v, kMaxRowSpan);
    } else if (is("valign")) {
      char code = static_cast<char>(m_nVAlign);
      _HTMLAttr::parseVAlign(end, attr, code);
      m_nVAlign = static_cast<uint8_t>(code);
    } else if (is("width")) {
      m_lSpecWidth = readLength(end, attr);
    } else if (is("bgcolor")) {
      m_dwBgColor = readColor(end, attr);
    } else if (readBackground(name, end, attr, m_strBackground, m_fHasBackground)) {
    } else {
      return readBorderColors(name, end, attr, m_dwLightColor, m_dwDarkColor);
    }
    return true;
  });
  // A pixel width cancels nowrap, whichever attribute came first. A percentage is stored negative,
  // so 50% is held as -50 and leaves nowrap in force.
  if (m_lSpecWidth > 0) m_fCellNoWrap = 0;
}

// Lets a cell without a class take its row's class and looks the style up again with it. Does
// nothing until m_pRow is set. Once copied, the class is the cell's own, so a repeated call
// returns at once.
void _TagTD::inheritCSSstyle() {
  if (!m_strClass.isEmpty() || !m_pRow || m_pRow->m_strClass.isEmpty()) return;
  m_strClass = m_pRow->m_strClass;
  _Style* head = m_pDoc ? m_pDoc->m_styleChain.getHead() : nullptr;
  _StyleResolver::setCSSstyle(m_pStyle,
                              _StyleResolver::getCSSstyle(head, tagID(), m_strID, m_strClass, kSelectorClass, 0));
}

// Takes the style's padding for the side, then its all-sides padding, then the table's
// cellpadding. A negative style value gives 0 and does not fall back to the table.
long _TagTD::getCellPadding(int side) const {
  const long table = m_pTable ? m_pTable->cellPadding() : 0;
  if (!m_pStyle) return table;
  const _StyleInfo& s = m_pStyle->m_info;
  int16_t p = kStyleUnset16;
  switch (side) {
    case kSideLeft: p = s.m_nPaddingLeft; break;
    case kSideTop: p = s.m_nPaddingTop; break;
    case kSideRight: p = s.m_nPaddingRight; break;
    case kSideBottom: p = s.m_nPaddingBottom; break;
    default: return table;
  }
  if (p == kStyleUnset16) p = s.m_nPadding;
  if (p == kStyleUnset16) return table;
  return p < 0 ? 0 : p;
}

long _TagTD::getCellBorderWidth(int side) const {
  const long own = styleBorderWidth(m_pStyle.get(), side);
  if (own >= 0) return own;
  // Without a style width a cell's line is 1 pixel however thick the table's border is: border 5
  // still gives 1. A table border of 0 or unset gives none, and m_nRules may switch single sides
  // off.
  return m_pTable && m_pTable->m_lBorder > 0 && (m_pTable->m_nRules & sideBit(side)) ? 1 : 0;
}

void _TagTD::getBorderColor(uint32_t& left, uint32_t& top, uint32_t& right, uint32_t& bottom) const {
  styleBorderColors(m_pStyle.get(), left, top, right, bottom);
  const uint32_t rowDark = m_pRow ? m_pRow->m_dwDarkColor : kUnsetColor;
  const uint32_t rowLight = m_pRow ? m_pRow->m_dwLightColor : kUnsetColor;
  const uint32_t tableDark = m_pTable ? m_pTable->m_dwDarkColor : kUnsetColor;
  const uint32_t tableLight = m_pTable ? m_pTable->m_dwLightColor : kUnsetColor;
  // The nearest set colour wins: cell, then row, then table. Light and dark are looked up
  // separately, so one may come from the cell and the other from the table, whose fields start
  // with real greys.
  const uint32_t dark = firstSet({m_dwDarkColor, rowDark, tableDark});
  const uint32_t light = firstSet({m_dwLightColor, rowLight, tableLight});
  if (top == kUnsetColor) top = dark;
  if (left == kUnsetColor) left = dark;
  if (right == kUnsetColor) right = light;
  if (bottom == kUnsetColor) bottom = light;
}

zelRect _TagTD::box() const { return boxRect(m_lBoxX, m_lBoxY, m_lBoxWidth, m_lBoxHeight); }

void _TagTD::move(const Point& d) {
  if (m_fPositioned) return;
  shiftBox(m_lBoxX, m_lBoxY, d);
  _TagBeh::move(d);
}
