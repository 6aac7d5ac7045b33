// Running-text and message files over arbitrary bytes: the converted text
// keeps whole characters and no line break, the lines hold no line end but a
// leading CR, and every UTF-8 character comes from at most one input byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "signage/content/MarqueeText.h"
#include "signage/content/MessageLines.h"
#include "signage/documents/ChannelRecords.h"
#include "webbase/text/ObList.h"

namespace {

void checkMarquee(const char* data, int size) {
  MarqueeText text = convertMarqueeText(data, size);
  if (text.bytes.size() % text.charSize() != 0) abort();
  if (text.bytes.size() > static_cast<size_t>(size)) abort();
  if (text.style == kMarqueeStyle8Bit)
    for (char c : text.bytes)
      if (c == '\r' || c == '\n' || c == '\t') abort();
}

void checkLines(const char* data, int size) {
  for (const std::string& line : splitMessageLines8(data, size))
    for (size_t i = 0; i < line.size(); ++i)
      if (line[i] == '\n' || (line[i] == '\r' && i > 0)) abort();
  const std::u16string decoded = decodeMessageUtf8(data, size);
  if (decoded.size() > static_cast<size_t>(size)) abort();
  for (const std::u16string& line : splitMessageLines16(decoded))
    if (line.empty()) abort();
  for (bool utf8 : {false, true}) {
    _ObList* list = buildMessageLines(data, size, utf8);
    deleteListObjects(list);
    delete list;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* text = reinterpret_cast<const char*>(data);
  const int n = static_cast<int>(size);
  checkMarquee(text, n);
  checkLines(text, n);
  return 0;
}
