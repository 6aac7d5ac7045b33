/*
 * Numbers list items, lays out lists and draws their marks. initCell of a UL or OL hands number
 * and mark type to its items and has to run before layout, where an item settles its mark type,
 * builds the mark text and measures it. Layout also records the box that drawing tests against the
 * clip and from which it places the mark. UL, OL and LI share the indenting, moving and child
 * handling of _TagLIST, while LI has its own layout and draw to add the mark.
 */
#include "layout/elements/ListElements.h"

#include <climits>
#include <cstring>

#include "layout/tree/AttributeWalk.h"
#include "layout/flow/GetWidthStatus.h"
#include "layout/flow/LayoutStatus.h"
#include "layout/paint/DrawTarget.h"
#include "layout/tree/BrowserConfig.h"
#include "webbase/image/Image.h"
#include "webbase/markup/TagNames.h"
#include "webbase/text/StdTool.h"

namespace {

// Higher numbers are shown as this one.
constexpr int kMaxMarkNumber = 1000;
constexpr int kMarkChars = 6;  // m_szMark: six characters, a period, the NUL
constexpr long kWideMark = 48;

// The first character alone decides, and its case is kept because "a" and "A" are different
// numberings. 0 means not a numbering type.
char numberingType(const String& v) {
  const char c = v.isEmpty() ? 0 : v.data()[0];
  return c == '1' || c == 'a' || c == 'A' || c == 'i' || c == 'I' ? c : 0;
}

char bulletType(const String& v) {
  // Setting bit 0x20 folds capitals to small letters, so "Disc" and "disc" both give 'd'.
  const char c = v.isEmpty() ? 0 : static_cast<char>(v.data()[0] | 0x20);
  return c == 'd' || c == 'c' || c == 's' ? c : 0;
}

char styleMarkType(uint8_t listStyleType) {
  static const char kTypes[] = {' ', 'd', 'c', 's', '1', 'i', 'I', 'a', 'A'};
  // The table starts at code 2: 3 gives 'd', 6 gives '1', 10 gives 'A'. Codes outside 2 to 10 give
  // 0, and the item's own type then stands.
  return listStyleType >= 2 && listStyleType <= 10 ? kTypes[listStyleType - 2] : 0;
}

// Stops at INT_MAX, as adding 1 there would overflow a signed int.
int saturatedNext(int n) { return n == INT_MAX ? INT_MAX : n + 1; }

// Letters as in spreadsheet columns: 1 "A", 26 "Z", 27 "AA"; empty below 1.
void letters(int value, char* out, int size, bool upper) {
  out[0] = '\0';
  if (value < 1) return;
  char reversed[16];
  int n = 0;
  while (value > 0 && n < static_cast<int>(sizeof reversed)) {
    // Taking 1 off first makes the digits run from 0 to 25, as there is no letter for zero. 28
    // becomes 27, which gives "B" and leaves 1; that becomes 0, which gives "A", so the result is
    // "AB".
    --value;
    reversed[n++] = static_cast<char>((upper ? 'A' : 'a') + value % 26);
    value /= 26;
  }
  int i = 0;
  while (n > 0 && i < size) out[i++] = reversed[--n];
  // The NUL may land at out[size], so out needs size + 1 bytes.
  out[i] = '\0';
}

// Walks the direct children and fills in what an item has not set itself, with 0 meaning unset. An
// item's own number or type carries on to those after it: from start 3, items with no value, VALUE
// 10 and no value get 3, 10 and 11. A second run keeps the numbers already given.
template <typename Item>
void numberItems(_Tag* list, int n, char t) {
  for (_Tag* c = list ? list->m_pChild : nullptr; c; c = c->m_pNext) {
    auto* li = c->m_nID == TAG_LI ? dynamic_cast<Item*>(c->getBeh()) : nullptr;
    if (!li) continue;
    if (li->m_nNumber == 0) li->m_nNumber = n;
    if (li->m_nMarkType == 0) li->m_nMarkType = t;
    n = saturatedNext(li->m_nNumber);
    t = li->m_nMarkType;
  }
}

long numberOf(long& end, const String& attr) {
  long n = 0;
  _HTMLAttr::parseNumber(end, attr, n);
  return clampAttrNumber(n);
}

}  // namespace

