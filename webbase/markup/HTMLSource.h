// The markup tokenizer every reader of the system uses (the HTML parser, the
// channel-list, VOD-page and RSS readers, the SELECT/OBJECT readers). It is
// not an HTML5 tokenizer: it finds the next "<" that starts a tag, a comment
// or a bracketed block and says where the tag and the text before it lie;
// the meaning of a tag name is left to the reader's resolver.
//
// Readers use the public positions directly, over text() (m_strSource unless
// text was appended). After getNextTag() returned 1:
//   text before the token  = text()[m_lTextStart, m_lTagStart)
//   tag name               = m_lNameLen bytes from m_lTagStart + 1 (+ 1 more
//                            for a closing tag)
//   attribute text         = after the name up to m_lTagEnd (exclusive)
#pragma once

#include <cstddef>
#include <string>

#include "webbase/text/ObList.h"
#include "webbase/text/String.h"
#include "webbase/markup/TagEnd.h"
#include "webbase/markup/TagInfor.h"
#include "webbase/markup/TagNameHash.h"
#include "webbase/markup/TagNames.h"

// Maps a tag name (not NUL-terminated: read only `length` bytes) to an id,
// -1 when unknown.
typedef int (*TagName2IDFunc)(const char* name, long length);

class _HTMLSource : public _Object {
 public:
  _HTMLSource(const String& text, TagName2IDFunc resolver);
  ~_HTMLSource() override = default;

  // True once the scan position or the token end has reached the text end.
  int isEmpty() const {
    const long len = textLength();
    return (m_lTagStart >= len || m_lTagEnd >= len) ? 1 : 0;
  }

  // 1 with the next token (positions set, m_nTagID and m_fClose written);
  // 0 at the end of the text, where [m_lTextStart, m_lTagStart) is the text
  // left over. The common token is read inline, so a reader's loop keeps
  // the scan's constants in registers and pays no call for it.
  int getNextTag(_TagInfor* tag) { return readCommonTag(tag) ? 1 : readNextToken(tag); }

  // Raw text up to "<" + endTag (e.g. "/TITLE"), comments skipped. On 1,
  // [m_lTextStart, m_lTagStart) is the raw text and m_lTagStart/m_lTagEnd are
  // the end tag's "<" and ">".
  int getNextUntilSkipMask(const char* endTag, long n);

  // The same for script and style text, which ends at the first end tag
  // whatever quotes or comments come before it. commentEnd gets the index of
  // the first "-->" before that end tag, 0 when none.
  int getScriptUntil(const char* endTag, long n, long& commentEnd);

  // Appends n bytes of more behind the unread rest, and the scan starts
  // afresh at the rest's first byte. The bytes already read are dropped once
  // they outweigh the unread rest, so a growing chunk stays within twice what
  // is unread, and appends and reads cost time in the bytes appended,
  // however far the reader lags behind.
  void keepUnreadAndAppend(const char* more, long n);

  // The text the scans run over: m_strSource, or once text was appended the
  // chunk's own growing buffer (m_strSource is then empty).
  const char* text() const { return m_fGrowing ? m_Growing.data() : m_strSource.data(); }
  long textLength() const { return m_fGrowing ? static_cast<long>(m_Growing.size()) : m_strSource.length(); }
  // text()[from, to): a view sharing m_strSource, or a copy of appended text,
  // whose buffer is reused.
  String slice(long from, long to) const;
  // out = slice(from, to), moving out's bounds alone when it already views
  // this page. Inline: readers call it for every token.
  void sliceInto(long from, long to, String& out) const {
    if (m_fGrowing)
      out = slice(from, to);
    else
      out.viewOf(m_strSource, from, to);
  }
  // Bytes keepUnreadAndAppend has copied in all: appended, moved to the
  // front, or moved by the buffer's growth.
  size_t bytesCopied() const { return m_uBytesCopied; }

  String m_strSource;
  long m_lTagStart = 0;
  long m_lTagEnd = -1;
  long m_lTextStart = 0;
  long m_lNameLen = 0;
  TagName2IDFunc m_pfnName2ID;

