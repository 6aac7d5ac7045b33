// The head records (META, LINK, SCRIPT, STYLE) from arbitrary attribute
// texts, and the meta record's Content-Type and refresh readers over
// arbitrary values, several times on one record.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "layout/elements/HeadElements.h"
#include "layout/fuzz/FuzzAttributes.h"
#include "layout/tree/MetaInfor.h"

namespace {

// One attribute text is given to all four record types in turn, so each reader also meets names
// meant for the others. A single meta-information record then takes a run of arbitrary values, its
// state carrying over from one parse to the next.
const char* const kParts[] = {
    " HTTP-EQUIV=", " content=", " charset=", " href=", " rel=", " type=", " title=", " media=", " src=",
    " language=", " drawfocus=", "'", "\"", "=", " ", ";", "refresh", "Content-Type", "StyleSheet", "text/css",
    "utf-8", "BIG5", "5; URL=next.htm", "text/html; charset=utf-8", "&amp;", "&#65;", "http://x/", "../a.css",
    "file:///a", "99999999999",
};

// Passes the size explicitly, so bytes after an embedded NUL are kept.
String stringOf(const std::string& s) { return String(s.c_str(), 0, static_cast<long>(s.size())); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const String attr = stringOf(fuzzAttributeText(in, kParts, 16));
  _TagMeta meta;
  meta.parseAttribute(attr);
  _TagLink link;
  link.parseAttribute(attr, stringOf(in.ConsumeRandomLengthString(32)));
  (void)link.m_url.getHref();
  _TagScript script;
  script.parseAttribute(attr);
  _TagStyle style;
  style.parseAttribute(attr);
  _MetaInfor record;
  // Ends because each pass uses up at least one byte while any remain.
  while (in.remaining_bytes() > 0) {
    const String value = stringOf(in.ConsumeRandomLengthString(48));
    if (in.ConsumeBool())
      record.parseContentType(value);
    else
      record.parseRefresh(value);
  }
  // The META content goes through both readers whatever its HTTP-EQUIV said, on top of the state
  // left by the loop.
  record.parseRefresh(meta.m_strContent);
  record.parseContentType(meta.m_strContent);
  return 0;
}
