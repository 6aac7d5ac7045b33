/*
 * Sorts what a page load brings by three kinds of evidence: the Content-Type value, a file's
 * extension and the body's own bytes. contentTypeId and brGetFileType reduce the first two to
 * small ids, which readyMessageFor and readyMessageForFile turn into the message to post, looking
 * at the bytes where the id does not settle the matter. A result of 0 means that no ready message
 * fits. The functions keep no state between calls.
 */
#include "browser/load/ContentKinds.h"

#include <cctype>
#include <strings.h>

#include <cstring>

#include "browser/media/MediaFiles.h"
#include "webbase/image/Image.h"
#include "webbase/text/Buffer.h"
#include "webbase/text/StdTool.h"

namespace {

// The texts must be lower case: only the value under test is lowered before the comparison.
struct Prefix {
  const char* text;
  int id;
};

// Main types, then the refinements of text, video and application.
constexpr Prefix kMainTypes[] = {{"image/", 0}, {"text/", 10}, {"video/", 20}, {"audio/", 30}, {"application/", 40}};
constexpr Prefix kTextTypes[] = {{"text/html", 11}, {"text/xml", 12}};
constexpr Prefix kVideoTypes[] = {{"video/x-ms-asf", 21}};
constexpr Prefix kAppTypes[] = {{"application/rss+xml", 41}, {"application/xml", 41}, {"application/x-mplayer2", 42}};

bool startsWithNoCase(const char* value, size_t n, const char* prefix) {
  const size_t len = std::strlen(prefix);
  if (n < len) return false;
  for (size_t i = 0; i < len; ++i)
    if (std::tolower(static_cast<unsigned char>(value[i])) != prefix[i]) return false;
  return true;
}

template <size_t N>
int firstMatch(const char* value, size_t n, const Prefix (&table)[N], int none) {
  for (const Prefix& p : table)
    if (startsWithNoCase(value, n, p.text)) return p.id;
  return none;
}

}  // namespace

// Two passes: the main type first, then its refinements, with the main id as fallback. "Text/HTML;
// charset=utf-8" matches "text/" (10), then "text/html" (11); "text/plain" finds no refinement and
// stays 10. Parameters after the type do no harm, since only the prefix counts.
int contentTypeId(const char* value, size_t n) {
  if (!value) return -1;
  const int id = firstMatch(value, n, kMainTypes, -1);
  switch (id) {
    case 10: return firstMatch(value, n, kTextTypes, 10);
    case 20: return firstMatch(value, n, kVideoTypes, 20);
    case 40: return firstMatch(value, n, kAppTypes, 40);
    default: return id;
  }
}

bool contentTypeAccepted(int id) {
  return id == -1 || id == 0 || id == 10 || id == 11 || id == 12 || id == 21 || id == 41;
}

bool contentTypePlayed(int id) { return id == 20 || id == 30 || id == 42; }

int brGetFileType(const char* path) {
  static const char* const kHtml[] = {"html", "htm", "shtml", "shtm", "asp", "jsp"};
  static const char* const kImage[] = {"gif", "jpg", "png", "bmp"};
  if (!path) return -1;
  const char* ext = StdTool::getFileExName(path, static_cast<long>(std::strlen(path)));
  if (!ext || !*ext) return -1;
  for (const char* e : kHtml)
    if (strcasecmp(ext, e) == 0) return 1;
  for (const char* e : kImage)
    if (strcasecmp(ext, e) == 0) return 2;
  if (strcasecmp(ext, "txt") == 0) return 3;
  return 4;
}

// Counts in state how many characters of the tag have matched. After a mismatch only '<' can begin
// a new match, as it occurs nowhere else in the tag: in "<<html>x" the second '<' sets state back
// to 1 and the tag is still found.
int hasHtmlTag(const unsigned char* data, size_t n) {
  static const char kTag[] = "<html>";
  size_t state = 0;
  for (size_t i = 0; i < n; ++i) {
    const int c = std::tolower(data[i]);
    if (c == kTag[state]) {
      if (++state == 6) return i + 1 < n ? 1 : 0;
    } else {
      state = c == '<' ? 1 : 0;
    }
  }
  return 0;
}

int hasHtmlTag(const _Buffer& buffer) {
  return buffer.m_pData && buffer.m_lSize > 0
             ? hasHtmlTag(reinterpret_cast<const unsigned char*>(buffer.m_pData), static_cast<size_t>(buffer.m_lSize))
             : 0;
}

bool isImageBody(const unsigned char* data, size_t n) {
  if (!data || n == 0) return false;
  const long len = static_cast<long>(n);
  return _Image::isGif(data, len) || _Image::isJPG(data, len) || _Image::isPNG(data, len) || _Image::isBMP(data, len);
}

// The order decides: a declared HTML page stays HTML whatever its bytes, while a GIF sent as
// text/plain (10) becomes an image page because the bytes are tested before the switch.
long readyMessageFor(int id, const unsigned char* data, size_t n) {
  if (id == 11) return BROWSER_HTMLDOC_NOTIFY;
  if (id == 0 || isImageBody(data, n)) return BROWSER_IMAGEDOC_NOTIFY;
  switch (id) {
    case -1: return data && hasHtmlTag(data, n) ? long{BROWSER_HTMLDOC_NOTIFY} : 0L;
    case 10: return BROWSER_TEXTDOC_NOTIFY;
    case 12:
    case 41: return BROWSER_XMLDOC_NOTIFY;
    case 21: return BROWSER_ASXDOC_NOTIFY;
    default: return 0;
  }
}

long readyMessageForFile(int kind, const unsigned char* data, size_t n) {
  switch (kind) {
    case 1: return BROWSER_HTMLDOC_NOTIFY;
    case 2: return BROWSER_IMAGEDOC_NOTIFY;
    case 3: return BROWSER_TEXTDOC_NOTIFY;
    default: return isImageBody(data, n) ? long{BROWSER_IMAGEDOC_NOTIFY} : 0L;
  }
}

long readyMessageForFileName(const char* path) {
  if (!path) return 0;
  if (brIsAsx(path, -1)) return BROWSER_ASXDOC_NOTIFY;
  const char* ext = StdTool::getFileExName(path, static_cast<long>(std::strlen(path)));
  if (ext && (strcasecmp(ext, "xml") == 0 || strcasecmp(ext, "rss") == 0)) return BROWSER_XMLDOC_NOTIFY;
  return 0;
}

// Digits beyond the bound are still checked but no longer added, so "3000000000" returns
// 300000000, which is still above kLoadSizeCap. The last step taken gives at most 2097151999,
// which fits a 32-bit long too. A sign or blank gives -1.
long contentLengthOf(const String& value) {
  if (value.isEmpty()) return 0;
  const char* p = value.data();
  long total = 0;
  for (long i = 0; i < value.length(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(p[i]))) return -1;
    // Held below the cap's ten-fold: anything above the cap is refused alike.
    if (total < 100L * kLoadSizeCap) total = total * 10 + (p[i] - '0');
  }
  return total;
}
