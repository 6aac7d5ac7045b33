// The multi-part shorthands: background, font and list-style as forward-only
// stage machines over the parts of the value, the border family and margin.
#include <string>

#include "layout/css/CSSParser.h"
#include "layout/css/CSSText.h"
#include "layout/css/StyleInfo.h"
#include "layout/css/StyleKeywords.h"
#include "webbase/markup/HTMLColor.h"

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Any value that CSScolorString2Value does not take for a colour is expected to come back as
// kStyleNoColor; parseBorder and parseBackground rest their choice of the next step on that.
uint32_t cssColor(const CSSBytes& value) {
  return static_cast<uint32_t>(_HTMLCOLOR::CSScolorString2Value(value.data(), value.length()));
}

bool isWord(const CSSBytes& value, const char* word) { return cssIsWord(value.data(), value.length(), word); }

// The parts of a shorthand's value in the declaration text: they start after
// the ":" (or "=") behind the name and end at the first ";" after a part or
// at the end of the text. Blanks, line breaks among them, separate parts: a
// value written over several lines reads as on one.
class PartList {
 public:
  // Without a ":" or "=" behind the name the list starts out ended: next() gives false at once and
  // resume() returns the place where the sign was looked for. A negative nameEnd counts as 0.
  PartList(const String& text, long nameEnd) : m_bytes(text), m_len(m_bytes.length()) {
    long pos = nameEnd < 0 ? 0 : nameEnd;
    while (pos < m_len && isBlank(m_bytes[pos])) ++pos;
    const char c = m_bytes[pos];
    if (pos < m_len && (c == ':' || c == '=')) {
      ++pos;
      while (pos < m_len && isBlank(m_bytes[pos])) ++pos;
    } else {
      m_ended = true;
    }
    m_pos = m_endPos = m_lastEnd = pos > m_len ? m_len : pos;
  }

  // The part's bytes.
  CSSBytes part(long start, long end) const { return m_bytes.part(start, end); }

  // The next part [start, end); false at the end of the list. With slash, a
  // "/" also separates parts.
  bool next(long& start, long& end, bool slash) {
    // Once the end has been seen, later calls keep returning false and leave start and end alone.
    if (m_ended) return false;
    long pos = m_pos;
    while (pos < m_len && (isBlank(m_bytes[pos]) || (slash && m_bytes[pos] == '/'))) ++pos;
    m_pos = pos;
    // An empty list or a ";" straight after the blanks ends here, with m_endPos on the ";" itself.
    if (pos >= m_len || m_bytes[pos] == ';') return finish(pos);
    start = pos;
    if (!_CSSParser::getPropertySubString(start, end, m_bytes, slash ? 1 : 0)) return finish(m_len);
    m_pos = m_lastEnd = end;
    // Looks past the blanks behind the part. If a ";" or the end of the text follows, the list is
    // marked ended now, although this part is still delivered. So a stage machine that stops after
    // its last part still resumes at the ";": in ": red ;" reading "red" already puts m_endPos on
    // the ";".
    long after = end;
    while (after < m_len && isBlank(m_bytes[after])) ++after;
    if (after >= m_len || m_bytes[after] == ';') {
      m_ended = true;
      m_endPos = after;
    }
    return true;
  }

  // Where the declaration loop goes on (one further): behind the whole list,
  // or behind the last part read when the stage machine stopped early.
  long resume() const { return m_ended ? m_endPos : m_lastEnd; }

 private:
  // Gives false so that next() can end the list and report it in one return.
  bool finish(long at) {
    m_ended = true;
    m_endPos = at;
    return false;
  }

  const CSSBytes m_bytes;
  const long m_len;
  // m_pos is where the search for the next part begins, m_lastEnd the end of the last part
  // delivered, and m_endPos the end of the list, which counts once m_ended is set.
  long m_pos = 0;
  long m_lastEnd = 0;
  long m_endPos = 0;
  bool m_ended = false;
};

}  // namespace