 private:
  // The token after a tag's ">" when it is a short text run then "<name>",
  // "</name>" or a name and attributes, well before the text's end: true
  // with it read, false with nothing changed for readNextToken.
  bool readCommonTag(_TagInfor* tag);
  // Any token, the way getNextTag reads it.
  int readNextToken(_TagInfor* tag);
  // The token whose "<" is at i, by kind: a tag (end, name and id), a
  // comment, a "<%" or "<?" block. Each returns what getNextTag returns.
  int readTag(const char* s, long len, long i, _TagInfor* tag);
  int readComment(const char* s, long len, long i, _TagInfor* tag);
  int readBlock(const char* s, long len, long i, _TagInfor* tag);
  bool startRawScan(const char*& s, long& len);
  long findBlockEnd(const char* s, long len, long from, char mark);
  long endTagAt(const char* s, long len, long i, const char* endTag, long n, long& noGreaterFrom) const;
  // The raw scans end on an end tag found at i: it becomes the token.
  bool takeEndTag(const char* s, long len, long i, const char* endTag, long n, long& noGreaterFrom);

  // A "<%" or "<?" that never closes is handed back as text and the scan
  // goes on after it; remembering where no closing pair can follow keeps a
  // page full of them from being searched to its end once per "<".
  long m_lNoBlockEnd[2] = {-1, -1};
  long m_lNoBlockEndLen = -1;

  std::string m_Growing;
  bool m_fGrowing = false;
  // Set by an append: the next scan starts at m_lTagStart with no token
  // before it, whatever byte precedes that start.
  bool m_fFreshScan = false;
  size_t m_uBytesCopied = 0;
};

inline bool _HTMLSource::readCommonTag(_TagInfor* tag) {
#if defined(QJN_TAG_NAME_BLOCKS)
  using bytescan::bits16;
  using bytescan::load16;
  using bytescan::same16;
  const char* s = text();
  const long len = textLength();
  const long p = m_lTagEnd;
  if (!tag || m_fFreshScan || p <= 0 || p >= len || m_lTagStart >= len || s[p] != '>') return false;
  // The "<" within sixteen bytes, followed by a letter or "/".
  const long from = p + 1;
  if (from + 16 >= len) return false;
  const unsigned lt = bits16(same16(load16(s + from), '<'));
  if (!lt) return false;
  const long i = from + __builtin_ctz(lt);
  const bool close = s[i + 1] == '/';
  if (!close && static_cast<unsigned char>((s[i + 1] | 0x20) - 'a') >= 26) return false;
  // The name ends within sixteen bytes of the "<" at ">" or a blank; a
  // control byte other than a blank, an "=" and a longer name take the full
  // path. The block is read from the byte after the "<" whether or not a "/"
  // comes first (no stop is a "/"), so its load waits on nothing but the "<".
  if (i + 17 > len) return false;
  const __m128i block = load16(s + i + 1);
  const unsigned stops = bytescan::nameStopCandidates(block);
  if (!stops) return false;
  const long nameStart = close ? i + 2 : i + 1;
  long gt = i + 1 + __builtin_ctz(stops);
  const long n = gt - nameStart;
  const char stop = s[gt];
  if (stop != '>') {
    if (!tagscan::isBlank(stop)) return false;
    gt = tagscan::findTagEnd(s, len, gt);
    if (gt < 0) return false;
  }
  m_lTextStart = from;
  m_lTagStart = i;
  m_lTagEnd = gt;
  m_lNameLen = n;
  tag->m_fClose = close ? 1 : 0;
  if (n == 0)
    tag->m_nTagID = TAG_UNKNOWN;
  else if (m_pfnName2ID == tagName2ID)
    tag->m_nTagID = tagnames::idOfBlock(close ? _mm_srli_si128(block, 1) : block, n);
  else
    tag->m_nTagID = m_pfnName2ID ? m_pfnName2ID(s + nameStart, n) : TAG_UNKNOWN;
  return true;
#else
  (void)tag;
  return false;
#endif
}
