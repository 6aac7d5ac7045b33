// The character-level scanners of CSS text and the small value parsers,
// shared by the declaration parser and the style-sheet reader. Positions are
// indexes into the text; nothing is read at or beyond its length, and no
// position is ever left beyond it. Spans are [pos, end). The forms over
// CSSBytes (CSSText.h) read bytes taken once instead of going through the
// String for each; those the declaration parser runs for every declaration
// are inline (at the end of this file), as a call per scanner step cost more
// than the step.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "layout/css/CSSText.h"
#include "webbase/text/StdTool.h"
#include "webbase/text/String.h"

class _CSSParser {
 public:
  // Selector and block scanning.
  static int skipSpace(long& pos, long& end, const String& text);
  static void skipComment(long& pos, long& end, const String& text);
  static inline void skipComment(long& pos, long& end, const CSSBytes& text);
  static int getDotLToken(long& pos, long& end, const String& text);
  // One selector of a group up to its "{" or ","; end = -1 on entry stops at
  // the first comma. 0 nothing left; 1 one name; -1 two parts; 3 + k (or
  // -(3 + k) with two parts) when it ends at a comma at k.
  static int getDotRToken(long& pos, long& nameEnd, long& end, const String& text);
  // "link" 1, "visited" 2, "active" 3, "hover" 4, else 0.
  static int getLinkType(const String& text);
  static int getLinkType(const char* text, long n);
  static int getProperty(long& pos, long& end, const String& text, String& out);
  // Where a declaration block whose text starts at pos ends: at its "}"
  // outside comments and quoted texts, else at the end of the text;
  // commentSeen, where given, is set when the block holds a comment.
  static long blockEnd(const CSSBytes& text, long pos, bool* commentSeen = nullptr);
  // The same for a block of rules (an @media block's): at the "}" that
  // closes it, past the blocks inside it.
  static long nestedBlockEnd(const CSSBytes& text, long pos);

  // Comments: a comment stands for a blank wherever it is written. Whether
  // the text holds a "/*" at all (inside a quote or not), and the text with
  // each comment as one blank; quoted texts and url(...) keep what they hold.
  static bool hasComment(const CSSBytes& text);
  static String withoutComments(const String& text);

  // Declaration scanning.
  static int crossColon(long& pos, long& end, const String& text);
  static inline int crossColon(long& pos, long& end, const CSSBytes& text);
  static int getColonLToken(long& pos, long& end, const String& text);
  static inline int getColonLToken(long& pos, long& end, const CSSBytes& text);
  static int getPropertySubString(long& pos, long& end, const String& text, int slash);
  static inline int getPropertySubString(long& pos, long& end, const CSSBytes& text, int slash);
  static int getColonRToken(long& pos, long& end, const String& text);
  static int getColonRToken(long& pos, long& end, const CSSBytes& text);
  static int getValueToken(long& pos, long& end, const String& text);
  static inline int getValueToken(long& pos, long& end, const CSSBytes& text);
  static int getParenthesesRToken(long& pos, long& end, const String& text);
  static void parsePropertyString(long& pos, const String& text, String& out);
  // The same value as its bytes; empty where parsePropertyString gives an
  // empty String.
  static inline CSSBytes propertyValue(long& pos, const CSSBytes& text);

  // Values.
  static int parseNumberString(const String& text);
  static int parseNumberString(const CSSBytes& text);
  static int getValuebyUnit(int value, const String& unit);
  static int parseCoordString(const String& text, signed char& unit);
  static int parseCoordString(const CSSBytes& text, signed char& unit);
  static int parseSizeString(const String& text);
  static int parseSizeString(const CSSBytes& text);
  static int getBGPostion(const char* text, int length);
  static int parseStyleBGPosition(const char* text, int length);
  static void parseStyleVAlign(long& pos, const String& text, char& code);
  static void parseStyleAlign(long& pos, const String& text, char& code, char count);
  static void parseURLString(long& pos, const String& text, String& out, bool direct);

 private:
  // The span of the value after a ":" or "=" at or after pos (blanks
  // skipped); pos moves behind it. False where there is none.
  static inline bool valueSpan(long& pos, const CSSBytes& text, long& start, long& end);
};

