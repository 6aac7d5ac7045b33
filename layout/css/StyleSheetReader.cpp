#include "layout/css/StyleSheetReader.h"

#include <memory>
#include <utility>
#include <vector>

#include "layout/css/CSSParser.h"
#include "layout/css/CSSText.h"
#include "webbase/markup/TagNames.h"

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool startsMember(char c) { return isLetter(c) || c == '.' || c == '#'; }
// Where an element name or a pseudo-class name ends.
inline bool endsName(char c) {
  return c == '.' || c == '#' || c == ':' || c == '{' || c == ',' || isBlank(c);
}
// Where a class or id text ends (further "." and "#" parts belong to it).
inline bool endsText(char c) { return c == ':' || c == '{' || c == ',' || isBlank(c); }

// The media list reader. A list holds when one of its queries does: a
// query names a medium (screen or all, after "only"; "not" turns the whole
// query about) or none, which is every medium, and its conditions, joined by
// "and", each hold for the view. A condition the box does not know fails its
// query, "not" or not.
class MediaList {
 public:
  MediaList(const CSSBytes& text, const MediaView& view) : m_text(text), m_len(text.length()), m_view(view) {}

  bool holds() {
    bool blank = true;
    while (true) {
      skipBlanks();
      if (m_pos >= m_len) return blank;
      blank = false;
      const long comma = css_scan::scan<css_scan::kQuotes | css_scan::kComments | css_scan::kParentheses>(
          m_text, m_pos, m_len, [](char c, bool inParentheses, int) { return c == ',' && !inParentheses; });
      if (queryHolds(comma)) return true;
      m_pos = comma + 1;
    }
  }

 private:
  // The query [m_pos, end).
  bool queryHolds(long end) {
    CSSBytes medium = word(end);
    const bool negated = is(medium, "not"), only = is(medium, "only");
    if (negated || only) medium = word(end);
    if (only && medium.isEmpty()) return false;
    bool holds = medium.isEmpty() || is(medium, "screen") || is(medium, "all");
    // A condition comes first where no medium is named, and after each "and".
    bool conditionNext = medium.isEmpty();
    while (m_pos < end) {
      if (!conditionNext) {
        if (!is(word(end), "and")) return false;
        conditionNext = true;
        continue;
      }
      if (m_text[m_pos] != '(') return false;
      const long close = css_scan::scan<css_scan::kQuotes | css_scan::kComments>(
          m_text, m_pos + 1, end, [](char c, bool, int) { return c == ')' || c == '('; });
      if (close >= end || m_text[close] != ')') return false;
      const int condition = conditionHolds(m_text.part(m_pos + 1, close));
      if (condition < 0) return false;
      holds = holds && condition == 1;
      m_pos = close + 1;
      skipBlanks();
      conditionNext = false;
    }
    return !conditionNext && holds != negated;
  }

  // 1 where the condition inside "(...)" holds, 0 where it does not, -1
  // where the box does not know it.
  int conditionHolds(const CSSBytes& text) const {
    MediaList inner(text, m_view);
    inner.skipBlanks();
    const CSSBytes feature = inner.word(text.length());
    if (inner.m_pos >= text.length() || text[inner.m_pos] != ':') return -1;
    ++inner.m_pos;
    inner.skipBlanks();
    if (is(feature, "orientation")) {
      const CSSBytes value = inner.word(text.length());
      if (inner.m_pos < text.length()) return -1;
      const bool portrait = m_view.height >= m_view.width;
      if (is(value, "portrait")) return portrait;
      if (is(value, "landscape")) return !portrait;
      return -1;
    }
    double length = 0;
    if (!inner.readLength(length) || inner.m_pos < text.length()) return -1;
    struct Feature {
      const char* name;
      long MediaView::*size;
      int sense;  // -1 at least, 0 equal, 1 at most
    };
    static const Feature kFeatures[] = {
        {"min-width", &MediaView::width, -1}, {"max-width", &MediaView::width, 1},
        {"width", &MediaView::width, 0},      {"min-height", &MediaView::height, -1},
        {"max-height", &MediaView::height, 1}, {"height", &MediaView::height, 0},
    };
    for (const Feature& f : kFeatures) {
      if (!is(feature, f.name)) continue;
      const double size = static_cast<double>(m_view.*f.size);
      return f.sense < 0 ? size >= length : f.sense > 0 ? size <= length : size == length;
    }
    return -1;
  }

