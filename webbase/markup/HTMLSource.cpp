#include "webbase/markup/HTMLSource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "webbase/markup/ByteScan.h"
#include "webbase/markup/TagEnd.h"

namespace {

using tagscan::findTagEnd;
using tagscan::isBlank;

inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Index of the first "-->" that begins at `from` or later and ends before
// `limit` (exclusive); -1 when there is none.
long findCommentClose(const char* s, long from, long limit) {
  if (from < 0 || limit - from < 3) return -1;
  const void* hit = memmem(s + from, static_cast<size_t>(limit - from), "-->", 3);
  return hit ? static_cast<const char*>(hit) - s : -1;
}

// The first "-->" in [from, limit) that is not the tail of the "<!--"
// before it ("<!-->" and "<!--->" close nothing); 0 when there is none.
long firstCommentClose(const char* s, long from, long limit) {
  long close = findCommentClose(s, from, limit);
  if (close < 0) return 0;
  const void* open = memmem(s + from, static_cast<size_t>(close + 2 - from), "<!--", 4);
  if (open) {
    const long at = static_cast<const char*>(open) - s;
    if (close < at + 4) close = findCommentClose(s, at + 4, limit);
  }
  return close < 0 ? 0 : close;
}

// The bytes after "<" that start a token (a tag, an end tag, a comment, a
// declaration or a block): "/", "!", "?", "%" and the letters. One table
// lookup instead of six comparisons per "<".
struct TokenStarts {
  bool after[256];
};

constexpr TokenStarts tokenStarts() {
  TokenStarts t{};
  for (int c = 'A'; c <= 'Z'; ++c) t.after[c] = t.after[c + 32] = true;
  for (char c : {'/', '!', '?', '%'}) t.after[static_cast<unsigned char>(c)] = true;
  return t;
}

constexpr TokenStarts kTokenStarts = tokenStarts();

// The "<" at or after `from` that starts a token: one followed by "/", "!",
// "?", "%" or a letter. -1 when there is none.
long findTokenStart(const char* s, long from, long len) {
  for (long i = from;; ++i) {
    i = i < len - 1 ? bytescan::findByte(s, i, len - 1, '<') : len - 1;
    if (i >= len - 1) return -1;
    if (kTokenStarts.after[static_cast<unsigned char>(s[i + 1])]) return i;
  }
}

// Where a comment whose text starts at `from` ends: at its "-->", or when
// unclosed at the first ">" outside a double-quoted run, else at the end.
long commentEnd(const char* s, long len, long from) {
  const long close = findCommentClose(s, from, len);
  if (close >= 0) return close + 2;
  bool quoted = false;
  long k = from;
  for (; k < len; ++k) {
    if (s[k] == '"')
      quoted = !quoted;
    else if (s[k] == '>' && !quoted)
      break;
  }
  return k;
}

}  // namespace

_HTMLSource::_HTMLSource(const String& text, TagName2IDFunc resolver)
    : m_strSource(text), m_pfnName2ID(resolver) {}

// Inline in readNextToken: most tokens are tags, and a call of its own cost as
// much as a short tag's scan.
inline int _HTMLSource::readTag(const char* s, long len, long i, _TagInfor* tag) {
  const bool close = s[i + 1] == '/';
  const long nameStart = close ? i + 2 : i + 1;
  // Most tags are a bare name and ">", or a name, a blank and attributes: the
  // name's own scan finds where the tag's rules have to start. No "=" or ">"
  // lies before where it stops, so the tag's end is the same as when sought
  // from the "<".
  long k = bytescan::findNameStop(s, nameStart, len);
  long gt = k;
  if (k >= len || s[k] != '>') {
    gt = findTagEnd(s, len, k);
    if (gt < 0) {
      // An unterminated tag at the end of the text is dropped.
      m_lTagEnd = len;
      return 0;
    }
    // An "=" before any blank is part of the name.
    while (k < gt && !isBlank(s[k])) ++k;
  }
  m_lTagEnd = gt;
  tag->m_fClose = close ? 1 : 0;
  if (k == nameStart) {
    tag->m_nTagID = TAG_UNKNOWN;
    return 1;
  }
  m_lNameLen = k - nameStart;
  tag->m_nTagID = m_pfnName2ID ? m_pfnName2ID(s + nameStart, m_lNameLen) : TAG_UNKNOWN;
  return 1;
}