// Character classes and delimiter sets of the inline scanners.
namespace css_scan {
inline bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
inline long clampPos(long pos, long len) {
  if (pos < 0) return 0;
  return pos > len ? len : pos;
}
// Built once, not per token.
inline constexpr StdTool::Delimiters kColonStops(";:= \r\n\t", 7);
// A line break inside a value is a blank like any other.
inline constexpr char kBlankStopBytes[] = " \t\r\n;";
inline constexpr StdTool::Delimiters kBlankStops(kBlankStopBytes, 5);
inline constexpr StdTool::Delimiters kBlankSlashStops(" \t\r\n;/", 6);
// Past the quoted text whose quote stands at `at`: behind its partner on the
// same line. A quote with no partner there (an apostrophe in a word, a url
// whose quoted text goes on on the next line) holds nothing: only the quote
// itself is passed.
inline long quotedEnd(const CSSBytes& b, long at) {
  const long len = b.length();
  const char quote = b[at];
  long k = at + 1;
  while (k < len && b[k] != quote && !isLineEnd(b[k])) ++k;
  return k < len && b[k] == quote ? k + 1 : at + 1;
}
// Past the comment whose "/*" stands at `at`: behind its "*/", or at the
// text's end.
inline long commentEnd(const CSSBytes& b, long at) {
  const long len = b.length();
  long k = at + 2;
  while (k < len && !(b[k] == '*' && b[k + 1] == '/')) ++k;
  return k < len ? k + 2 : len;
}
// Past the unquoted url text whose "(" stands at `at`, behind its ")" on the
// same line; `at` where the "(" opens no url (not behind "url", a quoted url,
// no ")" on the line). An unquoted url is one word, "/*" and all.
inline long urlEnd(const CSSBytes& b, long at) {
  const char* const d = b.data();
  // "url" in any case: a byte folded to lower case with 0x20 is one of
  // these three only from the letter itself.
  if (at < 3 || (d[at - 3] | 0x20) != 'u' || (d[at - 2] | 0x20) != 'r' || (d[at - 1] | 0x20) != 'l') return at;
  const long len = b.length();
  long k = at + 1;
  while (k < len && isBlank(d[k])) ++k;
  if (k < len && (d[k] == '"' || d[k] == '\'')) return at;
  while (k < len && d[k] != ')' && !isLineEnd(d[k])) ++k;
  return k < len && d[k] == ')' ? k + 1 : at;
}

// What the one scanner below passes over whole, and the brackets it counts.
enum ScanRules : unsigned {
  kQuotes = 1,       // quoted texts (quotedEnd)
  kComments = 2,     // comments (commentEnd), and unquoted urls (urlEnd), which hold none
  kParentheses = 4,  // "(" opens a parenthesised part, ")" closes it (one level)
  kBraces = 8,       // "{" and "}" nest
};

// A set of bytes, each looked up in one step.
class ByteSet {
 public:
  constexpr explicit ByteSet(const char* bytes) : m_in{} {
    for (; *bytes; ++bytes) m_in[static_cast<unsigned char>(*bytes)] = true;
  }
  constexpr ByteSet operator|(const ByteSet& other) const {
    ByteSet both = *this;
    for (int i = 0; i < 256; ++i) both.m_in[i] = both.m_in[i] || other.m_in[i];
    return both;
  }
  // With every byte up to `last`, NUL among them.
  constexpr ByteSet withUpTo(char last) const {
    ByteSet more = *this;
    for (int i = 0; i <= static_cast<unsigned char>(last); ++i) more.m_in[i] = true;
    return more;
  }
  bool has(char c) const { return m_in[static_cast<unsigned char>(c)]; }

