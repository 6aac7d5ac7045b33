// The declaration loop of style attributes and rule blocks, the property-name
// table and every property that is not a multi-part shorthand.
#include <array>
#include <cstring>

#include "layout/css/CSSParser.h"
#include "layout/css/CSSText.h"
#include "layout/css/StyleInfo.h"
#include "layout/css/StyleKeywords.h"
#include "layout/font/HTMLFont.h"
#include "webbase/markup/HTMLColor.h"

namespace {

// The switch in readDeclarations has one case for each of these and no default, so a new property
// needs an enumerator, a row in kProperties and a case there. The order here is free: the row
// carries the enumerator, and its number is never used as an index.
enum class Prop {
  Background,
  BackgroundAttachment,
  BackgroundColor,
  BackgroundImage,
  BackgroundRepeat,
  BackgroundPosition,
  Border,
  BorderColor,
  BorderBottom,
  BorderBottomColor,
  BorderLeft,
  BorderLeftColor,
  BorderRight,
  BorderRightColor,
  BorderTop,
  BorderTopColor,
  BorderWidth,
  Bottom,
  Clip,
  Color,
  Direction,
  Display,
  Float,
  Font,
  FontFamily,
  FontSize,
  FontStyle,
  FontVariant,
  FontWeight,
  Height,
  Left,
  ListStyle,
  ListStyleImage,
  ListStylePosition,
  ListStyleType,
  Margin,
  Overflow,
  Padding,
  PaddingLeft,
  PaddingTop,
  PaddingRight,
  PaddingBottom,
  Position,
  Right,
  TextAlign,
  TextDecoration,
  TextTransform,
  Top,
  VerticalAlign,
  Visibility,
  Width,
  WordSpacing,
  ZIndex,
};

// One row of the lookup table. Several spellings could share a prop, as the lookup returns the row
// and the caller takes the prop from it.
struct PropertyName {
  const char* name;
  Prop prop;
};

// Grouped by first letter; the lookup compares a name only with its group.
constexpr PropertyName kProperties[] = {
    {"background", Prop::Background},
    {"background-attachment", Prop::BackgroundAttachment},
    {"background-color", Prop::BackgroundColor},
    {"background-image", Prop::BackgroundImage},
    {"background-repeat", Prop::BackgroundRepeat},
    {"background-position", Prop::BackgroundPosition},
    {"border", Prop::Border},
    {"border-color", Prop::BorderColor},
    {"border-bottom", Prop::BorderBottom},
    {"border-bottom-color", Prop::BorderBottomColor},
    {"border-left", Prop::BorderLeft},
    {"border-left-color", Prop::BorderLeftColor},
    {"border-right", Prop::BorderRight},
    {"border-right-color", Prop::BorderRightColor},
    {"border-top", Prop::BorderTop},
    {"border-top-color", Prop::BorderTopColor},
    {"border-width", Prop::BorderWidth},
    {"bottom", Prop::Bottom},
    {"clip", Prop::Clip},
    {"color", Prop::Color},
    {"direction", Prop::Direction},
    {"display", Prop::Display},
    {"float", Prop::Float},
    {"font", Prop::Font},
    {"font-family", Prop::FontFamily},
    {"font-size", Prop::FontSize},
    {"font-style", Prop::FontStyle},
    {"font-variant", Prop::FontVariant},
    {"font-weight", Prop::FontWeight},
    {"height", Prop::Height},
    {"left", Prop::Left},
    {"list-style", Prop::ListStyle},
    {"list-style-image", Prop::ListStyleImage},
    {"list-style-position", Prop::ListStylePosition},
    {"list-style-type", Prop::ListStyleType},
    {"margin", Prop::Margin},
    {"overflow", Prop::Overflow},
    {"padding", Prop::Padding},
    {"padding-left", Prop::PaddingLeft},
    {"padding-top", Prop::PaddingTop},
    {"padding-right", Prop::PaddingRight},
    {"padding-bottom", Prop::PaddingBottom},
    {"position", Prop::Position},
    {"right", Prop::Right},
    {"text-align", Prop::TextAlign},
    {"text-decoration", Prop::TextDecoration},
    {"text-transform", Prop::TextTransform},
    {"top", Prop::Top},
    {"vertical-align", Prop::VerticalAlign},
    {"visibility", Prop::Visibility},
    {"width", Prop::Width},
    {"word-spacing", Prop::WordSpacing},
    {"z-index", Prop::ZIndex},
};
constexpr int kPropertyCount = static_cast<int>(sizeof kProperties / sizeof kProperties[0]);
// Must be changed together with the table; it stops a row from being dropped or added unnoticed.
static_assert(kPropertyCount == 53, "the browser supports 53 properties");

// Folds ASCII letters only, whatever the locale; bytes of 0x80 or more pass through unchanged.
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

constexpr long kLongestName = 21;  // "background-attachment"

// Every name is lower-case ASCII (cssIsWord needs that) and no longer than
// kLongestName (the index's buckets).
constexpr bool namesFit() {
  // Evaluated by the compiler through the static_assert below, so a bad row breaks the build
  // instead of indexing outside the buckets at run time.
  for (const auto& p : kProperties) {
    long n = 0;
    for (; p.name[n]; ++n)
      if (!((p.name[n] >= 'a' && p.name[n] <= 'z') || p.name[n] == '-')) return false;
    // The first byte is tested again because a hyphen is accepted elsewhere in a name but would
    // give a negative bucket here.
    if (n < 1 || n > kLongestName || p.name[0] < 'a' || p.name[0] > 'z') return false;
  }
  return true;
}
static_assert(namesFit(), "property names: lower-case ASCII, at most kLongestName bytes");

// The rows by first letter and length: a name is compared only with the
// rows of its own letter and length (at most three).
struct NameIndex {
  // 26 letters times 22 lengths (0 to 21) make 572 buckets. Length 0 is never filled, but keeping
  // its place lets the length serve as the offset without a correction.
  static constexpr int kBuckets = 26 * (kLongestName + 1);
  // start[b] to start[b + 1] bounds the part of rows that belongs to bucket b; the extra entry
  // closes the last bucket.
  std::array<int, kBuckets + 1> start{};
  std::array<int, kPropertyCount> rows{};
  // For 'c' and length 5 this is 2 * 22 + 5 = 49. The largest result, 'z' with 21, is 571, the
  // last bucket. The letter must already be lower-case and the length within 0 to kLongestName.
  static int bucket(char first, long length) {
    return (first - 'a') * static_cast<int>(kLongestName + 1) + static_cast<int>(length);
  }
  // A counting sort: count the names per bucket, turn the counts into start positions, then place
  // the row numbers. Bucket 28 ('b', length 6) holds "border" and "bottom", so start[28] is 0,
  // start[29] is 2, and rows begins with 6 and 17.
  NameIndex() {
    std::array<int, kBuckets> count{};
    for (const auto& p : kProperties) ++count[bucket(p.name[0], static_cast<long>(strlen(p.name)))];
    for (int b = 0; b < kBuckets; ++b) start[b + 1] = start[b] + count[b];
    std::array<int, kBuckets> filled{};
    for (int r = 0; r < kPropertyCount; ++r) {
      const int b = bucket(kProperties[r].name[0], static_cast<long>(strlen(kProperties[r].name)));
      // filled[b] is the number of rows already placed in the bucket, so rows of one bucket keep
      // their table order.
      rows[start[b] + filled[b]++] = r;
    }
  }
};

// Built on the first lookup and only read afterwards; the language guarantees a single
// initialisation of a local static, even with several threads.
const NameIndex& names() {
  static const NameIndex index;
  return index;
}

// The property named by bytes[from, to), or -1. The names are lower-case
// ASCII, as cssIsWord needs.
int lookupProperty(const CSSBytes& bytes, long from, long to) {
  // Reading through the brackets gives 0 outside the text, which the test below rejects as a first
  // letter.
  const char first = lower(bytes[from]);
  const long length = to - from;
  // Has to come before bucket(), whose result is a valid index only for a letter from a to z and a
  // length in range.
  if (first < 'a' || first > 'z' || length < 1 || length > kLongestName) return -1;
  // From here the bytes are read through a bare pointer without a bounds check, so the caller must
  // pass a range that lies inside the text.
  const char* name = bytes.data() + from;
  const auto& index = names();
  const int b = NameIndex::bucket(first, length);
  // "Color" folds to bucket 49, where "color" is the single row, so one comparison settles it. An
  // empty bucket has equal bounds and falls through to -1.
  for (int k = index.start[b]; k < index.start[b + 1]; ++k) {
    const int r = index.rows[k];
    if (cssIsWord(name, length, kProperties[r].name)) return r;
  }
  return -1;
}

// An empty text counts as blank too.
bool isBlankText(const CSSBytes& bytes) {
  for (long i = 0; i < bytes.length(); ++i) {
    const char c = bytes[i];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// False for an empty value, whose first byte reads as 0.
inline bool startsWithDigit(const CSSBytes& value) { return value[0] >= '0' && value[0] <= '9'; }

uint32_t cssColor(const CSSBytes& value) {
  return static_cast<uint32_t>(_HTMLCOLOR::CSScolorString2Value(value.data(), value.length()));
}

// Paddings and border widths are never negative.
int16_t sizeLength(const CSSBytes& value) { return narrowLength16(_CSSParser::parseSizeString(value)); }

// Both fields are replaced, so within one record the last declaration wins. For auto the number is
// dropped and the length set to kStyleUnset32, which is what fillOffset tests: a written auto is
// treated in a merge like an offset that was never given.
void readOffset(const CSSBytes& value, int32_t& length, uint8_t& unit) {
  signed char code = kUnitPixel;
  const int number = _CSSParser::parseCoordString(value, code);
  unit = static_cast<uint8_t>(code);
  length = code == kUnitAuto ? kStyleUnset32 : number;
}

template <size_t N>
void readKeyword(const CSSBytes& value, const Keyword (&table)[N], uint8_t& field) {
  // A word missing from the table leaves the field as an earlier declaration set it. Codes have to
  // lie in 1 to 255: the field is one byte, and 0 is the unset marker that fillByte looks for.
  const int code = keywordCode(value, table, N);
  if (code > 0) field = static_cast<uint8_t>(code);
}

}  // namespace

// Searches the text for a comment first; a caller that already knows the answer uses the overload
// below and saves that pass.
int _StyleInfo::parseProperty(const String& text) {
  return parseProperty(text, _CSSParser::hasComment(CSSBytes(text)));
}

int _StyleInfo::parseProperty(const String& text, bool holdsComment) {
  // A comment is a blank wherever it stands, inside a value too. Few texts
  // hold one: only those are read from a copy without them.
  return holdsComment ? readDeclarations(_CSSParser::withoutComments(text)) : readDeclarations(text);
}

// Walks the text one declaration at a time: find a name, look it up, let the matching case read
// the value into this record, move on. Returns 0 for a blank text and 1 otherwise, even when no
// name was recognised. Fields are assigned directly here, so a later declaration replaces an
// earlier one, the reverse of the merges between records.
int _StyleInfo::readDeclarations(const String& text) {
  const CSSBytes bytes(text);
  if (isBlankText(bytes)) return 0;
  const long len = bytes.length();
  long pos = 0;
  // Each declaration's value as its bytes: no view, so no counter changes.
  CSSBytes value;
  while (pos < len) {
    long end = pos;
    _CSSParser::skipComment(pos, end, bytes);
    long start = pos;
    // No further name before a colon ends the whole walk, not just this declaration.
    if (!_CSSParser::getColonLToken(start, end, bytes)) break;
    const int row = lookupProperty(bytes, start, end);
    if (row < 0) {
      // An unknown property sets nothing; the search for the next name resumes one byte behind the
      // end of this one.
      pos = end + 1;
      continue;
    }
    const Prop prop = kProperties[row].prop;
    // The read position, starting at the end of the name. The cases move it over the value, and
    // the step at the bottom of the loop continues from it.
    long at = end;
    // Cuts out the value at the read position and keeps it in value, so a case can look at it
    // again without a second read. Call it once per declaration, and before any use of value,
    // which otherwise still holds the bytes of an earlier declaration.
    auto readValue = [&]() -> const CSSBytes& {
      value = _CSSParser::propertyValue(at, bytes);
      return value;
    };
    switch (prop) {
      // The three shorthands here scan the text themselves and return where they stopped. The
      // border and margin ones below get the value already cut out, with a flag for the side where
      // one is needed.
      case Prop::Background:
        at = parseBackground(at, text);
        break;
      case Prop::Font:
        at = parseFont(at, text);
        break;
      case Prop::ListStyle:
        at = parseListStyle(at, text);
        break;
      case Prop::Border:
        parseBorder(readValue(), kBorderAll);
        break;
      case Prop::BorderBottom:
        parseBorder(readValue(), kBorderBottom);
        break;
      case Prop::BorderLeft:
        parseBorder(readValue(), kBorderLeft);
        break;
      case Prop::BorderRight:
        parseBorder(readValue(), kBorderRight);
        break;
      case Prop::BorderTop:
        parseBorder(readValue(), kBorderTop);
        break;
      case Prop::Margin:
        parseMargin(readValue());
        break;

      case Prop::Left:
        readOffset(readValue(), m_lLeft, m_nLeftUnit);
        break;
      case Prop::Right:
        readOffset(readValue(), m_lRight, m_nRightUnit);
        break;
      case Prop::Top:
        readOffset(readValue(), m_lTop, m_nTopUnit);
        break;
      case Prop::Bottom:
        readOffset(readValue(), m_lBottom, m_nBottomUnit);
        break;
      case Prop::Width:
        readOffset(readValue(), m_lWidth, m_nWidthUnit);
        break;
      case Prop::Height:
        readOffset(readValue(), m_lHeight, m_nHeightUnit);
        break;

      // The shorthand has a field of its own and does not touch the four sides, so the order of
      // "padding" and "padding-left" in a text makes no difference to what is stored.
      case Prop::Padding:
        m_nPadding = sizeLength(readValue());
        break;
      case Prop::PaddingLeft:
        m_nPaddingLeft = sizeLength(readValue());
        break;
      case Prop::PaddingTop:
        m_nPaddingTop = sizeLength(readValue());
        break;
      case Prop::PaddingRight:
        m_nPaddingRight = sizeLength(readValue());
        break;
      case Prop::PaddingBottom:
        m_nPaddingBottom = sizeLength(readValue());
        break;
      case Prop::BorderWidth: {
        // A thickness keyword's code is itself stored as the width; any other value is read as a
        // length. The first call has filled value, so the fallback reads the same bytes.
        const int thickness = keywordCode(readValue(), kBorderThickness);
        m_nBorderWidth = thickness > 0 ? static_cast<int16_t>(thickness) : sizeLength(value);
        break;
      }
      case Prop::WordSpacing:
        // The digit test keeps out words and negative numbers, and a spacing of 0 is skipped as
        // well; in these cases the field stays as it was.
        if (startsWithDigit(readValue())) {
          const int spacing = _CSSParser::parseSizeString(value);
          // The field keeps the low byte; the line layout clamps the gap.
          if (spacing != 0) m_nWordSpacing = static_cast<uint8_t>(spacing & 0xFF);
        }
        break;
      case Prop::FontSize:
        readFontSize(readValue(), m_nFontSize);
        break;
      case Prop::ZIndex: {
        // A value such as "auto" starts with neither a digit nor a minus and leaves the field
        // alone, as does an empty value, whose first byte reads as 0.
        const char c = readValue()[0];
        if ((c >= '0' && c <= '9') || c == '-') m_nZIndex = _CSSParser::parseNumberString(value);
        break;
      }

      case Prop::Color:
        // Colours are assigned without a test: whatever the converter returns replaces the colour
        // set earlier, unlike a keyword that is not in its table.
        m_dwColor = cssColor(readValue());
        break;
      case Prop::BackgroundColor:
        m_dwBackgroundColor = cssColor(readValue());
        break;
      case Prop::BorderColor:
        m_dwBorderColor = cssColor(readValue());
        break;
      case Prop::BorderTopColor:
        m_dwBorderTopColor = cssColor(readValue());
        break;
      case Prop::BorderRightColor:
        m_dwBorderRightColor = cssColor(readValue());
        break;
      case Prop::BorderBottomColor:
        m_dwBorderBottomColor = cssColor(readValue());
        break;
      case Prop::BorderLeftColor:
        m_dwBorderLeftColor = cssColor(readValue());
        break;

      case Prop::BackgroundAttachment:
        readKeyword(readValue(), kAttachments, m_nBackgroundAttachment);
        break;
      case Prop::BackgroundRepeat:
        readKeyword(readValue(), kRepeats, m_nBackgroundRepeat);
        break;
      case Prop::BackgroundPosition:
        // The value is a slice of the text with no terminating zero of its own, so its length has
        // to go along with the pointer. SelectwriteStyle treats a result of 0 as unset.
        readValue();
        m_nBackgroundPosition =
            _CSSParser::parseStyleBGPosition(value.data(), static_cast<int>(value.length()));
        break;
      case Prop::Direction:
        readKeyword(readValue(), kDirections, m_nDirection);
        break;
      case Prop::Display:
        readKeyword(readValue(), kDisplays, m_nDisplay);
        break;
      case Prop::Float:
        readKeyword(readValue(), kFloats, m_nFloat);
        break;
      case Prop::FontFamily:
        readKeyword(readValue(), kFontFamilies, m_nFontFamily);
        break;
      case Prop::FontStyle:
        readKeyword(readValue(), kFontStyles, m_nFontStyle);
        break;
      case Prop::FontVariant:
        readKeyword(readValue(), kFontVariants, m_nFontVariant);
        break;
      case Prop::FontWeight:
        readFontWeight(readValue(), m_nFontWeight);
        break;
      case Prop::ListStylePosition:
        readKeyword(readValue(), kListPositions, m_nListStylePosition);
        break;
      case Prop::ListStyleType:
        readKeyword(readValue(), kListTypes, m_nListStyleType);
        break;
      case Prop::Overflow:
        readKeyword(readValue(), kOverflows, m_nOverflow);
        break;
      case Prop::Position:
        readKeyword(readValue(), kPositionKinds, m_nPosition);
        break;
      case Prop::TextDecoration:
        readKeyword(readValue(), kDecorations, m_nTextDecoration);
        break;
      case Prop::TextTransform:
        readKeyword(readValue(), kTransforms, m_nTextTransform);
        break;
      case Prop::Visibility:
        readKeyword(readValue(), kVisibilities, m_nVisibility);
        break;

      case Prop::TextAlign: {
        // Starts from the present value, so the field is written back unchanged if the parser sets
        // no code.
        char code = static_cast<char>(m_nTextAlign);
        _CSSParser::parseStyleAlign(at, text, code, 3);
        m_nTextAlign = static_cast<uint8_t>(code);
        break;
      }
      case Prop::VerticalAlign: {
        // Preloaded for the same reason as the text alignment above.
        char code = static_cast<char>(m_nVerticalAlign);
        _CSSParser::parseStyleVAlign(at, text, code);
        m_nVerticalAlign = static_cast<uint8_t>(code);
        break;
      }
      case Prop::BackgroundImage:
        // Only the image's address text is stored here; the _ImageRes pointer that
        // SelectwriteStyle merges is a separate field and is not set by this case.
        _CSSParser::parseURLString(at, text, m_strBackgroundImage, false);
        break;
      case Prop::ListStyleImage:
        _CSSParser::parseURLString(at, text, m_strListStyleImage, false);
        break;
      case Prop::Clip:
        // No field is set; the value is read only so that the walk continues behind it rather than
        // inside it.
        readValue();
        break;
    }
    // Every handler reads at least the name, so the loop always moves on.
    pos = (at < end ? end : at) + 1;
  }
  return 1;
}