// Writes at most size characters and then a NUL, so buffer needs size + 1 bytes; longer numerals
// are cut. Each decimal digit picks its group from a table: 49 gives "XL" and "IX". Values below 1
// give an empty text.
void itoroman(int value, char* buffer, int size, bool upper) {
  if (!buffer || size < 0) return;
  buffer[0] = '\0';
  if (value < 1) return;
  static const char* const kUnits[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
  static const char* const kTens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
  static const char* const kHundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
  int len = 0;
  auto put = [&](const char* s) {
    // Setting bit 0x20 turns the capital letters of the tables into small ones.
    for (; *s && len < size; ++s) buffer[len++] = upper ? *s : static_cast<char>(*s | 0x20);
  };
  for (int m = value / 1000; m > 0 && len < size; --m) put("M");
  put(kHundreds[value / 100 % 10]);
  put(kTens[value / 10 % 10]);
  put(kUnits[value % 10]);
  buffer[len] = '\0';
}

// ---- list blocks

void _TagLIST::layoutContent(_LayoutStatus* s) {
  layoutNode(s);
  // Children are laid out one after the other on the same state; a child without behaviour object
  // is skipped.
  for (_Tag* c = m_pTag ? m_pTag->m_pChild : nullptr; c; c = c->m_pNext)
    if (_TagBeh* b = c->getBeh()) b->layout(s);
}

void _TagLIST::layout(_LayoutStatus* s) {
  s->removeHeadSpace();
  makeLine(s);
  const long indent = getIndent();
  s->m_lX += indent;
  s->m_lWidth -= indent;
  s->m_lY += getParaBefore();
  // The right edge reached so far is put aside and restarted at the list's own left, so that
  // m_rcList gets the width of this list alone. Afterwards the larger of both edges goes back into
  // the state.
  const long maxRight = s->m_lMaxRight;
  s->m_lMaxRight = s->m_lX;
  const long left = s->m_lX, top = s->m_lY;
  layoutContent(s);
  // Has to come before the box is taken, whose bottom is read from m_lY. The space after the list
  // is added later and lies outside the box.
  makeLine(s);
  m_rcList = zelRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(s->m_lMaxRight),
                     static_cast<int>(s->m_lY));
  if (maxRight > s->m_lMaxRight) s->m_lMaxRight = maxRight;
  s->m_lX -= indent;
  s->m_lWidth += indent;
  s->m_lY += getParaAfter();
}

void _TagLIST::move(const Point& d) {
  // The box of a list that is not positioned follows the move, since drawing clips and places
  // marks by it.
  if (!m_fPositioned) m_rcList = movedRect(m_rcList, d.x, d.y);
  _TagBeh::move(d);
}

bool _TagLIST::boxMeetsClip(const _DrawInfor* info) const {
  // An inverted box is refused before the clip is asked; one with equal edges is passed on.
  if (m_rcList.right() < m_rcList.left() || m_rcList.bottom() < m_rcList.top()) return false;
  return intersectsClip(m_rcList, info->m_pClip);
}

void _TagLIST::drawContent(_DrawInfor* info) {
  _TagBeh::draw(info);
  for (_Tag* c = m_pTag ? m_pTag->m_pChild : nullptr; c; c = c->m_pNext)
    if (_TagBeh* b = c->getBeh()) b->draw(info);
}

void _TagLIST::draw(_DrawInfor* info) {
  // The children are not asked when the list's box misses the clip, so that box has to cover what
  // they paint.
  if (info && boxMeetsClip(info)) drawContent(info);
}

void _TagLIST::computeWidth(_GetWidthStatus* w) { computeWidthOfTree(w); }

// ---- UL and OL

_TagUL::_TagUL(_Tag* tag, _HTMLDocument* doc) : _TagLIST(tag, doc) { parseAttribute(); }

void _TagUL::parseAttribute() {
  bool seen = false;
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    if (!name.equalsIgnoreCase(String("type"))) return false;
    String v;
    _HTMLAttr::parseString(end, attr, v);
    // The first type attribute counts, and an unknown one means a disc.
    if (!seen) m_nMarkType = bulletType(v) ? bulletType(v) : 'd';
    seen = true;
    return true;
  });
}

// Items of a UL are numbered too, because an LI may choose a numbering type for itself.
void _TagUL::initCell() { numberItems<_TagLI>(m_pTag, 1, m_nMarkType); }

_TagOL::_TagOL(_Tag* tag, _HTMLDocument* doc) : _TagLIST(tag, doc) { parseAttribute(); }

void _TagOL::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    if (name.equalsIgnoreCase(String("type"))) {
      String v;
      _HTMLAttr::parseString(end, attr, v);
      m_nMarkType = numberingType(v) ? numberingType(v) : '1';
      return true;
    }
    if (name.equalsIgnoreCase(String("start"))) {
      const long n = numberOf(end, attr);
      // A start of 0 or less becomes 1, as numberItems takes 0 for not numbered.
      m_nStart = n <= 0 ? 1 : static_cast<int>(n);
      return true;
    }
    return false;
  });
}