int _HTMLSource::readNextToken(_TagInfor* tag) {
  if (!tag) {
    _TagInfor scratch;
    return readNextToken(&scratch);
  }
  const char* s = text();
  const long len = textLength();
  const long p = m_lTagEnd;
  const bool fresh = m_fFreshScan;
  m_fFreshScan = false;
  m_lNameLen = 0;
  m_lTextStart = p + 1;
  long from = m_lTagStart < 0 ? 0 : m_lTagStart;
  m_lTagStart = from;
  if (from >= len || p >= len || !s) return 0;  // isEmpty()
  if (p > 0 && !fresh) {
    if (s[p] == '>')
      from = p + 1;
    else
      m_lTextStart = p;
  }

  const long i = findTokenStart(s, from, len);
  if (i < 0) {
    m_lTagStart = m_lTagEnd = len;
    return 0;
  }
  m_lTagStart = i;
  const char next = s[i + 1];
  if (next == '!' && i + 1 < len - 2 && s[i + 2] == '-' && s[i + 3] == '-') return readComment(s, len, i, tag);
  if (next == '%' || next == '?') return readBlock(s, len, i, tag);
  return readTag(s, len, i, tag);
}

int _HTMLSource::readComment(const char* s, long len, long i, _TagInfor* tag) {
  m_lTagEnd = commentEnd(s, len, i + 4);
  tag->m_nTagID = TAG_COMMENT;
  return 1;
}

int _HTMLSource::readBlock(const char* s, long len, long i, _TagInfor* tag) {
  const char mark = s[i + 1];
  const long gt = findBlockEnd(s, len, i + 2, mark);
  if (gt < 0) {
    // Never closed: the "<" is handed back as text.
    m_lTagStart = m_lTagEnd = i + 1;
    tag->m_nTagID = TAG_UNKNOWN;
    return 1;
  }
  m_lTagEnd = gt;
  tag->m_nTagID = mark == '%' ? TAG_SERVER_BLOCK : TAG_PI_BLOCK;
  return 1;
}

long _HTMLSource::findBlockEnd(const char* s, long len, long from, char mark) {
  long& noEnd = m_lNoBlockEnd[mark == '%' ? 0 : 1];
  if (m_lNoBlockEndLen != len) {
    // The text grew (a stream appends to its chunk): forget what was learnt.
    m_lNoBlockEnd[0] = m_lNoBlockEnd[1] = -1;
    m_lNoBlockEndLen = len;
  }
  if (noEnd >= 0 && from >= noEnd) return -1;
  for (long k = from; k + 1 < len; ++k) {
    const void* hit = memchr(s + k, mark, static_cast<size_t>(len - 1 - k));
    if (!hit) break;
    k = static_cast<const char*>(hit) - s;
    if (s[k + 1] == '>') return k + 1;
  }
  if (noEnd < 0 || from < noEnd) noEnd = from;
  return -1;
}

bool _HTMLSource::startRawScan(const char*& s, long& len) {
  s = text();
  len = textLength();
  m_fFreshScan = false;
  const long p = m_lTagEnd;
  m_lNameLen = 0;
  m_lTextStart = p + 1;
  if (m_lTagStart < 0) m_lTagStart = 0;
  if (isEmpty() || !s) {
    m_lTagStart = m_lTagEnd = len;
    return false;
  }
  if (p > 0 && s[p] == '>') m_lTagStart = p + 1;
  if (m_lTagStart >= len) {
    m_lTagStart = m_lTagEnd = len;
    return false;
  }
  return true;
}

// The end tag at the "<" at i: endTag's n characters (ASCII case ignored)
// with text left after them, then ">" or a blank and anything up to a ">".
// Returns the index of that ">", or -1. noGreaterFrom remembers from where
// the text holds no ">" at all.
long _HTMLSource::endTagAt(const char* s, long len, long i, const char* endTag, long n,
                           long& noGreaterFrom) const {
  if (n >= len - i - 1) return -1;
  for (long k = 0; k < n; ++k)
    if (upper(s[i + 1 + k]) != upper(endTag[k])) return -1;
  const long after = i + n + 1;
  if (s[after] == '>') return after;
  if (!isBlank(s[after])) return -1;
  if (noGreaterFrom >= 0 && after >= noGreaterFrom) return -1;
  const void* gt = memchr(s + after, '>', static_cast<size_t>(len - after));
  if (!gt) {
    noGreaterFrom = after;
    return -1;
  }
  return static_cast<const char*>(gt) - s;
}

bool _HTMLSource::takeEndTag(const char* s, long len, long i, const char* endTag, long n, long& noGreaterFrom) {
  const long gt = endTagAt(s, len, i, endTag, n, noGreaterFrom);
  if (gt < 0) return false;
  m_lTagStart = i;
  m_lTagEnd = gt;
  return true;
}

