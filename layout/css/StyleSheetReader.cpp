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

// mediaOnScreen over the list's bytes.
bool namesScreen(const CSSBytes& media) {
  // Each query of the list up to its ",": its medium is its first word,
  // after "only" or "not"; "not" asks for every other medium.
  const long len = media.length();
  long pos = 0;
  bool blank = true;
  while (pos < len) {
    long end = pos;
    _CSSParser::skipComment(pos, end, media);
    if (pos >= len) break;
    blank = false;
    auto word = [&] {
      long from = pos;
      while (pos < len && (isLetter(media[pos]) || media[pos] == '-')) ++pos;
      const CSSBytes w = media.part(from, pos);
      _CSSParser::skipComment(pos, end, media);
      return w;
    };
    CSSBytes medium = word();
    const bool negated = cssIsWord(medium.data(), medium.length(), "not");
    if (negated || cssIsWord(medium.data(), medium.length(), "only")) medium = word();
    const bool screen =
        cssIsWord(medium.data(), medium.length(), "screen") || cssIsWord(medium.data(), medium.length(), "all");
    if (screen != negated) return true;
    const long comma = css_scan::scan<css_scan::kQuotes | css_scan::kComments | css_scan::kParentheses>(
        media, pos, len, [](char c, bool inParentheses, int) { return c == ',' && !inParentheses; });
    pos = comma + 1;
  }
  return blank;
}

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
  SheetReader(const String& text, _StyleChain& chain, const String& base, _CSSImageRegistry* images)
      : m_text(text),
        m_bytes(text),
        m_len(m_bytes.length()),
        m_chain(chain),
        m_base(base),
        m_images(images) {}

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

  // An @media block is read where it names the screen and passed over
  // whole where it does not; any other at-rule is one word, as before.
  void readAtRule() {
    long nameEnd = m_pos + 1;
    while (nameEnd < m_len && (isLetter(at(nameEnd)) || at(nameEnd) == '-')) ++nameEnd;
    if (!cssIsWord(m_bytes.data() + m_pos + 1, nameEnd - m_pos - 1, "media")) {
      while (m_pos < m_len && !isBlank(at(m_pos)) && at(m_pos) != '{') ++m_pos;
      return;
    }
    const long open = css_scan::scan<css_scan::kQuotes | css_scan::kComments>(
        m_bytes, nameEnd, m_len, [](char c, bool, int) { return c == '{' || c == ';'; });
    if (open >= m_len || at(open) == ';') {
      m_pos = open < m_len ? open + 1 : m_len;
      return;
    }
    if (namesScreen(m_bytes.part(nameEnd, open))) {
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

void parseStyleSheet(const String& text, _StyleChain& chain, const String& base, _CSSImageRegistry* images) {
  SheetReader(text, chain, base, images).run();
}

bool mediaOnScreen(const String& media) { return namesScreen(CSSBytes(media)); }