 private:
  bool m_in[256];
};

// The bytes the rules read.
constexpr ByteSet ruleBytes(unsigned rules) {
  return ByteSet(rules & kQuotes ? "\"'" : "") | ByteSet(rules & kComments ? "/(" : "") |
         ByteSet(rules & kParentheses ? "()" : "") | ByteSet(rules & kBraces ? "{}" : "");
}
// What a stop is asked about unless its reader names fewer: the blanks,
// quotes, brackets and most signs, ";", "{" and "}". Letters and digits,
// most of a sheet, are passed at once.
inline constexpr ByteSet kAskable = ByteSet(";{}").withUpTo('/');

// The scanner every reader of CSS text uses, so that quotes, comments and
// brackets mean the same to all of them: the first byte in [from, to),
// outside what the rules pass over, for which stop(c, inParentheses,
// braces) holds, with the parenthesis and brace state before that byte;
// `to` where there is none. stop is asked before a comment is passed (a
// reader stopping at "/" sees where one starts). pass(d, i, to) gives the
// first byte at or after i that the rules or stop may read (or `to`): the
// bytes of `looks` by default, which must hold every byte stop takes.
// commentSeen, where given, is set when a comment was passed.
template <unsigned Rules, typename Stop, typename Pass>
inline long scan(const CSSBytes& b, long from, long to, Stop stop, bool* commentSeen, Pass pass) {
  const char* const d = b.data();
  bool inParentheses = false;
  int braces = 0;
  long i = from;
  while ((i = pass(d, i, to)) < to) {
    const char c = d[i];
    if ((Rules & kQuotes) && (c == '"' || c == '\'')) {
      i = quotedEnd(b, i);
      continue;
    }
    if ((Rules & kComments) && c == '(') {
      const long past = urlEnd(b, i);
      if (past != i) {
        i = past;
        continue;
      }
    }
    if (stop(c, inParentheses, braces)) return i;
    if ((Rules & kComments) && c == '/' && b[i + 1] == '*') {
      if (commentSeen) *commentSeen = true;
      i = commentEnd(b, i);
      continue;
    }
    if ((Rules & kParentheses) && (c == '(' || c == ')')) inParentheses = c == '(';
    if ((Rules & kBraces) && (c == '{' || c == '}')) braces += c == '{' ? 1 : -1;
    ++i;
  }
  return to;
}

// Passes the bytes outside a set, one at a time.
struct PassOutside {
  const ByteSet& looks;
  long operator()(const char* d, long i, long to) const {
    while (i < to && !looks.has(d[i])) ++i;
    return i;
  }
};

template <unsigned Rules, typename Stop>
inline long scan(const CSSBytes& b, long from, long to, Stop stop, const ByteSet& looks = kAskable) {
  return scan<Rules>(b, from, to, stop, nullptr, PassOutside{looks});
}

// Passes the bytes that are neither `stop` nor read by the rules, in
// chunks of sixteen compared at once, two chunks a step: a declaration
// block mostly holds none of them before its "}", far on. Where the
// compiler has no vector unit for a chunk, it makes byte compares of the
// same meaning.
template <unsigned Rules>
struct PassToStop {
  typedef unsigned char Chunk __attribute__((vector_size(16)));
  typedef decltype(std::declval<Chunk>() == std::declval<Chunk>()) Hits;

  char stop;

  Hits hits(const char* p) const {
    Chunk v;
    memcpy(&v, p, sizeof v);
    auto is = [&v](char c) { return v == static_cast<unsigned char>(c); };
    Hits h = is(stop);
    if (Rules & kQuotes) h |= is('"') | is('\'');
    if (Rules & kComments) h |= is('/') | is('(');
    if (Rules & kParentheses) h |= is('(') | is(')');
    if (Rules & kBraces) h |= is('{') | is('}');
    return h;
  }
  // The first byte of the chunk that hit, or 16.
  static long firstHit(const Hits& h) {
    uint64_t word[2];
    memcpy(word, &h, sizeof word);
    const int half = word[0] ? 0 : 1;
    if (!word[half]) return 16;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return half * 8 + __builtin_ctzll(word[half]) / 8;
#else
    return half * 8 + __builtin_clzll(word[half]) / 8;
#endif
  }

  long operator()(const char* d, long i, long to) const {
    for (; to - i >= 32; i += 32) {
      const Hits first = hits(d + i), second = hits(d + i + 16);
      uint64_t any[2];
      const Hits both = first | second;
      memcpy(any, &both, sizeof any);
      if (any[0] | any[1]) {
        const long at = firstHit(first);
        return i + (at < 16 ? at : 16 + firstHit(second));
      }
    }
    if (to - i >= 16) {
      const long at = firstHit(hits(d + i));
      if (at < 16) return i + at;
      i += 16;
    }
    static constexpr ByteSet kRead = ruleBytes(Rules);
    while (i < to && d[i] != stop && !kRead.has(d[i])) ++i;
    return i;
  }
};

// scan to the first `stop` outside what the rules pass over (and, with
// kBraces, outside the blocks opened after from).
template <unsigned Rules>
inline long scanTo(const CSSBytes& b, long from, long to, char stop, bool* commentSeen = nullptr) {
  return scan<Rules>(
      b, from, to, [stop](char c, bool, int braces) { return c == stop && braces == 0; }, commentSeen,
      PassToStop<Rules>{stop});
}

// The end of a shorthand's part that starts at `from`: at the first stop,
// but blanks (and a "/" where it parts) inside quotes and parentheses do
// not end a part, as in url("a b.gif"), rgb(0, 0, 255) or "Times New
// Roman"; a ";" outside quotes ends it as it ends the value. A "(" left
// open runs to that ";" or the text's end.
inline long partEnd(const CSSBytes& b, long from, bool slash) {
  constexpr unsigned kRules = kQuotes | kParentheses;
  static constexpr ByteSet kLooks = ByteSet(kBlankStopBytes).withUpTo('\0') | ruleBytes(kRules);
  static constexpr ByteSet kSlashLooks = kLooks | ByteSet("/");
  const StdTool::Delimiters& stops = slash ? kBlankSlashStops : kBlankStops;
  return scan<kRules>(
      b, from, b.length(),
      [&stops](char c, bool inParentheses, int) {
        return stops.has(c) && (!inParentheses || c == ';' || c == '\0');
      },
      slash ? kSlashLooks : kLooks);
}
}  // namespace css_scan

