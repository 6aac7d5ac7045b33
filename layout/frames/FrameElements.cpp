/*
 * Turns the attributes of frameset and frame nodes into plain numbers, flags and strings. For a
 * rows or cols list, parseROWCOL cuts the value into tokens, sizeEntry codes each as one number
 * whose range tells its kind, and normalise then adjusts the shares. _TagFrameSet::parseAttribute
 * finally replaces a list without a second entry by a single weight. refusedFrameSource stands
 * apart from the records and decides whether a frame's address may be loaded.
 */
#include "layout/frames/FrameElements.h"

#include <climits>
#include <string>
#include <utility>

#include "layout/tree/AttributeWalk.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/UntrustedRefusal.h"
#include "toolkit/draw/Colors.h"
#include "webbase/text/StdTool.h"
#include "webbase/url/URL.h"

namespace {

bool is(const String& name, const char* known) { return name.equalsIgnoreCase(String(known)); }

// Saturates instead of wrapping, so a huge number keeps its sign and with it its kind in the size
// lists.
int32_t toInt32(long long v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t numberOf(long& end, const String& attr) {
  long n = 0;
  _HTMLAttr::parseNumber(end, attr, n);
  return toInt32(n);
}

bool isYes(long& end, const String& attr) {
  String value;
  _HTMLAttr::parseString(end, attr, value);
  return value.equalsIgnoreCase(String("yes"));
}

// One entry of a rows or cols list from its token (blanks trimmed).
int32_t sizeEntry(const char* s, long n) {
  // A percentage is stored as its negative: "25%" becomes -25. Above 1000 the entry is -1001, the
  // same as a bare "*".
  if (n > 0 && s[n - 1] == '%') {
    const int v = StdTool::atoi(s, n - 1);
    if (v == -1) return kFrameSizeEmpty;
    return v <= 1000 ? -v : -1001;
  }
  if (n > 0 && s[n - 1] == '*') {
    if (n == 1) return kFrameWeightBase - 1;
    const int v = StdTool::atoi(s, n - 1);
    // "3*" becomes -1000 - 3 = -1003. A number below 1 counts as weight 1, and toInt32 catches a
    // sum below the 32-bit range.
    return v >= 1 ? toInt32(static_cast<long long>(kFrameWeightBase) - v) : kFrameWeightBase - 1;
  }
  const int v = StdTool::atoi(s, n);
  // A result of -1 marks the slot empty, which also ends the list for normalise.
  return v == -1 ? kFrameSizeEmpty : v;
}

bool isWeight(int32_t v) { return v <= kFrameWeightBase; }
bool isPercentage(int32_t v) { return v < 0 && v > kFrameWeightBase; }

// Makes the entries up to the first empty one share the whole: pixels adding
// up to exactly 100 become percentages, weights share what the percentages
// leave, percentages alone are scaled to 100.
void normalise(int32_t* sizes) {
  int n = 0;
  while (n < kFrameSizeSlots && sizes[n] != kFrameSizeEmpty) ++n;
  long long weights = 0, percent = 0, pixels = 0, pixelSum = 0;
  for (int i = 0; i < n; ++i) {
    if (isWeight(sizes[i])) ++weights;
    else if (isPercentage(sizes[i])) percent -= sizes[i];
    else ++pixels, pixelSum += sizes[i];
  }
  // "30,70" holds only pixels that add up to 100, so it becomes -30 and -70. percent is then 100
  // and the next test returns.
  if (n > 0 && pixels == n && pixelSum == 100) {
    for (int i = 0; i < n; ++i) {
      percent += sizes[i];
      sizes[i] = -sizes[i];
    }
  }
  // Nothing is left to adjust: the percentages already fill the whole, or there are none and
  // pixels and weights stay as they are.
  if (percent == 100 || percent == 0) return;
  if (weights > 0) {
    // The weights split the remainder equally, whatever their own numbers. For "30%,*,*,*" the
    // share is (30 - 100) / 3 = -23, already in the negative form of a percentage.
    const long long share = (percent - 100) / weights;
    long long rest = percent;
    int last = -1;
    for (int i = 0; i < n; ++i) {
      if (!isWeight(sizes[i])) continue;
      sizes[i] = toInt32(share);
      rest -= share;
      last = i;
    }
    // Integer division can leave a gap, which the last weight takes. In the example rest ends at
    // 30 + 3 * 23 = 99, so the last entry goes from -23 to -24.
    if (rest < 100 && last >= 0) sizes[last] = toInt32(sizes[last] + rest - 100);
    return;
  }
  long long total = 0;
  int last = -1;
  for (int i = 0; i < n; ++i) {
    if (!isPercentage(sizes[i])) continue;
    // "50%,100%" adds up to 150 and scales to 33 and 66. Pixel entries in the same list are passed
    // over and keep their size.
    const long long scaled = -static_cast<long long>(sizes[i]) * 100 / percent;
    sizes[i] = toInt32(-scaled);
    total += scaled;
    last = i;
  }
  // The last percentage takes what rounding lost: 33 + 66 = 99, so -66 becomes -67.
  if (total < 100 && last >= 0) sizes[last] = toInt32(sizes[last] + total - 100);
}

}  // namespace

_TagFrameSet::_TagFrameSet(_Tag* tag) : _TagFrameBeh(tag), m_dwBorderColor(zelBLACK) {
  for (int i = 0; i < kFrameSizeSlots; ++i) m_lRowSizes[i] = m_lColSizes[i] = kFrameSizeEmpty;
}

void _TagFrameSet::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    if (is(name, "frameborder")) {
      if (isYes(end, attr)) m_fBorder = 1;
    } else if (is(name, "framespacing")) {
      m_lFrameSpacing = numberOf(end, attr);
    } else if (is(name, "border")) {
      m_lBorder = numberOf(end, attr);
    } else if (is(name, "bordercolor")) {
      String ignored;  // the border stays black
      _HTMLAttr::parseString(end, attr, ignored);
    } else if (is(name, "cols") || is(name, "rows")) {
      const bool rows = is(name, "rows");
      String value;
      _HTMLAttr::parseString(end, attr, value);
      parseROWCOL(rows, value);
    } else {
      return false;
    }
    return true;
  });
  // A single value of any kind, or none: one row (column) of weight 1.
  for (auto [sizes, count] : {std::pair{m_lRowSizes, &m_nRowCount}, std::pair{m_lColSizes, &m_nColCount}}) {
    // Slot 1 is also empty when the second value could not be used, so the count is set again here
    // instead of trusting the one from parseROWCOL.
    if (sizes[1] != kFrameSizeEmpty) continue;
    *count = 1;
    sizes[0] = kFrameWeightBase - 1;
  }
}