// Takes up to three parts in any order and lets each fill the first of colour, width and style
// that is still open and fits. For "1px solid red", "1px" starts with a digit and becomes the
// width, "solid" is neither colour nor thickness and sets style 1, and "red" becomes the colour.
void _StyleInfo::parseBorder(const CSSBytes& value, int which) {
  bool haveColor = false, haveWidth = false, haveStyle = false;
  uint32_t color = kStyleNoColor;
  int16_t width = kStyleUnset16;
  uint8_t style = 0;
  long pos = 0, end = 0;
  for (int n = 0; n < 3 && _CSSParser::getPropertySubString(pos, end, value, 0); ++n, pos = end) {
    const CSSBytes part = value.part(pos, end);
    const char c = part[0];
    // A colour must start with "#" or a letter, so a part that starts with a digit goes straight
    // to the width test. A failed colour test leaves color at kStyleNoColor, its starting value.
    const bool wordLike = c == '#' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!haveColor && wordLike && (color = cssColor(part)) != kStyleNoColor) {
      haveColor = true;
      continue;
    }
    if (!haveWidth) {
      if (const int thickness = keywordCode(part, kBorderThickness)) {
        width = static_cast<int16_t>(thickness);
        haveWidth = true;
        continue;
      }
      if (c >= '0' && c <= '9') {
        width = narrowLength16(_CSSParser::parseSizeString(part));
        haveWidth = true;
        continue;
      }
    }
    // What is neither colour nor width settles the style: 1 for "solid", 0 for other words. The
    // first such part counts, later ones are passed over.
    if (!haveStyle) {
      style = isWord(part, "solid") ? 1 : 0;
      haveStyle = true;
    }
  }
  // A border declaration always writes all three, given or not.
  switch (which) {
    case kBorderBottom:
      m_nBorderBottomWidth = width, m_dwBorderBottomColor = color, m_nBorderBottomStyle = style;
      break;
    case kBorderLeft:
      m_nBorderLeftWidth = width, m_dwBorderLeftColor = color, m_nBorderLeftStyle = style;
      break;
    case kBorderRight:
      m_nBorderRightWidth = width, m_dwBorderRightColor = color, m_nBorderRightStyle = style;
      break;
    case kBorderTop:
      m_nBorderTopWidth = width, m_dwBorderTopColor = color, m_nBorderTopStyle = style;
      break;
    // Any other value of which means the border as a whole, kept in its own three fields beside
    // those of the sides.
    default:
      m_nBorderWidth = width, m_dwBorderColor = color, m_nBorderStyle = style;
      break;
  }
}

