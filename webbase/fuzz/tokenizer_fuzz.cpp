// The markup tokenizers over arbitrary bytes. The first byte steers: its low
// four bits place the split between the page and the text a script writes
// in pieces after the first tokens (0: nothing inserted), bit 0x10 runs the
// raw scans at SCRIPT, STYLE and TITLE tags. Positions are checked against
// the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "webbase/markup/HTMLSourStream.h"
#include "webbase/markup/HTMLSource.h"
#include "webbase/markup/TagNames.h"

namespace {

void require(bool ok) {
  if (!ok) abort();
}

void walkSource(const String& text, bool rawScans) {
  _HTMLSource src(text, tagName2ID);
  const long len = text.length();
  _TagInfor tag;
  long lastEnd = -1;
  while (src.getNextTag(&tag)) {
    require(src.m_lTagStart >= 0 && src.m_lTagStart <= src.m_lTagEnd && src.m_lTagEnd <= len);
    require(src.m_lTagEnd > lastEnd);  // always forward
    lastEnd = src.m_lTagEnd;
    require(src.m_lNameLen == 0 || src.m_lTagStart + 1 + src.m_lNameLen <= src.m_lTagEnd);
    if (!rawScans || tag.m_fClose) continue;
    long commentEnd = 0;
    if (tag.m_nTagID == TAG_SCRIPT || tag.m_nTagID == TAG_STYLE) {
      if (src.getScriptUntil("/SCRIPT", 7, commentEnd))
        require(src.m_lTagStart < src.m_lTagEnd && src.m_lTagEnd < len);
      require(commentEnd >= 0 && commentEnd < len);
    } else if (tag.m_nTagID == TAG_TITLE) {
      if (src.getNextUntilSkipMask("/TITLE", 6))
        require(src.m_lTagStart < src.m_lTagEnd && src.m_lTagEnd < len);
    }
    lastEnd = src.m_lTagEnd;
  }
  require(src.isEmpty());
}

void walkStream(const String& page, const String& inserted, bool rawScans) {
  _HTMLSourStream stream;
  stream.add(page);
  _TagInfor tag;
  long tokens = 0;
  long written = 0;  // how much of the inserted text has been written
  while (stream.getNextTag(&tag)) {
    require(++tokens <= page.length() + inserted.length() + 1);
    if (written < inserted.length()) {
      // Writes after each token, two at a time: the second and every later
      // one go into the inserted chunk, also when it is used up.
      for (int w = 0; w < 2 && written < inserted.length(); ++w) {
        const long piece = 1 + (inserted.length() - written) / 3;
        stream.add(inserted.subString(written, written + piece));
        written += piece;
      }
    }
    require(stream.m_lsSource.m_nCount <= 2);
    if (!rawScans || tag.m_fClose) continue;
    String raw;
    if (tag.m_nTagID == TAG_SCRIPT)
      stream.getScriptUntil("/SCRIPT", 7, raw);
    else if (tag.m_nTagID == TAG_TITLE)
      stream.getNextUntilSkipMask("/TITLE", 6, raw);
  }
  require(tag.m_nTagID == TAG_STREAM_END || stream.m_lsSource.m_nCount == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int control = data[0];
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const long n = static_cast<long>(size - 1);
  const String all(bytes, 0, n);
  const bool rawScans = (control & 0x10) != 0;
  walkSource(all, rawScans);
  const long split = (control & 0x0F) ? n * (control & 0x0F) / 16 : n;
  walkStream(all.subString(0, split), all.subString(split, n), rawScans);
  return 0;
}