  // A length in px, or in em of the default 16px; 0 needs no unit. The
  // text behind it is passed over like a word's.
  bool readLength(double& px) {
    const long from = m_pos;
    double value = 0;
    bool digits = false;
    while (m_pos < m_len && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
      value = value * 10 + (m_text[m_pos++] - '0');
      digits = true;
    }
    if (m_pos < m_len && m_text[m_pos] == '.') {
      double scale = 0.1;
      for (++m_pos; m_pos < m_len && m_text[m_pos] >= '0' && m_text[m_pos] <= '9'; ++m_pos, scale /= 10) {
        value += (m_text[m_pos] - '0') * scale;
        digits = true;
      }
    }
    if (!digits) {
      m_pos = from;
      return false;
    }
    const CSSBytes unit = word(m_len);
    if (is(unit, "px"))
      px = value;
    else if (is(unit, "em") || is(unit, "rem"))
      px = value * 16;
    else if (unit.isEmpty() && value == 0)
      px = 0;
    else
      return false;
    return true;
  }

  // The word of letters, digits and "-" at m_pos, up to end; the blanks and
  // comments behind it are passed.
  CSSBytes word(long end) {
    const long from = m_pos;
    while (m_pos < end && (isLetter(m_text[m_pos]) || m_text[m_pos] == '-' ||
                           (m_pos > from && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')))
      ++m_pos;
    const CSSBytes w = m_text.part(from, m_pos);
    skipBlanks();
    return w;
  }

  void skipBlanks() {
    long end = m_pos;
    _CSSParser::skipComment(m_pos, end, m_text);
  }

  static bool is(const CSSBytes& w, const char* name) { return cssIsWord(w.data(), w.length(), name); }

  const CSSBytes m_text;
  const long m_len;
  const MediaView& m_view;
  long m_pos = 0;
};

// One selector of a group.
struct Member {
  int32_t tagID = kStyleAnyTag;
  int8_t kind = kSelectorTag;
  String cls;
  String id;
  uint8_t linkType = 0;
  uint8_t subSelectors = 0;
  bool valid = true;
};

class SheetReader {
 public:
  SheetReader(const String& text, _StyleChain& chain, const String& base, _CSSImageRegistry* images,
              const MediaView& view)
      : m_text(text),
        m_bytes(text),
        m_len(m_bytes.length()),
        m_chain(chain),
        m_base(base),
        m_images(images),
        m_view(view) {}

  void run() {
    while (m_pos < m_len) {
      skipComments();
      if (m_pos >= m_len) break;
      const char c = at(m_pos);
      if (c == '{') {
        skipBlock();
      } else if (c == '@') {
        readAtRule();
      } else if (c == '}' && m_screenBlocks > 0) {
        // The end of an @media block for the screen.
        --m_screenBlocks;
        ++m_pos;
      } else if (startsMember(c) && unknownName()) {
        // With its class or id parts: "XYZ.x" styles nothing.
        while (m_pos < m_len && !endsText(at(m_pos))) ++m_pos;
      } else if (startsMember(c)) {
        readGroup();
      } else if (c == ',') {
        ++m_pos;
      } else {
        // Not a selector ("@import url(x.css);", "<!--", a stray ","): one word.
        while (m_pos < m_len && !isBlank(at(m_pos)) && at(m_pos) != '{') ++m_pos;
      }
    }
  }

 private:
  char at(long i) const { return m_bytes[i]; }

  void skipComments() {
    long end = m_pos;
    _CSSParser::skipComment(m_pos, end, m_bytes);
  }

  // A name at the start of a group that is no element name ("XYZ", the
  // "url(x.css);" of an at-rule) is passed over.
  bool unknownName() const {
    long end = m_pos;
    while (end < m_len && !endsName(at(end))) ++end;
    return end > m_pos && tagName2ID(m_bytes.data() + m_pos, end - m_pos) < 0;
  }

  // A block that no selector opened is passed over unread.
  void skipBlock() {
    const long close = _CSSParser::blockEnd(m_bytes, m_pos);
    m_pos = close < m_len ? close + 1 : m_len;
  }

  // An at-rule runs to its ";" or over its block. An @media block is read
  // where it names the screen; any other block (@supports, @font-face,
  // @keyframes...) holds nothing the box reads, and is passed over whole, as
  // is an @media block that does not name the screen. Rare: kept out of the
  // reader's loop.
  [[gnu::noinline]] void readAtRule() {
    long nameEnd = m_pos + 1;
    while (nameEnd < m_len && (isLetter(at(nameEnd)) || at(nameEnd) == '-')) ++nameEnd;
    const long open = css_scan::scan<css_scan::kQuotes | css_scan::kComments>(
        m_bytes, nameEnd, m_len, [](char c, bool, int) { return c == '{' || c == ';'; });
    if (open >= m_len || at(open) == ';') {
      m_pos = open < m_len ? open + 1 : m_len;
      return;
    }
    if (cssIsWord(m_bytes.data() + m_pos + 1, nameEnd - m_pos - 1, "media") &&
        MediaList(m_bytes.part(nameEnd, open), m_view).holds()) {
      ++m_screenBlocks;
      m_pos = open + 1;
      return;
    }
    const long close = _CSSParser::nestedBlockEnd(m_bytes, open + 1);
    m_pos = close < m_len ? close + 1 : m_len;
  }

  // Junk inside a group: up to the next member or the block.
  void skipToSeparator() {
    while (m_pos < m_len && at(m_pos) != ',' && at(m_pos) != '{') ++m_pos;
  }

  Member readMember() {
    Member m;
    long start = m_pos;
    while (m_pos < m_len && !endsName(at(m_pos))) ++m_pos;
    if (m_pos > start) {
      m.tagID = tagName2ID(m_bytes.data() + start, m_pos - start);
      m.valid = m.tagID >= 0;
    }
    const char mark = at(m_pos);
    if (m_pos < m_len && (mark == '.' || mark == '#')) {
      m.kind = mark == '.' ? kSelectorClass : kSelectorID;
      start = ++m_pos;
      while (m_pos < m_len && !endsText(at(m_pos))) {
        if ((at(m_pos) == '.' || at(m_pos) == '#') && m.subSelectors < 255) ++m.subSelectors;
        ++m_pos;
      }
      // Moved in: one counter change for the view the rule keeps.
      String& text = mark == '.' ? m.cls : m.id;
      text = m_text.subString(start, m_pos);
      if (text.isEmpty()) m.valid = false;
    }
    // Pseudo-classes: the link states of A; any other is dropped, and so is a
    // link state on another element ("P:hover" is the rule for P). On a
    // class or id without an element (".x:hover") the link state is kept, so
    // the rule is stored but styles nothing rather than every ".x" at all
    // times.
    while (m_pos < m_len && at(m_pos) == ':') {
      start = ++m_pos;
      while (m_pos < m_len && !endsName(at(m_pos))) ++m_pos;
      const int link = _CSSParser::getLinkType(m_bytes.data() + start, m_pos - start);
      if (link != 0 && (m.tagID == TAG_A || m.tagID == kStyleAnyTag)) {
        m.kind = kSelectorLink;
        m.linkType = static_cast<uint8_t>(link);
      }
    }
    return m;
  }

  void readGroup() {
    _StyleInfo& rule = freshRecord();
    std::vector<Member>& members = m_members;
    members.clear();
    while (true) {
      skipComments();
      if (m_pos >= m_len) return;  // no block: nothing to apply
      const char c = at(m_pos);
      if (c == '{') break;
      if (c == ',') {
        ++m_pos;
      } else if (startsMember(c)) {
        members.push_back(readMember());
        skipComments();
        // Contextual and other compound selectors give no rule.
        if (m_pos < m_len && at(m_pos) != ',' && at(m_pos) != '{') {
          members.back().valid = false;
          skipToSeparator();
        }
      } else {
        skipToSeparator();
      }
    }
    long start = m_pos + 1;
    while (start < m_len && at(start) == ' ') ++start;
    bool comment = false;
    const long end = _CSSParser::blockEnd(m_bytes, start, &comment);
    m_block.viewOf(m_text, start, end);
    m_pos = end < m_len ? end + 1 : m_len;
    m_recordUsed = true;
    if (!rule.parseProperty(m_block, comment)) return;
    size_t last = members.size();
    while (last > 0 && !members[last - 1].valid) --last;
    for (size_t i = 0; i < last; ++i) {
      Member& m = members[i];
      if (!m.valid) continue;
      rule.m_nTagID = m.tagID;
      rule.m_strClass = std::move(m.cls);
      rule.m_strID = std::move(m.id);
      rule.m_nLinkType = m.linkType;
      rule.m_nSubSelectors = m.subSelectors;
      addStyle(m.kind, i + 1 == last);
    }
  }

  // The record a group's declarations are read into, in its constructed
  // state. The group's last rule takes it whole, so a new one is made only
  // then and no record is copied for a one-member group.
  _StyleInfo& freshRecord() {
    if (!m_record)
      m_record = newRule();
    else if (m_recordUsed)
      m_record->m_info.resetStyle();
    m_recordUsed = false;
    return m_record->m_info;
  }

  // Default-initialized: every field has its initializer, and make_unique's
  // value-initialization would first clear the whole record for nothing.
  static std::unique_ptr<_Style> newRule() { return std::unique_ptr<_Style>(new _Style); }

  void addStyle(int8_t kind, bool lastOfGroup) {
    _StyleInfo& info = m_record->m_info;
    info.m_nPriority = kind;
    std::unique_ptr<_Style> style;
    if (lastOfGroup) {
      style = std::move(m_record);
    } else {
      style = newRule();
      style->m_info = info;
      info.m_nSubSelectors = 0;
    }
    if (m_images) {
      if (!style->m_info.m_strBackgroundImage.isEmpty()) m_images->addToImgCSSResSet(style.get(), m_base);
      if (!style->m_info.m_strListStyleImage.isEmpty()) m_images->addToImgCSSResSet(style.get(), m_base);
    }
    // The earlier rule only reads the new one, so linking it first is alike.
    _Style* rule = style.release();
    if (_Style* equal = m_chain.append(rule)) equal->SelectwriteStyle(rule, kMergeSheet);
  }

  const String& m_text;
  const CSSBytes m_bytes;
  const long m_len;
  _StyleChain& m_chain;
  const String& m_base;
  _CSSImageRegistry* m_images;
  const MediaView m_view;
  long m_pos = 0;
  // @media blocks for the screen open around m_pos.
  int m_screenBlocks = 0;
  std::unique_ptr<_Style> m_record;
  bool m_recordUsed = false;
  // Kept between groups: their storage and the block's view of the text are
  // reused rather than made anew for every rule.
  std::vector<Member> m_members;
  String m_block;
};

}  // namespace

void parseStyleSheet(const String& text, _StyleChain& chain, const String& base, _CSSImageRegistry* images,
                     const MediaView& view) {
  SheetReader(text, chain, base, images, view).run();
}

bool mediaOnScreen(const String& media, const MediaView& view) { return MediaList(CSSBytes(media), view).holds(); }
