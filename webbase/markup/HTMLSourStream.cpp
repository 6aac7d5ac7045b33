#include "webbase/markup/HTMLSourStream.h"

#include <memory>
#include <utility>

#include "webbase/markup/TagNames.h"

_HTMLSourStream::~_HTMLSourStream() { deleteChunks(); }

void _HTMLSourStream::deleteChunks() {
  while (m_lsSource.m_nCount > 0) delete m_lsSource.removeHead();
  m_Inserted.clear();
}

void _HTMLSourStream::takeInsertedText() {
  if (m_Inserted.empty()) return;
  if (m_lsSource.m_nCount >= 2) {
    auto* inserted = static_cast<_HTMLSource*>(m_lsSource.m_pLast->m_pObject);
    const size_t before = inserted->bytesCopied();
    inserted->keepUnreadAndAppend(m_Inserted.data(), static_cast<long>(m_Inserted.size()));
    m_uBytesCopied += inserted->bytesCopied() - before;
  }
  m_Inserted.clear();
}

// Inserted text (the second chunk) is read before the rest of the page.
int _HTMLSourStream::chunksInReadOrder(_HTMLSource* order[2]) {
  takeInsertedText();
  if (m_lsSource.m_nCount <= 0) return 0;
  auto* first = static_cast<_HTMLSource*>(m_lsSource.m_pFirst->m_pObject);
  if (m_lsSource.m_nCount == 1) {
    order[0] = first;
    return 1;
  }
  order[0] = static_cast<_HTMLSource*>(m_lsSource.m_pLast->m_pObject);
  order[1] = first;
  return 2;
}

int _HTMLSourStream::add(const String& text) {
  if (m_lsSource.m_nCount >= 2) {
    if (text.data()) {
      if (m_Inserted.size() + static_cast<size_t>(text.length()) > m_Inserted.capacity())
        m_uBytesCopied += m_Inserted.size();
      m_Inserted.append(text.data(), static_cast<size_t>(text.length()));
      m_uBytesCopied += static_cast<size_t>(text.length());
    }
    return m_lsSource.m_nCount;
  }
  auto source = std::make_unique<_HTMLSource>(text, tagName2ID);
  const int count = m_lsSource.addTail(source.get());
  source.release();
  return count;
}

// The tag src has just read: its attribute text, after the name up to ">".
inline void _HTMLSourStream::takeAttributes(const _HTMLSource& src, _TagInfor* tag) {
  const long from = src.m_lTagStart + src.m_lNameLen + 1 + (tag->m_fClose ? 1 : 0);
  if (src.m_lNameLen > 0 && from < src.m_lTagEnd) {
    src.sliceInto(from, src.m_lTagEnd, tag->m_strAttr);
  } else {
    tag->m_strAttr.viewOf(tag->m_strAttr, 0, 0);
  }
}

int _HTMLSourStream::endOfStream(_TagInfor* tag, bool textSet) {
  deleteChunks();
  // The text after the last token stays with the end.
  if (!textSet) tag->m_strText = String();
  tag->m_strAttr = String();
  tag->m_nTagID = TAG_STREAM_END;
  return 0;
}

int _HTMLSourStream::getNextTag(_TagInfor* tag) {
  if (!tag) {
    _TagInfor scratch;
    return getNextTag(&scratch);
  }
  // The token's texts are views of the page the tag held already (from the
  // token before): their bounds move without counter changes, and a text the
  // token lacks becomes an empty view.
  if (m_lsSource.m_nCount == 1) {
    // The page alone, as until a script writes: no order of chunks to settle
    // and no text to join.
    _HTMLSource& src = *static_cast<_HTMLSource*>(m_lsSource.m_pFirst->m_pObject);
    if (src.isEmpty()) return endOfStream(tag, false);
    const int found = src.getNextTag(tag);
    const bool text = src.m_lTextStart < src.m_lTagStart;
    if (text)
      src.sliceInto(src.m_lTextStart, src.m_lTagStart, tag->m_strText);
    else if (found)
      tag->m_strText.viewOf(tag->m_strText, 0, 0);
    if (!found) return endOfStream(tag, text);
    takeAttributes(src, tag);
    return 1;
  }
  bool textSet = false;
  _HTMLSource* order[2];
  const int chunks = chunksInReadOrder(order);
  if (chunks == 0) {
    tag->m_strText = String();
    tag->m_strAttr = String();
    return 0;
  }
  for (int c = 0; c < chunks; ++c) {
    _HTMLSource* src = order[c];
    if (src->isEmpty()) continue;
    const int found = src->getNextTag(tag);
    // Trailing text of the inserted chunk and leading text of the page join.
    if (src->m_lTextStart < src->m_lTagStart) {
      if (!textSet || tag->m_strText.isEmpty()) {
        src->sliceInto(src->m_lTextStart, src->m_lTagStart, tag->m_strText);
      } else {
        tag->m_strText += src->slice(src->m_lTextStart, src->m_lTagStart);
      }
      textSet = true;
    }
    if (!found) continue;
    if (!textSet) tag->m_strText.viewOf(tag->m_strText, 0, 0);
    takeAttributes(*src, tag);
    return 1;
  }
  return endOfStream(tag, textSet);
}

int _HTMLSourStream::rawScan(const char* endTag, long n, String& out, bool script) {
  out = String();
  _HTMLSource* order[2];
  const int chunks = chunksInReadOrder(order);
  for (int c = 0; c < chunks; ++c) {
    _HTMLSource* src = order[c];
    long commentEnd = 0;
    const int found = script ? src->getScriptUntil(endTag, n, commentEnd) : src->getNextUntilSkipMask(endTag, n);
    // A script's text stops at its "-->": what follows it is not script.
    const long end = commentEnd > 0 ? commentEnd : src->m_lTagStart;
    if (src->m_lTextStart < end) out += src->slice(src->m_lTextStart, end);
    if (found) return 1;
  }
  deleteChunks();
  return 0;
}

int _HTMLSourStream::getScriptUntil(const char* endTag, long n, String& out) {
  return rawScan(endTag, n, out, true);
}

int _HTMLSourStream::getNextUntilSkipMask(const char* endTag, long n, String& out) {
  return rawScan(endTag, n, out, false);
}
