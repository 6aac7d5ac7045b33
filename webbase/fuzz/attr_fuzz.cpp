// Attribute value parsers, character data, references, charsets and colours
// over arbitrary bytes. Output buffers are exactly as large as the callers'
// contracts say, so any write past them is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "webbase/markup/HTMLAttr.h"
#include "webbase/markup/HTMLCDATA.h"
#include "webbase/markup/HTMLCharSet.h"
#include "webbase/markup/HTMLColor.h"

namespace {

void require(bool ok) {
  if (!ok) abort();
}

// Every parser at every attribute name, the way element readers call them.
void readAttributes(const String& attr) {
  const long len = attr.length();
  long pos = 0, end = 0;
  long steps = 0;
  while (_HTMLAttr::getLToken(pos, end, attr)) {
    require(pos >= 0 && pos < end && end <= len && ++steps <= len);
    if (steps > 64) {
      // Enough names for one input: the rest only proves the walk ends.
      pos = end + 1;
      continue;
    }
    long number = 0, from = 0, to = 0, coords[4];
    String text;
    char code = 0;
    long at = end;
    _HTMLAttr::parseNumber(at, attr, number);
    require(at >= 0 && at <= len);
    at = end;
    _HTMLAttr::parsePercentage(at, attr, number);
    at = end;
    _HTMLAttr::parseRelativeNumber(at, attr, number);
    at = end;
    _HTMLAttr::parseCoordFormat(at, attr, coords);
    at = end;
    _HTMLAttr::parseTimeFormat(at, attr, from, to);
    at = end;
    _HTMLAttr::parseString(at, attr, text);
    require(text.length() <= len);
    at = end;
    _HTMLAttr::parseURLString(at, attr, text);
    at = end;
    _HTMLAttr::parseAlign(at, attr, code, 5);
    at = end;
    _HTMLAttr::parseAlign2(at, attr, code, 0);
    at = end;
    _HTMLAttr::parseIAlign(at, attr, code);
    at = end;
    _HTMLAttr::parseVAlign(at, attr, code);
    at = end;
    _HTMLAttr::parseBrClear(at, attr, code);
    require(at >= 0 && at <= len);
    pos = end + 1;
  }
}

void convertText(const char* bytes, long n) {
  for (auto make : {_HTMLCDATA::create, _HTMLCDATA::createSkipSemicolon}) {
    for (bool keep : {false, true}) {
      std::unique_ptr<char[]> copy(make(bytes, n, keep));
      require(copy != nullptr);
    }
  }
  std::unique_ptr<char[]> out(new char[static_cast<size_t>(n) + 1]);
  for (auto translate : {_HTMLCDATA::trans_killspace, _HTMLCDATA::trans_preformat}) {
    for (bool reverse : {false, true}) {
      char* start = translate(bytes, out.get(), static_cast<int>(n), reverse, 0);
      require(start >= out.get() && start <= out.get() + n);
      require(strlen(start) <= static_cast<size_t>(out.get() + n - start));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so reading one byte too far is caught.
  std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
  if (size) memcpy(bytes.get(), data, size);
  const long n = static_cast<long>(size);
  readAttributes(String(bytes.get(), 0, n));
  convertText(bytes.get(), n);
  long used = 0;
  _HTMLCharSet::getCharReferValue(bytes.get(), n, used);
  require(used >= 0 && used <= n);
  _HTMLCharSet::getCharReferValueSkipSemicolon(bytes.get(), n, used);
  require(used >= 0 && used <= n);
  _HTMLCharSet::getCharsetID(bytes.get(), n);
  _HTMLCOLOR::colorString2Value(bytes.get(), n);
  _HTMLCOLOR::CSScolorString2Value(bytes.get(), n);
  return 0;
}