void _TagOL::initCell() { numberItems<_TagLI>(m_pTag, m_nStart, m_nMarkType); }

// ---- LI

_TagLI::_TagLI(_Tag* tag, _HTMLDocument* doc) : _TagLIST(tag, doc) { parseAttribute(); }

void _TagLI::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    if (name.equalsIgnoreCase(String("type"))) {
      String v;
      _HTMLAttr::parseString(end, attr, v);
      // An unknown type gives 0, so the item takes the type running through its list.
      m_nMarkType = numberingType(v) ? numberingType(v) : bulletType(v);
      return true;
    }
    if (name.equalsIgnoreCase(String("value"))) {
      const long n = numberOf(end, attr);
      m_nNumber = n <= 0 ? 0 : static_cast<int>(n);
      return true;
    }
    return false;
  });
}

// Returns the width of the mark and leaves its text in m_szMark. A loaded picture answers with its
// own width; until its width is known the mark type decides. Bullets have no text and take two
// character widths.
int _TagLI::getMark(_LayoutStatus* s) {
  const int level = s ? s->m_nFontSize : kDefaultFontLevel;
  const int cw = m_font.getWidth(level);
  if (m_fImageMark && m_pStyle && m_pStyle->m_info.m_pListStyleImage) {
    const _Image* image = m_pStyle->m_info.m_pListStyleImage->m_pImage;
    if (image && image->m_lWidth != 0) return image->m_lWidth;
  }
  switch (m_nMarkType) {
    case 0: case 'd': case 'c': case 's':
      m_szMark[0] = '\0';
      return 2 * cw;
    case ' ':
      std::strcpy(m_szMark, " ");
      return cw;
    case '1': case 'a': case 'A': case 'i': case 'I':
      break;
    default:
      return 0;
  }
  if (m_nNumber > kMaxMarkNumber) m_nNumber = kMaxMarkNumber;
  if (m_nMarkType == '1')
    StdTool::itoa10(m_nNumber, m_szMark, kMarkChars);
  else if (m_nMarkType == 'a' || m_nMarkType == 'A')
    letters(m_nNumber, m_szMark, kMarkChars, m_nMarkType == 'A');
  else
    itoroman(m_nNumber, m_szMark, kMarkChars, m_nMarkType == 'I');
  const size_t n = std::strlen(m_szMark);
  // A number below 1 has no letters or Roman form; the mark then stays empty and gets no period.
  if (n == 0) return 0;
  // With at most six characters the period and the NUL still fit. Number 28 of type 'A' ends as
  // "AB." and is three characters wide.
  m_szMark[n] = '.';
  m_szMark[n + 1] = '\0';
  return static_cast<int>(n + 1) * cw;
}

void _TagLI::layout(_LayoutStatus* s) {
  char fromStyle = 0;
  if (m_pStyle) {
    m_fImageMark = m_pStyle->m_info.m_pListStyleImage ? 1 : 0;
    fromStyle = styleMarkType(m_pStyle->m_info.m_nListStyleType);
    // A mark type from the style overrides the attribute and what numberItems handed down.
    if (fromStyle) m_nMarkType = fromStyle;
  }
  if (!fromStyle && m_nMarkType == 0) {
    // Storing the disc means that a later layout skips this branch and keeps the indent set here.
    m_nMarkType = 'd';
    m_nItemIndent = 2 * m_font.getWidth(s->m_nFontSize);
  }
  // Must follow the choice of type and picture, which getMark reads. A width other than 0 is kept
  // for later layouts.
  if (m_nMarkWidth == 0) m_nMarkWidth = getMark(s);
  makeLine(s);
  s->m_lX += m_nItemIndent;
  s->m_lWidth -= m_nItemIndent;
  s->m_lY += getParaBefore();
  const long maxRight = s->m_lMaxRight;
  s->m_lMaxRight = s->m_lX;
  // The box begins left of the item's indent; drawMarkOn adds the indent again to find the edge of
  // the content.
  const long left = s->m_lX - m_nItemIndent, top = s->m_lY;
  layoutContent(s);
  s->removeHeadSpace();
  makeLine(s);
  m_rcList = zelRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(s->m_lMaxRight),
                     static_cast<int>(s->m_lY));
  if (maxRight > s->m_lMaxRight) s->m_lMaxRight = maxRight;
  s->m_lX -= m_nItemIndent;
  s->m_lWidth += m_nItemIndent;
  s->m_lY += getParaAfter();
}

