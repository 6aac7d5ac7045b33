// The feed converter over arbitrary bytes in both layouts (the first byte
// picks it): the page is a terminated text, and whatever the feed holds, no
// tag that embeds content or redirects reaches it except the page head's
// own refresh directive. The name resolver is fed the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "signage/feed/RSSPage.h"

namespace {

void require(bool ok) {
  if (!ok) abort();
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// The page's tokenizer ends a tag name at a blank or the ">".
bool endsName(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>'; }

// True when page[at] starts the tag "<name" or "</name".
bool tagAt(const std::string& page, size_t at, const char* name) {
  size_t i = at + 1;
  if (i < page.size() && page[i] == '/') ++i;
  const size_t n = strlen(name);
  if (page.size() - i < n) return false;
  for (size_t k = 0; k < n; ++k)
    if (lowerAscii(page[i + k]) != name[k]) return false;
  return i + n == page.size() || endsName(page[i + n]);
}

void checkPage(const std::string& page) {
  static const char* kDropped[] = {"object", "embed", "iframe", "applet", "frameset",
                                   "frame",  "link",  "base"};
  static const std::string kRefresh = "\n<head><META http-equiv=\"refresh\" content=\"";
  for (size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
    for (const char* name : kDropped) require(!tagAt(page, at, name));
    if (tagAt(page, at, "meta")) require(at >= 7 && page.compare(at - 7, kRefresh.size(), kRefresh) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int layout = data[0] & 1;
  const std::string feed(reinterpret_cast<const char*>(data) + 1, size - 1);
  (void)tagRSSName2ID(feed.data(), static_cast<long>(feed.size()));
  char* page = parseRSS(String(feed.data(), 0, static_cast<long>(feed.size())), "http://127.0.0.1/\"f.xml", layout);
  if (page) {
    checkPage(std::string(page));
    free(page);
  }
  return 0;
}
