/*
 * Converts an RSS text into an HTML page in one forward pass over its tags. The scanner names each
 * tag through the resolver at the end, and the writer tracks whether it stands outside, in a
 * channel or in an item. Channel title, build date and refresh time are held back until the
 * channel's first item title, which writes the head; values read later no longer reach that head.
 * Feed texts are escaped or filtered before they join a growing buffer, which is finally handed to
 * the caller.
 */
#include "signage/feed/RSSPage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "signage/feed/FeedText.h"
#include "webbase/markup/HTMLCDATA.h"
#include "webbase/markup/HTMLSource.h"
#include "webbase/text/StdTool.h"

namespace {

// Names by first letter; the per-letter counts give each letter's first
// index.
struct RSSName {
  const char* name;
  int id;
};
// Entries must stay grouped by first letter in alphabetical order. A new name also needs its
// letter's count raised in kLetterCount, or the lookups for later letters read the wrong entries.
constexpr RSSName kNames[] = {
    {"channel", RSS_CHANNEL}, {"description", RSS_DESCRIPTION}, {"font", RSS_FONT},
    {"image", RSS_IMAGE},     {"item", RSS_ITEM},               {"lastBuildDate", RSS_LASTBUILDDATE},
    {"link", RSS_LINK},       {"next", RSS_NEXT},               {"position", RSS_POSITION},
    {"rss", RSS_RSS},         {"title", RSS_TITLE},             {"ttl", RSS_TTL},
};
constexpr int kLetterCount[26] = {0, 0, 1, 1, 0, 1, 0, 0, 2, 0, 0, 2, 0,
                                  1, 0, 1, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0};
int g_letterStart[26];
std::once_flag g_indexOnce;

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A page may grow beyond its feed (escapes lengthen it), but not without
// bound.
constexpr size_t kPageCap = 16u << 20;

// The page as the caller takes it: a malloc'd text that grows by realloc
// (large blocks move without copying) and is handed over without a copy.
class PageBuffer {
 public:
  // The minimum of 64 also means that doubling never starts from zero. A failed malloc leaves
  // data_ null, which ok() and append() report.
  explicit PageBuffer(size_t initial) : cap_(initial < 64 ? 64 : initial) {
    data_ = static_cast<char*>(malloc(cap_));
    if (data_) data_[0] = '\0';
  }
  ~PageBuffer() { free(data_); }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  size_t size() const { return size_; }
  bool ok() const { return data_ != nullptr; }
  // False when memory runs out (the piece is then dropped).
  bool append(const char* text, size_t n) {
    if (!data_) return false;
    // The extra byte is for the terminating NUL. With 60 bytes held and 10 to add, 71 are needed,
    // so a capacity of 64 doubles to 128.
    if (size_ + n + 1 > cap_) {
      size_t cap = cap_;
      while (size_ + n + 1 > cap) cap *= 2;
      // Kept in a separate pointer because a failed realloc leaves the old block valid and still
      // owned here.
      char* grown = static_cast<char*>(realloc(data_, cap));
      if (!grown) return false;
      data_ = grown;
      cap_ = cap;
    }
    memcpy(data_ + size_, text, n);
    size_ += n;
    data_[size_] = '\0';
    return true;
  }
  // The terminated text; the buffer no longer owns it.
  char* release() {
    char* out = data_;
    // The destructor then frees a null pointer, which does nothing.
    data_ = nullptr;
    return out;
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t cap_;
};

class RSSPageWriter {
 public:
  RSSPageWriter(const String& feed, const char* url, int layout)
      : src_(feed, tagRSSName2ID),
        url_(url ? url : ""),
        table_(layout == 0),
        page_(static_cast<size_t>(feed.length()) + 1) {}

  // Null when the feed holds no "rss" element.
  char* convert();

 private:
  // An item's end tag leads back to kInChannel, not to kOutside.
  enum Position { kOutside, kInChannel, kInItem };

  void token(int id, bool close);
  void channelEnd();
  void title();
  void ttl();
  void description();
  bool elementText(const char* endTag, String& text);
  void writeHead();
  void append(const char* text, long n);
  void append(const char* text) { append(text, static_cast<long>(strlen(text))); }
  void append(const std::string& text) { append(text.data(), static_cast<long>(text.size())); }
  static std::string escapedTitle(const String& text);