inline void _CSSParser::skipComment(long& pos, long& end, const CSSBytes& b) {
  const long len = b.length();
  long i = css_scan::clampPos(pos, len);
  while (true) {
    while (i < len && css_scan::isBlank(b[i])) ++i;
    if (!(b[i] == '/' && b[i + 1] == '*')) break;
    i = css_scan::commentEnd(b, i);
  }
  pos = end = i;
}

inline int _CSSParser::crossColon(long& pos, long& end, const CSSBytes& b) {
  const long len = b.length();
  auto skippable = [](char c) { return css_scan::isBlank(c) || c == ':' || c == '='; };
  long i = pos;
  if (i < 0 || i >= len || !skippable(b[i])) return 0;
  while (i < len && skippable(b[i])) ++i;
  pos = end = i;
  return 1;
}

inline int _CSSParser::getColonLToken(long& pos, long& end, const CSSBytes& b) {
  return StdTool::getToken(b.data(), b.length(), css_scan::kColonStops, pos, end);
}

inline int _CSSParser::getPropertySubString(long& pos, long& end, const CSSBytes& b, int slash) {
  const StdTool::Delimiters& stops = slash ? css_scan::kBlankSlashStops : css_scan::kBlankStops;
  const long len = b.length();
  if (len <= 0) return 0;
  const long at = StdTool::passStops(b.data(), len, stops, pos);
  if (at >= len) {
    pos = at;
    end = len;
    return 0;
  }
  pos = at;
  end = css_scan::partEnd(b, at, slash != 0);
  return 1;
}

inline int _CSSParser::getValueToken(long& pos, long& end, const CSSBytes& b) {
  const long len = b.length();
  pos = css_scan::clampPos(pos, len);
  crossColon(pos, end, b);
  end = pos;
  if (pos >= len) return 0;
  // A ")" that closes a "(" of the value, as in rgb(0, 0, 255) solid, does
  // not end it; a stray one does.
  static constexpr css_scan::ByteSet kLooks("'\";()");
  long i = css_scan::scan<css_scan::kParentheses>(
      b, pos, len, [](char c, bool inParentheses, int) { return c == '\'' || c == '"' || c == ';' || (c == ')' && !inParentheses); },
      kLooks);
  const char c = b[i];
  if (i < len && (c == '\'' || c == '"')) {
    // The first quote opens a quoted value that runs to its partner.
    pos = pos + 1 > len ? len : pos + 1;
    const long close = css_scan::scan<0>(b, i + 1, len, [c](char k, bool, int) { return k == c; });
    end = close < pos ? pos : close;
    return 1;
  }
  const long from = pos;
  while (i > from && css_scan::isBlank(b[i - 1])) --i;
  end = i;
  return 1;
}

inline bool _CSSParser::valueSpan(long& pos, const CSSBytes& b, long& start, long& end) {
  const long len = b.length();
  pos = css_scan::clampPos(pos, len);
  while (pos < len && css_scan::isBlank(b[pos])) ++pos;
  const char c = b[pos];
  start = end = pos + 1;
  if (pos >= len || (c != ':' && c != '=') || !getValueToken(start, end, b)) {
    if (pos < len && (c == ':' || c == '=')) pos = end;
    return false;
  }
  pos = end;
  return true;
}

inline CSSBytes _CSSParser::propertyValue(long& pos, const CSSBytes& text) {
  long start = 0, end = 0;
  if (!valueSpan(pos, text, start, end)) return CSSBytes();
  return text.part(start, end);
}