int _HTMLSource::getNextUntilSkipMask(const char* endTag, long n) {
  const char* s;
  long len;
  if (!endTag || n < 0) n = 0;
  if (!startRawScan(s, len)) return 0;
  long noGreater = -1;
  long i = m_lTagStart;
  while (i < len - 1) {
    const void* lt = memchr(s + i, '<', static_cast<size_t>(len - 1 - i));
    if (!lt) break;
    i = static_cast<const char*>(lt) - s;
    if (i < len - 4 && s[i + 1] == '!' && s[i + 2] == '-' && s[i + 3] == '-') {
      long close = findCommentClose(s, i + 4, len - 1);
      if (close < 0) break;
      i = close + 3;
      continue;
    }
    if (takeEndTag(s, len, i, endTag, n, noGreater)) return 1;
    ++i;
  }
  m_lTagStart = m_lTagEnd = len;
  return 0;
}

// Script and style text ends at the first end tag, whatever quotes or
// comments come before it: that is how every browser cuts a page, and a
// stray apostrophe in a comment ("/* don't */") must not swallow the rest
// of the page.
int _HTMLSource::getScriptUntil(const char* endTag, long n, long& commentEnd) {
  const char* s;
  long len;
  commentEnd = 0;
  if (!endTag || n < 0) n = 0;
  if (!startRawScan(s, len)) return 0;
  const long from = m_lTagStart;
  long noGreater = -1;
  bool found = false;
  for (long i = from; i < len - 1; ++i) {
    const void* lt = memchr(s + i, '<', static_cast<size_t>(len - 1 - i));
    if (!lt) break;
    i = static_cast<const char*>(lt) - s;
    if (takeEndTag(s, len, i, endTag, n, noGreater)) {
      found = true;
      break;
    }
  }
  // A "-->" counts only when something follows it in the text.
  commentEnd = firstCommentClose(s, from, found ? m_lTagStart : len - 1);
  if (!found) m_lTagStart = m_lTagEnd = len;
  return found ? 1 : 0;
}

void _HTMLSource::keepUnreadAndAppend(const char* more, long n) {
  const char* s = text();
  const long len = s ? textLength() : 0;
  long keep = 0;  // nothing read yet
  if (isEmpty()) {
    keep = len;
  } else if (m_fFreshScan) {
    keep = m_lTagStart;
  } else if (m_lTagEnd >= 0) {
    // After a token the scan resumes behind its ">"; after a "<" handed
    // back as text it resumes at the byte that follows that "<".
    keep = s[m_lTagEnd] == '>' ? m_lTagEnd + 1 : m_lTagEnd;
  }
  if (m_fGrowing && keep < 1) keep = 1;  // the byte before the rest stays
  if (!more || n < 0) n = 0;
  const long unread = len - keep;
  // The growing buffer keeps one byte before the unread rest, so no scan
  // ever starts at index 0, where a "-->" would read as none: what the
  // scans find does not depend on how the text was split.
  if (!m_fGrowing) {
    // The first append moves the unread rest into a buffer of the chunk's
    // own; the shared text is let go.
    std::string rest(1, ' ');
    if (unread > 0) rest.append(s + keep, static_cast<size_t>(unread));
    m_uBytesCopied += rest.size();
    m_Growing.swap(rest);
    m_strSource = String();
    m_fGrowing = true;
    keep = 1;
  } else if (keep - 1 >= unread) {
    // What was read outweighs the rest: moving the rest to the front costs
    // no more than the bytes read since the last move.
    m_Growing.erase(0, static_cast<size_t>(keep - 1));
    m_uBytesCopied += static_cast<size_t>(unread) + 1;
    keep = 1;
  }
  const size_t need = m_Growing.size() + static_cast<size_t>(n);
  if (need > m_Growing.capacity()) {
    m_uBytesCopied += m_Growing.size();
    m_Growing.reserve(std::max(need, 2 * m_Growing.capacity()));
  }
  m_Growing.append(more ? more : "", static_cast<size_t>(n));
  m_uBytesCopied += static_cast<size_t>(n);
  m_lTagStart = keep;
  m_lTagEnd = keep - 1;
  m_lTextStart = keep;
  m_lNameLen = 0;
  m_fFreshScan = true;
  m_lNoBlockEnd[0] = m_lNoBlockEnd[1] = -1;
  m_lNoBlockEndLen = -1;
}

String _HTMLSource::slice(long from, long to) const {
  if (!m_fGrowing) return m_strSource.subString(from, to);
  const long len = textLength();
  if (from < 0) from = 0;
  if (to > len) to = len;
  if (from >= to) return String();
  return String(m_Growing.data(), from, to);
}