  _HTMLSource src_;
  std::string url_;
  bool table_;
  Position position_ = kOutside;
  // Already escaped when stored, as is buildDate_, so both are appended as they are.
  std::string channelTitle_;
  std::string buildDate_;
  // In seconds; 0 means that the head gets no refresh tag.
  int refresh_ = 0;
  bool headWritten_ = false;
  PageBuffer page_;
};

// A piece that would take the page past its cap is dropped whole.
void RSSPageWriter::append(const char* text, long n) {
  // Testing n first keeps a negative length from turning into a huge size_t.
  if (n <= 0 || page_.size() + static_cast<size_t>(n) >= kPageCap) return;
  page_.append(text, static_cast<size_t>(n));
}

char* RSSPageWriter::convert() {
  _TagInfor tag;
  // Whatever stands before the rss tag is skipped without being handled.
  do {
    if (!src_.getNextTag(&tag)) return nullptr;
  } while (tag.m_nTagID != RSS_RSS);
  while (src_.getNextTag(&tag)) token(tag.m_nTagID, tag.m_fClose != 0);
  return page_.ok() ? page_.release() : nullptr;
}

void RSSPageWriter::token(int id, bool close) {
  switch (id) {
    case RSS_CHANNEL:
      if (close) {
        channelEnd();
      } else if (position_ == kOutside) {
        // A further channel in the same feed must not show the previous one's title or refresh
        // time.
        channelTitle_.clear();
        refresh_ = 0;
        position_ = kInChannel;
      }
      break;
    case RSS_ITEM:
      position_ = close ? kInChannel : kInItem;
      break;
    case RSS_TITLE:
      if (!close) title();
      break;
    case RSS_TTL:
      if (!close) ttl();
      break;
    case RSS_IMAGE:
      if (!close && position_ == kInChannel) {
        // An RSS image has a title of its own. Reading through to the image's end tag keeps that
        // title from replacing the channel's.
        String skipped;
        elementText("/IMAGE", skipped);
      }
      break;
    case RSS_LASTBUILDDATE:
      // Only the ticker prints the date, so the table page does not collect it.
      if (!close && position_ == kInChannel && !table_) {
        String date;
        if (elementText("/lastBuildDate", date)) buildDate_ = escapedTitle(date);
      }
      break;
    case RSS_DESCRIPTION:
      if (!close) description();
      break;
    default:
      break;
  }
}

void RSSPageWriter::channelEnd() {
  if (table_) {
    append("\n</table></body>");
  } else if (headWritten_) {
    append("</marquee></body>");
  }
  // Lets the next channel write its own head at its first item title.
  headWritten_ = false;
  position_ = kOutside;
}

bool RSSPageWriter::elementText(const char* endTag, String& text) {
  // Moves the scanner on to the end tag, then takes the text between the two positions it
  // recorded. When the end tag is not found, text is left untouched.
  if (!src_.getNextUntilSkipMask(endTag, static_cast<long>(strlen(endTag)))) return false;
  text = src_.slice(src_.m_lTextStart, src_.m_lTagStart);
  return true;
}

// A title or date shows as text: a CDATA section is unwrapped and its
// content shown as it stands; elsewhere character references are kept for
// the page's parser and everything else that could be markup is escaped.
std::string RSSPageWriter::escapedTitle(const String& text) {
  std::string out;
  const char* s = text.data();
  const long n = text.length();
  long marker = 0, from = 0, to = 0;
  // Only blanks may stand before the section. With other text ahead of it the whole title takes
  // the second path, where the marker's "<" is escaped and shows as text.
  if (cdataSection(s, n, marker, from, to) && allBlank(s, marker))
    appendEscapedWhole(out, s + from, to - from);
  else {
    // Must come before the escaping, which would keep "&apos;" as a valid reference.
    const std::string xml = withHtmlApostrophes(s, n);
    appendEscapedKeepingReferences(out, xml.data(), static_cast<long>(xml.size()));
  }
  return out;
}

void RSSPageWriter::title() {
  String text;
  if (!elementText("/TITLE", text)) return;
  if (position_ == kInChannel) {
    channelTitle_ = escapedTitle(text);
    return;
  }
  // A title outside any channel is read and then dropped.
  if (position_ != kInItem) return;
  // The first item title of a channel opens the page, using the channel values gathered so far.
  if (!headWritten_) {
    writeHead();
    if (table_) {
      append("<body>\n<table cellspacing=0 cellpadding=5>");
      append("\n<tr bgcolor=\"#FFFF00\"><td class=RowStyle> <font size=4 color=blue>");
      append(channelTitle_);
      append("\n</font></td></tr>");
    } else {
      append("\n<body bgcolor=\"#000000FF\" text=\"#FFFFFF\"><font size=4 color=yellow>");
      append(channelTitle_);
      append("\n</font><font size=4 color=\"#00EE00\">&nbsp;&nbsp;&nbsp;");
      append(buildDate_);
      append("\n</font>");
      append("\n<marquee <marquee scrollamount=8 scrolldelay=280>");
    }
  }
  const std::string line = escapedTitle(text);
  if (table_) {
    append("\n<tr> <td bgcolor=\"#FFFF00\"> <font size=3 color=#120780> ");
    append(line);
    append("\n</font></td></tr>");
  } else {
    append("&nbsp;&nbsp;&nbsp;");
    append(line);
  }
}

void RSSPageWriter::writeHead() {
  headWritten_ = true;
  append("\n<head>");
  if (refresh_ > 0) {
    std::string target;
    // The URL goes into a quoted attribute, so "?a=1&b=2" is written as "?a=1&amp;b=2" and the
    // page's parser restores it.
    appendEscapedWhole(target, url_.data(), static_cast<long>(url_.size()));
    append("<META http-equiv=\"refresh\" content=\"" + std::to_string(refresh_) + ";url=" + target + "\">");
  }
  append("<style>\n.RowStyle  {  BORDER: #a0a0a0 3px solid; } </style>");
  append("</head>");
  append("\n <body>");
}

void RSSPageWriter::ttl() {
  String text;
  if (!elementText("/TTL", text) || position_ != kInChannel) return;
  // The element gives minutes: 30 makes refresh_ 1800, and zero or less leaves it unchanged. The
  // largest value kept is 35791394 minutes, or 2147483640 seconds, which still fits an int.
  const int minutes = StdTool::atoi(text.data() ? text.data() : "", text.length());
  // Minutes beyond what seconds can hold keep the longest refresh.
  if (minutes > 0) refresh_ = minutes > INT32_MAX / 60 ? INT32_MAX / 60 * 60 : minutes * 60;
}

void RSSPageWriter::description() {
  String text;
  // The text is read before the position and layout are tested, so the scanner moves past it in
  // the ticker as well.
  if (!elementText("/description", text) || position_ != kInItem || !table_) return;
  append("\n<tr><td>\n");
  const char* s = text.data();
  const long n = text.length();
  // An empty description still gets its table row, but no details block.
  if (n > 0) {
    append("\n<div class='itemdetails'>\n");
    long marker = 0, from = 0, to = 0;
    std::string content;
    // Unlike in a title, the section may follow other text; what stands outside it is not shown.
    if (n >= 10 && cdataSection(s, n, marker, from, to)) {
      // The one path on which markup from the feed reaches the page as markup.
      appendWithoutEmbeddingTags(content, s + from, to - from);
    } else {
      const std::string xml = withHtmlApostrophes(s, n);
      // A null result leaves the block empty. Otherwise the array is copied in escaped form and
      // freed here with delete[].
      if (char* data = _HTMLCDATA::create(xml.data(), static_cast<long>(xml.size()), false)) {
        appendEscapedWhole(content, data, static_cast<long>(strlen(data)));
        delete[] data;
      }
    }
    // Added as one piece, so a description too long for the page cap is left out whole and not cut
    // inside a tag.
    append(content);
    append("\n</div>\n");
  }
  append("\n</tr></td>\n");
}

}  // namespace

void initPaser_RSS() {
  std::call_once(g_indexOnce, [] {
    int start = 0;
    for (int letter = 0; letter < 26; ++letter) {
      // Stored before adding, so each letter gets the sum of the counts ahead of it; T gets 10.
      g_letterStart[letter] = start;
      start += kLetterCount[letter];
    }
  });
}

int tagRSSName2ID(const char* name, long length) {
  if (!name || length <= 0) return -1;
  const char first = upperAscii(name[0]);
  if (first < 'A' || first > 'Z') return -1;
  // Built on demand, so callers need no set-up call before the first lookup.
  initPaser_RSS();
  const int letter = first - 'A';
  for (int k = g_letterStart[letter]; k < g_letterStart[letter] + kLetterCount[letter]; ++k) {
    const char* candidate = kNames[k].name;
    // Whole names only: "items" does not match "item".
    if (static_cast<long>(strlen(candidate)) != length) continue;
    long i = 0;
    while (i < length && upperAscii(name[i]) == upperAscii(candidate[i])) ++i;
    if (i == length) return kNames[k].id;
  }
  return -1;
}

char* parseRSS(String feed, const char* url, int layout) {
  RSSPageWriter writer(feed, url, layout);
  // The returned text was released from the writer's buffer, so it outlives the writer.
  return writer.convert();
}
