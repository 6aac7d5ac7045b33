/*
 * Turns raw feed text into pieces that can be put into an HTML page. Two escapers share one loop
 * and differ only in whether an existing character reference survives. A filter copies markup but
 * leaves out the tags named in a fixed list, and two helpers find a CDATA section and rewrite
 * apostrophe references. Input is a pointer and a length; the append functions add to whatever the
 * caller's string already holds, and nothing is kept between calls.
 */
#include "signage/feed/FeedText.h"

#include <cstring>

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Length of the character reference at text[0] ("&...;"), 0 when none.
long referenceLength(const char* text, long n) {
  long i = 1;
  if (i < n && text[i] == '#') {
    ++i;
    const bool hex = i < n && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const long digits = i;
    while (i < n && (hex ? isHexDigit(text[i]) : isDigit(text[i]))) ++i;
    // "&#;" and "&#x;" carry no digits, so their "&" counts as plain text.
    if (i == digits) return 0;
  } else {
    if (i >= n || !isAsciiLetter(text[i])) return 0;
    while (i < n && (isAsciiLetter(text[i]) || isDigit(text[i]))) ++i;
  }
  // The length includes both ends: "&amp;" gives 5, while "&amp" without its semicolon gives 0.
  return (i < n && text[i] == ';') ? i + 1 : 0;
}

const char* escapeOf(char c) {
  switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '&': return "&amp;";
    default: return nullptr;
  }
}

void appendEscaped(std::string& out, const char* text, long n, bool keepReferences) {
  if (!text) return;
  // Start of the bytes not yet copied; unescaped stretches are appended in one piece.
  long run = 0;
  for (long i = 0; i < n; ++i) {
    const char* escape = escapeOf(text[i]);
    if (!escape) continue;
    if (keepReferences && text[i] == '&') {
      const long ref = referenceLength(text + i, n - i);
      if (ref > 0) {
        // Stops on the reference's last byte because the loop's ++i steps past it; the reference
        // stays in the current run and is copied unchanged.
        i += ref - 1;
        continue;
      }
    }
    out.append(text + run, static_cast<size_t>(i - run));
    out.append(escape);
    run = i + 1;
  }
  out.append(text + run, static_cast<size_t>(n - run));
}

constexpr const char* kEmbeddingTags[] = {"OBJECT", "EMBED", "IFRAME", "APPLET", "FRAMESET",
                                          "FRAME",  "META",  "LINK",   "BASE"};

// True when the tag at text[0] ("<name" or "</name") is one to drop.
bool isEmbeddingTag(const char* text, long n) {
  long i = 1;
  if (i < n && text[i] == '/') ++i;
  const long name = i;
  while (i < n && isAsciiLetter(text[i])) ++i;
  const long length = i - name;
  // Comments and declarations such as "<!--" have no letter here and are kept.
  if (length == 0) return false;
  // The page ends at a NUL byte, so a name cut there is a name too.
  if (i < n && !isBlank(text[i]) && text[i] != '/' && text[i] != '>' && text[i] != '\0') return false;
  for (const char* tag : kEmbeddingTags) {
    // Comparing lengths first keeps FRAME from matching FRAMESET and the letter loop inside both
    // names.
    if (static_cast<long>(strlen(tag)) != length) continue;
    long k = 0;
    while (k < length && upperAscii(text[name + k]) == tag[k]) ++k;
    if (k == length) return true;
  }
  return false;
}

// Index just after the '>' that closes the tag at text[0], quotes honoured;
// n when it never closes.
long tagEnd(const char* text, long n) {
  char quote = 0;
  for (long i = 1; i < n; ++i) {
    const char c = text[i];
    // A '>' inside a quoted value does not end the tag; only the same quote character closes the
    // value.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return n;
}

// A dropped tag must not join what stands before it with what follows into
// a tag name ("<ifr" + dropped + "ame>"): a "<" or "</" left open with only
// letters behind it is shown as text.
void closeOpenTagName(std::string& out, size_t start) {
  // With "<ifr" at the end of out, i walks back to the "i" and the "<" before it becomes "&lt;".
  // Text that was in out before start is never changed.
  size_t i = out.size();
  while (i > start && isAsciiLetter(out[i - 1])) --i;
  if (i > start && out[i - 1] == '/') --i;
  if (i > start && out[i - 1] == '<') out.replace(i - 1, 1, "&lt;");
}

}  // namespace

std::string withHtmlApostrophes(const char* text, long n) {
  static const char kApos[] = "&apos;";
  const long aposLength = static_cast<long>(sizeof kApos - 1);
  std::string out;
  if (!text || n <= 0) return out;
  // Enough for the whole result, since each replacement shortens six bytes to five.
  out.reserve(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) {
    if (text[i] == '&' && n - i >= aposLength && memcmp(text + i, kApos, sizeof kApos - 1) == 0) {
      out += "&#39;";
      i += aposLength - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

void appendEscapedKeepingReferences(std::string& out, const char* text, long n) {
  appendEscaped(out, text, n, true);
}

void appendEscapedWhole(std::string& out, const char* text, long n) { appendEscaped(out, text, n, false); }

void appendWithoutEmbeddingTags(std::string& out, const char* text, long n) {
  if (!text) return;
  const size_t start = out.size();
  long run = 0;
  long i = 0;
  while (i < n) {
    const void* lt = memchr(text + i, '<', static_cast<size_t>(n - i));
    if (!lt) break;
    i = static_cast<const char*>(lt) - text;
    if (!isEmbeddingTag(text + i, n - i)) {
      // Moves on by one byte only, so a "<" inside a kept tag is examined too. The run is left
      // open and copied later.
      ++i;
      continue;
    }
    out.append(text + run, static_cast<size_t>(i - run));
    // Must follow the append above, because it inspects the end of what has been written.
    closeOpenTagName(out, start);
    // For a tag that never closes this reaches n, so nothing after it is copied.
    i += tagEnd(text + i, n - i);
    run = i;
  }
  if (run < n) out.append(text + run, static_cast<size_t>(n - run));
}

// An empty range counts as blank, which lets a CDATA marker at index 0 qualify.
bool allBlank(const char* text, long n) {
  for (long i = 0; i < n; ++i)
    if (!isBlank(text[i])) return false;
  return true;
}

bool cdataSection(const char* text, long n, long& marker, long& from, long& to) {
  static constexpr char kOpen[] = "<![CDATA[";
  constexpr long kOpenLength = sizeof(kOpen) - 1;
  if (!text) return false;
  long i = 0;
  while (true) {
    // Also keeps the length given to memchr positive.
    if (n - i < kOpenLength) return false;
    const void* lt = memchr(text + i, '<', static_cast<size_t>(n - i));
    if (!lt) return false;
    i = static_cast<const char*>(lt) - text;
    if (n - i >= kOpenLength && memcmp(text + i, kOpen, kOpenLength) == 0) break;
    ++i;
  }
  marker = i;
  from = i + kOpenLength;
  to = n;
  // The bound keeps the three-byte comparison inside the text. For "<![CDATA[ab]]>" n is 14, from
  // is 9 and to becomes 11.
  for (long k = from; k + 2 < n; ++k) {
    if (text[k] == ']' && text[k + 1] == ']' && text[k + 2] == '>') {
      to = k;
      break;
    }
  }
  return true;
}
