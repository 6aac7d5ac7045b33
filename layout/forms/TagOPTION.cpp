/*
 * Scans a SELECT's raw content tag by tag and builds a list of option records from it. The text
 * before each tag goes to the option that is open at that moment, and only then is the tag itself
 * handled, so the order inside the loop decides which option owns which text. An option's
 * attributes are parsed in its constructor, before any text arrives, which lets the text serve as
 * the value when no value attribute was found.
 */
#include "layout/forms/TagOPTION.h"

#include <algorithm>
#include <memory>
#include <string>

#include "layout/tree/AttributeWalk.h"
#include "webbase/markup/HTMLCDATA.h"
#include "webbase/markup/HTMLSource.h"
#include "webbase/markup/TagNames.h"

namespace {

bool isTrimmed(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Character references of text resolved, line breaks dropped; empty when
// memory runs out.
std::string decoded(const char* text, long n) {
  std::unique_ptr<char[]> d(_HTMLCDATA::createSkipSemicolon(text, n, false));
  return d ? std::string(d.get()) : std::string();
}

class OptionReader {
 public:
  OptionReader(bool rightToLeft, _TagSELECT* owner, _ObList& options)
      : m_rtl(rightToLeft), m_owner(owner), m_options(options) {}

  // A text run: the open option takes it when it is not empty once cleaned.
  void text(const String& run) {
    // With no open option the run lies before the first OPTION tag or after an end tag, and is
    // dropped.
    if (!m_open || run.isEmpty()) return;
    String cleaned = run;
    normalizeOptionText(cleaned);
    if (cleaned.isEmpty()) return;
    m_read.maxText = std::max<long>(m_read.maxText, cleaned.length());
    if (m_rtl) {
      std::string backwards(cleaned.data(), static_cast<size_t>(cleaned.length()));
      std::reverse(backwards.begin(), backwards.end());
      cleaned = String(backwards.c_str(), 0, static_cast<long>(backwards.size()));
    }
    m_open->setInitContent(cleaned);
  }
  void optionTag(bool close, const String& attributes) {
    // A start tag also closes the option before it, so OPTION end tags are not required.
    m_open = nullptr;
    if (close) return;
    auto made = std::make_unique<_TagOPTION>(m_count++, m_owner, attributes);
    _TagOPTION* option = made.get();
    // The list takes the pointer before the unique_ptr gives it up, so the option is still freed
    // if adding it throws.
    m_options.addTail(option);
    made.release();
    m_open = option;
    if (option->m_fSelected) m_read.anySelected = true;
  }
  _OptionsRead result() const { return m_read; }

 private:
  bool m_rtl;
  _TagSELECT* m_owner;
  _ObList& m_options;
  _TagOPTION* m_open = nullptr;
  long m_count = 0;
  _OptionsRead m_read;
};

}  // namespace

_TagOPTION::_TagOPTION(long index, _TagSELECT* owner, const String& attributeText)
    : m_lIndex(index), m_pSelect(owner) {
  parseAttribute(attributeText);
}

void _TagOPTION::setInitContent(const String& text) {
  m_strContent = text;
  // May run several times for one option; the last text wins, for the value as well unless an
  // attribute fixed it.
  if (!m_fHasValue) m_strValue = text;
}

void _TagOPTION::parseAttribute(const String& text) {
  walkAttributeText(text, [&](const String& name, long& end, const String& attr) {
    if (name.equalsIgnoreCase(String("selected"))) {
      m_fSelected = 1;
      return false;  // a value, if any, is stepped over
    }
    if (!name.equalsIgnoreCase(String("value"))) return false;
    String raw;
    _HTMLAttr::parseString(end, attr, raw);
    const std::string value = decoded(raw.data(), raw.length());
    m_strValue = String(value.c_str(), 0, static_cast<long>(value.size()));
    m_fHasValue = 1;
    return true;
  });
}

void normalizeOptionText(String& text) {
  long from = 0, to = text.length();
  const char* t = text.data();
  while (from < to && isTrimmed(t[from])) ++from;
  while (to > from && isTrimmed(t[to - 1])) --to;
  if (from == to) {
    text = String();
    return;
  }
  // Trimming came before decoding, so a blank written as a character reference at either end is
  // kept.
  const std::string d = decoded(t + from, to - from);
  std::string out;
  out.reserve(d.size());
  // A space is skipped when the last kept character is a space too: "a", three spaces and "b"
  // become "a b".
  for (char c : d)
    if (c != ' ' || out.empty() || out.back() != ' ') out.push_back(c);
  text = String(out.c_str(), 0, static_cast<long>(out.size()));
}

_OptionsRead readSelectOptions(const String& raw, bool rightToLeft, _TagSELECT* owner, _ObList& options) {
  OptionReader reader(rightToLeft, owner, options);
  _HTMLSource src(raw, tagName2ID);
  _TagInfor tag;
  while (src.getNextTag(&tag)) {
    // Tags other than OPTION still split the text. In "One<b>Two" the option first gets "One",
    // then "Two" replaces it.
    reader.text(src.slice(src.m_lTextStart, src.m_lTagStart));
    if (tag.m_nTagID == TAG_OPTION) reader.optionTag(tag.m_fClose != 0, tag.m_fClose ? String() : startTagAttributes(src));
  }
  // The text after the last tag never reaches the loop, so it is handed over here, with its end
  // limited to the text length.
  const long end = std::min<long>(src.m_lTagStart, src.textLength());
  if (src.m_lTextStart < end) reader.text(src.slice(src.m_lTextStart, end));
  return reader.result();
}
