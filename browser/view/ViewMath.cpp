// The arithmetic of paging and timers and the pages a view makes of text
// and pictures.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/view/HtmlDocView.h"

namespace {

// Escaped so that the text shows as written and a path stays inside its
// attribute; a NUL ends the text.
void escapeInto(std::string& out, const char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    switch (data[i]) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\0': return;
      default: out += data[i];
    }
  }
}

}  // namespace

PageSpan pageDown(long top, long bottom, long step, long pageHeight, long viewHeight) {
  if (bottom >= pageHeight - 1) return {top, bottom, false};
  top += step, bottom += step;
  // The last row of the page is H - 1.
  if (bottom > pageHeight - 1) {
    bottom = pageHeight - 1;
    top = std::max<long>(0, pageHeight - viewHeight);
  }
  return {top, bottom, true};
}

PageSpan pageUp(long top, long bottom, long step, long viewHeight) {
  if (top <= 0) return {top, bottom, false};
  top -= step, bottom -= step;
  if (top < 0) top = 0, bottom = viewHeight - 1;
  return {top, bottom, true};
}

PageSpan pageEnd(long top, long bottom, long pageHeight, long viewHeight) {
  if (bottom >= pageHeight - 1) return {top, bottom, false};
  return {std::max<long>(0, pageHeight - viewHeight), pageHeight - 1, true};
}

int refreshTicks(long seconds) {
  // Beyond the longest timer anyway: no product that could overflow.
  if (seconds >= INT_MAX / 100) return INT_MAX;
  const int64_t ticks = static_cast<int64_t>(seconds) * 100;
  return static_cast<int>(std::clamp<int64_t>(ticks, 1, INT_MAX));
}

String textPageOf(const char* data, long n) {
  std::string page = "<PRE>";
  if (data && n > 0) escapeInto(page, data, static_cast<size_t>(n));
  return String(page.c_str());
}

String imagePageOf(const char* path) {
  std::string page = "<BODY><img border=\"0\" src=\"";
  if (path) escapeInto(page, path, std::strlen(path));
  page += "\"></BODY>";
  return String(page.c_str());
}