void _TagFrameSet::parseROWCOL(bool rows, const String& value) {
  int32_t* sizes = rows ? m_lRowSizes : m_lColSizes;
  int32_t& count = rows ? m_nRowCount : m_nColCount;
  // Clears the whole list first, so a repeated attribute leaves no entries of the earlier one
  // behind.
  for (int i = 0; i < kFrameSizeSlots; ++i) sizes[i] = kFrameSizeEmpty;
  static const char kDelimiters[] = {',', ';', '"', '\r', '\n', '\t'};
  const char* text = value.data();
  const long n = value.length();
  long position = 0, end = 0;
  int taken = 0;
  // Values beyond the ten slots are dropped.
  while (taken < kFrameSizeSlots &&
         StdTool::getToken(text, n, kDelimiters, static_cast<int>(sizeof kDelimiters), position, end)) {
    long from = position, to = end;
    while (from < to && text[from] == ' ') ++from;
    while (to > from && text[to - 1] == ' ') --to;
    sizes[taken++] = sizeEntry(text + from, to - from);
    // Steps over the delimiter that ended the token.
    position = end + 1;
  }
  count = taken;
  normalise(sizes);
}

_TagFrame::_TagFrame(_Tag* tag) : _TagFrameBeh(tag), m_dwBorderColor(zelBLACK) {}

void _TagFrame::parseAttribute() {
  walkAttributes(m_pTag, [&](const String& name, long& end, const String& attr) {
    if (is(name, "src")) {
      _HTMLAttr::parseString(end, attr, m_strSrc);
    } else if (is(name, "name")) {
      _HTMLAttr::parseString(end, attr, m_strName);
    } else if (is(name, "target")) {
      _HTMLAttr::parseString(end, attr, m_strTarget);
    } else if (is(name, "frameborder")) {
      if (isYes(end, attr)) m_fFrameBorder = 1;
    } else if (is(name, "bordercolor")) {
      String ignored;  // the border stays black
      _HTMLAttr::parseString(end, attr, ignored);
    } else if (is(name, "marginwidth")) {
      m_lMarginWidth = numberOf(end, attr);
    } else if (is(name, "marginheight")) {
      m_lMarginHeight = numberOf(end, attr);
    } else if (is(name, "scrolling")) {
      String value;
      _HTMLAttr::parseString(end, attr, value);
      // Any value but "no" turns scrolling on, "auto" included; without the attribute the flag
      // stays 0.
      m_fScrolling = value.equalsIgnoreCase(String("no")) ? 0 : 1;
    } else if (is(name, "noresize")) {
      m_fNoResize = 1;
      // The presence of the name is enough, but a value after it must still be passed over so that
      // the walk resumes behind it.
      skipAttributeValue(end, attr);
    } else {
      return false;
    }
    return true;
  });
}

bool refusedFrameSource(const _HTMLDocument* doc, const String& url) {
  if (!doc || doc->isTrusted()) return false;
  // "flash_env:" has 10 characters; the length is tested first, and case does not matter.
  const bool setting = url.length() >= 10 && url.subString(0, 10).equalsIgnoreCase(String("flash_env:"));
  if (!setting && _URL(url).getType() != URL_TYPE_FILE) return false;
  refuseOnUntrustedPage(std::string(url.data() ? url.data() : "", static_cast<size_t>(url.length())).c_str());
  return true;
}
