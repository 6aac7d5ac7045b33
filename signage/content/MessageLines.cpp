/*
 * Turns a message file's bytes into a list of line records. buildMessageLines picks the path:
 * 8-bit text is split as it is, UTF-8 is decoded first and then split on 16-bit units. Both paths
 * share splitLines, and each line is copied into its own malloc block before a record takes it.
 */
#include "signage/content/MessageLines.h"

#include <cstdlib>
#include <cstring>

#include "signage/documents/ChannelRecords.h"
#include "webbase/text/ObList.h"

namespace {

// emit gets half-open ranges. prev becomes '\n' after either kind of break, so in "a\r\nb" the CR
// emits [0, 1), the LF emits nothing and the b moves start to 3.
template <class Unit, class Emit>
void splitLines(const Unit* p, size_t n, bool keepEmpty, Emit emit) {
  size_t start = 0;
  Unit prev = 0;
  for (size_t i = 0; i < n; ++i) {
    const Unit c = p[i];
    const bool lineBreak = c == '\r' || c == '\n';
    if (lineBreak && prev != '\n') {
      if (keepEmpty || i > start) emit(start, i);
      prev = '\n';
      continue;
    }
    if (prev == '\n') start = i;
    prev = c;
  }
  // start moves only at the unit after a break, so after a single final break it still marks the
  // line already emitted; the prev test keeps that line from going out twice.
  if (n > start && prev != '\n') emit(start, n);
}

// Bytes that follow a lead byte of a sequence longer than three.
int longSequenceTail(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 3;
  if (lead >= 0xF8 && lead <= 0xFB) return 4;
  if (lead >= 0xFC && lead <= 0xFD) return 5;
  return 0;
}

char* copyBytes(const void* p, size_t n, size_t extra) {
  char* out = static_cast<char*>(malloc(n + extra));
  if (!out) return nullptr;
  if (n) memcpy(out, p, n);
  if (extra) out[n] = 0;
  return out;
}

}  // namespace

std::vector<std::string> splitMessageLines8(const char* data, int count) {
  std::vector<std::string> lines;
  if (!data || count <= 0) return lines;
  splitLines(data, static_cast<size_t>(count), true,
             [&](size_t from, size_t to) { lines.emplace_back(data + from, to - from); });
  return lines;
}

std::u16string decodeMessageUtf8(const char* data, int count) {
  std::u16string out;
  if (!data || count <= 0) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const size_t n = static_cast<size_t>(count);
  for (size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      i += 1;
    } else if ((b & 0xE0) == 0xC0) {
      if (i + 1 >= n) break;
      // C3 A9 gives 3 << 6 | 0x29, which is 0xE9.
      out.push_back(static_cast<char16_t>(((b & 0x1F) << 6) | (p[i + 1] & 0x3F)));
      i += 2;
    } else if ((b & 0xF0) == 0xE0) {
      if (i + 2 >= n) break;
      out.push_back(static_cast<char16_t>(((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F)));
      i += 3;
    } else {
      const size_t tail = (b & 0xC0) == 0x80 ? 0 : static_cast<size_t>(longSequenceTail(b));
      if (i + tail >= n && tail > 0) break;
      // One 0 stands for the whole sequence, with no surrogate pair made for it; a tail of 0
      // passes just this byte.
      out.push_back(0);
      i += 1 + tail;
    }
  }
  return out;
}

std::vector<std::u16string> splitMessageLines16(const std::u16string& text) {
  std::vector<std::u16string> lines;
  splitLines(text.data(), text.size(), false,
             [&](size_t from, size_t to) { lines.emplace_back(text, from, to - from); });
  return lines;
}

_ObList* buildMessageLines(const char* data, int count, bool utf8) {
  auto* list = new _ObList();
  if (!utf8) {
    for (const std::string& line : splitMessageLines8(data, count)) {
      // A line whose copy cannot be allocated is left out, and the loop goes on with the next.
      if (char* text = copyBytes(line.data(), line.size(), 1)) list->addTail(new _RSSChannelTitle(text, -1));
    }
    return list;
  }
  for (const std::u16string& line : splitMessageLines16(decodeMessageUtf8(data, count))) {
    std::string bytes;
    bytes.reserve(line.size() * 2);
    for (char16_t c : line) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    // The length has to travel with the bytes: 'A' is stored as 41 00, so a zero byte cannot mark
    // the end.
    if (char* text = copyBytes(bytes.data(), bytes.size(), 0))
      list->addTail(new _RSSChannelTitle(text, static_cast<int32_t>(bytes.size())));
  }
  return list;
}
