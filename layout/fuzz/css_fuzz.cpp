// The declaration parser, the style-sheet reader with matching, and the
// selector scanners over arbitrary bytes. Every position a scanner hands
// back must stay inside the text, and every walk must end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "layout/css/CSSParser.h"
#include "layout/css/StyleResolver.h"
#include "layout/css/StyleSheetReader.h"
#include "webbase/markup/TagNames.h"

namespace {

void require(bool ok) {
  if (!ok) abort();
}

struct CountingImages : _CSSImageRegistry {
  long calls = 0;
  void addToImgCSSResSet(_Style* rule, const String&) override {
    require(rule != nullptr);
    ++calls;
  }
};

void scanSelectors(const String& text) {
  const long len = text.length();
  long pos = 0, nameEnd = 0, end = 0, rounds = 0;
  // Resuming from end walks the whole text; a few hundred rounds show that.
  while (_CSSParser::getDotRToken(pos, nameEnd, end, text) != 0 && rounds < 256) {
    require(pos >= 0 && pos <= len && nameEnd <= len && end <= len && end >= 0);
    require(++rounds <= len + 1);
    pos = end > pos ? end : pos + 1;
  }
  for (long from = 0; from < len && from < 64; ++from) {
    long p = from, e = -1;
    _CSSParser::getDotRToken(p, nameEnd, e, text);
    require(p <= len && e <= len);
    p = from;
    _CSSParser::skipComment(p, e, text);
    require(p >= from && p <= len);
    String block;
    p = from;
    if (_CSSParser::getProperty(p, e, text, block)) require(p <= e && e <= len);
    p = from;
    String url;
    _CSSParser::parseURLString(p, text, url, from & 1);
    require(p <= len && url.length() <= len);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so reading one byte too far is caught.
  std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
  if (size) memcpy(bytes.get(), data, size);
  const String text(bytes.get(), 0, static_cast<long>(size));

  _StyleInfo info;
  info.parseProperty(text);
  require(info.m_nTagID == kStyleNoTag && info.m_nPriority == 0);

  _StyleChain chain;
  CountingImages images;
  parseStyleSheet(text, chain, String("http://box/"), &images, MediaView{1280, 720});
  long rules = 0;
  for (_Style* r = chain.getHead()->m_pNext; r; r = r->m_pNext) {
    require(r->m_pPrev != nullptr);
    ++rules;
  }
  require(rules == chain.count() && images.calls <= 2 * rules);

  // Every rule's own selector applied to an element of its kind.
  std::unique_ptr<_Style> own;
  long matched = 0;
  for (_Style* r = chain.getHead()->m_pNext; r && matched++ < 64; r = r->m_pNext) {
    const _StyleInfo& s = r->m_info;
    for (int kind : {1, 2, 4, 8}) {
      _Style* got = _StyleResolver::getCSSstyle(chain.getHead(), s.m_nTagID, s.m_strID, s.m_strClass, kind,
                                                s.m_nLinkType);
      _StyleResolver::setCSSstyle(own, got);
    }
  }
  _StyleResolver::copyStyleTo(own, chain.getTail());

  // The text as a media list, for a view that landscape and portrait
  // both get.
  mediaOnScreen(text, MediaView{static_cast<long>(size % 2048), static_cast<long>((size * 7) % 1536)});

  scanSelectors(text);
  return 0;
}
