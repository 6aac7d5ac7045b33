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
#include "webbase/markup/TagInfor.h"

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
  // left over.
  int getNextTag(_TagInfor* tag);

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
