// Byte access for the scanners' inner loops. Internal to css/.
#pragma once

#include "webbase/text/String.h"

// A text's bytes and length taken once. Reading through the String for every
// byte reloads its representation each time (a store to a position may alias
// it); a scanner holding these two in locals reads straight from memory.
// String::charAt's contract: 0 outside the text. Valid while the text's
// representation lives, which a scanner's caller guarantees; the parts of a
// declaration's value are read this way instead of through views that
// would each change the representation's (atomic) counter twice.
class CSSBytes {
 public:
  explicit CSSBytes(const String& text) : m_data(text.data()), m_length(m_data ? text.length() : 0) {}
  CSSBytes(const char* data, long length) : m_data(data), m_length(data && length > 0 ? length : 0) {}
  CSSBytes() : CSSBytes(nullptr, 0) {}
  char operator[](long i) const { return i >= 0 && i < m_length ? m_data[i] : '\0'; }
  long length() const { return m_length; }
  bool isEmpty() const { return m_length == 0; }
  const char* data() const { return m_data; }
  // The bytes [from, to), clamped to this text as String::subString clamps:
  // what a view would hold, without its counter changes.
  CSSBytes part(long from, long to) const {
    if (from < 0) from = 0;
    if (to < 0) to = 0;
    if (from > m_length) from = m_length;
    if (to > m_length) to = m_length;
    return CSSBytes(m_data ? m_data + from : nullptr, to - from);
  }

 private:
  const char* m_data;
  long m_length;
};

// True when text[0, n) is word ignoring ASCII case. word is lower-case ASCII:
// then this equals String::nequalsIgnoreCase with equal lengths, since a byte
// of 0x80 or more (whose follower is never folded there) matches no byte of
// word anyway.
inline bool cssIsWord(const char* text, long n, const char* word) {
  for (long i = 0; i < n; ++i) {
    const char c = text[i];
    if (word[i] == '\0' || ((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c) != word[i]) return false;
  }
  return word[n] == '\0';
}