void _TagLI::draw(_DrawInfor* info) {
  if (!info || !boxMeetsClip(info)) return;
  const uint32_t saved = info->m_dwTextColor;
  if (m_font.m_dwColor != kDrawNoColor) info->m_dwTextColor = m_font.m_dwColor;
  // The style's colour is set after the font's and so wins. Mark and content are drawn with it,
  // and the former colour is put back at the end.
  if (m_pStyle && m_pStyle->m_info.m_dwColor != kStyleNoColor) info->m_dwTextColor = m_pStyle->m_info.m_dwColor;
  if (info->toPaintPort())
    drawMarkMemDC(info);
  else
    drawMark(info);
  drawContent(info);
  info->m_dwTextColor = saved;
}

// Both targets place and shape the mark as the page picture has it, so that
// a mark drawn straight onto the screen sits on the same pixels.
void _TagLI::drawMark(_DrawInfor* info) { drawMarkOn(info, false); }
void _TagLI::drawMarkMemDC(_DrawInfor* info) { drawMarkOn(info, true); }

void _TagLI::drawMarkOn(_DrawInfor* info, bool paintPort) {
  if (!info) return;
  const DrawTarget port(paintPort, paintPort ? static_cast<void*>(info->m_hPaintPort)
                                             : reinterpret_cast<void*>(info->m_hViewPort));
  const uint32_t c = info->m_dwTextColor != kDrawNoColor ? info->m_dwTextColor : _BrowserConfig::dwDefauleTextColor;
  const _StyleInfo* st = m_pStyle ? &m_pStyle->m_info : nullptr;
  const bool italic = (m_font.m_nFlags & kFontItalic) || (st && st->m_nFontStyle == 2);
  const bool bold = (m_font.m_nFlags & kFontBold) || (st && st->m_nFontWeight == 3);
  const bool fixed = (m_font.m_nFlags & kFontFixedPitch) || (st && (st->m_nFontFamily & 1));
  // Adds 1 for bold, 2 for italic and 16 for a font that is not fixed pitch: bold italic in a
  // proportional font gives 19.
  long style = (italic ? 2 : 0) + (fixed ? 0 : 16) + (bold ? 1 : 0);
  if (style) port.setValue(kPortFontStyle, style);
  long x = info->m_lOffsetX + m_rcList.left() + m_nItemIndent;
  // A narrow mark is pulled left to end where the content starts: with the content at 40 and a
  // width of 24 it is drawn at 16. One of 48 or more starts at the content's edge.
  if (m_nMarkWidth < kWideMark) x -= m_nMarkWidth;
  const long y = info->m_lOffsetY + m_rcList.top();
  const int level = static_cast<int>(info->m_nFontSize);
  _Image* image = m_fImageMark && st && st->m_pListStyleImage ? st->m_pListStyleImage->m_pImage : nullptr;
  // A picture that is not valid or has no width falls back to the shape or text of the mark type.
  if (image && image->isValid() && image->m_lWidth > 0) {
    port.image(image, x, y, image->m_lWidth, image->m_lHeight);
  } else {
    const long h = m_font.getHeight(level), q = h / 4;
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    auto colours = [&](long fill) {
      port.setValue(kPortFore, static_cast<long>(c));
      port.setValue(kPortFill, fill);
    };
    if (m_nMarkType == 'd') {
      colours(static_cast<long>(c));
      // The disc is 6 wide and 5 high whatever the font; its place follows the height. With h 16
      // it runs from x + 5 to x + 11.
      const int l = static_cast<int>(x + h / 2 - 3), t = static_cast<int>(y + h / 2 - 3);
      port.ellipse(l, t, l + 6, t + 5);
    } else if (m_nMarkType == 's') {
      colours(static_cast<long>(c));
      // The square leaves a quarter of the font height free on each side: with h 16 it covers 4 to
      // 12.
      port.rectangle(static_cast<int>(x + q), static_cast<int>(y + q), static_cast<int>(x + h - q),
                     static_cast<int>(y + h - q));
    } else if (m_nMarkType == 'c') {
      colours(static_cast<long>(0xFFFFFFFFu));
      port.ellipse(static_cast<int>(x + q), static_cast<int>(y + q + 1), static_cast<int>(x + h - q),
                   static_cast<int>(y + h - q - 1));
    } else {
      colours(static_cast<long>(0xFFFFFFFFu));
      port.markText(ix, iy, m_szMark, m_font.getWidth(level), static_cast<int>(h));
    }
  }
  // Resets the font style on the target, so that the mark's bold or italic does not carry over
  // into what is drawn next.
  port.setValue(kPortFontStyle, 0);
}