// Reads up to four lengths, then spreads them over the sides through kSource. For "4px 8px 2px"
// count is 3 and the row is {0, 1, 2, 1}: top 4, right 8, bottom 2, and left 8 again.
void _StyleInfo::parseMargin(const CSSBytes& value) {
  int16_t length[4];
  uint8_t unit[4];
  int count = 0;
  long pos = 0, end = 0;
  for (; count < 4 && _CSSParser::getPropertySubString(pos, end, value, 0); ++count, pos = end) {
    signed char code = kUnitPixel;
    const int number = _CSSParser::parseCoordString(value.part(pos, end), code);
    unit[count] = static_cast<uint8_t>(code);
    // The unit alone marks an auto margin; its length is stored as unset, so a reader has to look
    // at the unit first.
    length[count] = code == kUnitAuto ? kStyleUnset16 : narrowLength16(number);
  }
  // With no part the length and unit arrays hold nothing yet, and the margins stay as they were.
  if (count == 0) return;
  // Sides in CSS order top, right, bottom, left; missing ones repeat others.
  static const int kSource[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
  const int* from = kSource[count - 1];
  m_nMarginTop = length[from[0]], m_nMarginTopUnit = unit[from[0]];
  m_nMarginRight = length[from[1]], m_nMarginRightUnit = unit[from[1]];
  m_nMarginBottom = length[from[2]], m_nMarginBottomUnit = unit[from[2]];
  m_nMarginLeft = length[from[3]], m_nMarginLeftUnit = unit[from[3]];
}

// Walks the stages colour, image, repeat, attachment, position and does not go back. For "white
// url(a.gif) no-repeat fixed" the four parts fill the first four stages in turn and the loop
// stops. The result is the place where the declaration loop resumes.
long _StyleInfo::parseBackground(long pos, const String& text) {
  enum { kColor, kImage, kRepeat, kAttachment, kPosition } stage = kColor;
  PartList parts(text, pos);
  CSSBytes firstWord;
  long start = 0, end = 0;
  // The url is read from the whole text at the part's start, which works because the offsets from
  // PartList are offsets into text.
  auto readImage = [&](long at) { _CSSParser::parseURLString(at, text, m_strBackgroundImage, true); };
  bool running = true;
  while (running && parts.next(start, end, false)) {
    const CSSBytes part = parts.part(start, end);
    switch (stage) {
      case kColor:
        // The colour is stored before it is tested, so a value that starts with something else
        // also resets an earlier background colour to kStyleNoColor.
        m_dwBackgroundColor = cssColor(part);
        if (m_dwBackgroundColor != kStyleNoColor) {
          stage = kImage;
        } else {
          // The part was no colour, so the same part is read as the image and the image stage is
          // skipped.
          readImage(start);
          stage = kRepeat;
        }
        break;
      case kImage:
        readImage(start);
        stage = kRepeat;
        break;
      case kRepeat:
        if (const int code = keywordCode(part, kRepeats)) {
          m_nBackgroundRepeat = static_cast<uint8_t>(code);
          stage = kAttachment;
          break;
        }
        // Not a repeat: the same part is tried as the attachment.
        [[fallthrough]];
      case kAttachment:
        if (const int code = keywordCode(part, kAttachments)) {
          m_nBackgroundAttachment = static_cast<uint8_t>(code);
          running = false;
        } else {
          // A position takes two parts. The first is held here and stored nowhere until the second
          // arrives.
          firstWord = part;
          stage = kPosition;
        }
        break;
      case kPosition: {
        // Joins the two words with a single blank, whatever blanks or line breaks stood between
        // them, so that parseStyleBGPosition gets "left top" as one text.
        std::string words(firstWord.data(), static_cast<size_t>(firstWord.length()));
        words += ' ';
        words.append(part.data(), static_cast<size_t>(part.length()));
        m_nBackgroundPosition =
            _CSSParser::parseStyleBGPosition(words.data(), static_cast<int>(words.size()));
        running = false;
        break;
      }
    }
  }
  return parts.resume();
}

// Style, variant and weight may be missing: a part that does not fit its stage is tried as the
// later ones and the stage jumps ahead. For "bold 12px serif" the first stage finds "bold" to be a
// weight and moves to kSize, "12px" is the size, and "serif" is looked up as the family.
long _StyleInfo::parseFont(long pos, const String& text) {
  enum { kStyle, kVariant, kWeight, kSize, kFamily } stage = kStyle;
  PartList parts(text, pos);
  long start = 0, end = 0;
  bool running = true;
  // A line height after the size ("16px/20px") is cut off as its own part.
  while (running && parts.next(start, end, stage <= kSize)) {
    const CSSBytes part = parts.part(start, end);
    switch (stage) {
      case kStyle:
        if (const int code = keywordCode(part, kFontStyles)) {
          m_nFontStyle = static_cast<uint8_t>(code);
          stage = kVariant;
        } else if (isWord(part, "small-caps")) {
          m_nFontVariant = 4;
          stage = kWeight;
        } else if (readFontWeight(part, m_nFontWeight)) {
          stage = kSize;
        } else {
          // The last choice takes the part as the size without asking whether it was one; the next
          // part is the family in either case.
          readFontSize(part, m_nFontSize);
          stage = kFamily;
        }
        break;
      case kVariant:
        // A match in kFontVariants stores 4 whichever entry it was, the value "small-caps" gets in
        // the first stage.
        if (keywordCode(part, kFontVariants)) {
          m_nFontVariant = 4;
          stage = kWeight;
        } else if (readFontWeight(part, m_nFontWeight)) {
          stage = kSize;
        } else {
          readFontSize(part, m_nFontSize);
          stage = kFamily;
        }
        break;
      case kWeight:
        if (readFontWeight(part, m_nFontWeight)) {
          stage = kSize;
        } else {
          readFontSize(part, m_nFontSize);
          stage = kFamily;
        }
        break;
      case kSize:
        readFontSize(part, m_nFontSize);
        stage = kFamily;
        break;
      case kFamily:
        if (const int code = keywordCode(part, kFontFamilies)) m_nFontFamily = static_cast<uint8_t>(code);
        running = false;
        break;
    }
  }
  return parts.resume();
}

// Type, position and image in that order, where the first two may be missing. "inside url(a.gif)"
// skips the type, sets the position and then reads the image. A field whose part is missing keeps
// its former value, as nothing is reset here.
long _StyleInfo::parseListStyle(long pos, const String& text) {
  enum { kType, kPosition, kImage } stage = kType;
  PartList parts(text, pos);
  long start = 0, end = 0;
  auto readImage = [&](long at) { _CSSParser::parseURLString(at, text, m_strListStyleImage, true); };
  bool running = true;
  while (running && parts.next(start, end, false)) {
    const CSSBytes part = parts.part(start, end);
    switch (stage) {
      case kType:
        if (const int type = keywordCode(part, kListTypes)) {
          m_nListStyleType = static_cast<uint8_t>(type);
          stage = kPosition;
        } else if (const int place = keywordCode(part, kListPositions)) {
          m_nListStylePosition = static_cast<uint8_t>(place);
          stage = kImage;
        } else {
          // Neither a type nor a position, so the part is read as the image, which is the last
          // stage and ends the loop.
          readImage(start);
          running = false;
        }
        break;
      case kPosition:
        if (const int place = keywordCode(part, kListPositions)) {
          m_nListStylePosition = static_cast<uint8_t>(place);
          stage = kImage;
          break;
        }
        readImage(start);
        running = false;
        break;
      case kImage:
        readImage(start);
        running = false;
        break;
    }
  }
  return parts.resume();
}
