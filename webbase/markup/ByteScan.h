// Markup scans eight bytes at a time (one 64-bit word): the loops that meet
// every byte of a page's tags, and the short runs of text between them. A flag marks the lowest matching
// byte of a word exactly (bytes above it may be flagged falsely, and only
// the lowest is used).
#pragma once

#include <cstdint>
#include <cstring>

namespace bytescan {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

inline uint64_t load(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// High bits flagging the bytes of w equal to b.
inline uint64_t equalBytes(uint64_t w, unsigned char b) {
  const uint64_t x = w ^ (kOnes * b);
  return (x - kOnes) & ~x & kHighs;
}

// Index of the first '"', '\\' or byte of 0x80 or more in s[from, len):
// what a double-quoted value's scan stops at. len when there is none.
inline long findQuoteStop(const char* s, long from, long len) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  for (; from + 8 <= len; from += 8) {
    const uint64_t w = load(s + from);
    const uint64_t hit = equalBytes(w, '"') | equalBytes(w, '\\') | (w & kHighs);
    if (hit) return from + (__builtin_ctzll(hit) >> 3);
  }
#endif
  for (; from < len; ++from) {
    const unsigned char c = static_cast<unsigned char>(s[from]);
    if (c == '"' || c == '\\' || c >= 0x80) return from;
  }
  return len;
}

// Index of the first '=' or '>' in s[from, len): within a tag, what ends
// a name and what ends the tag. len when there is none.
inline long findEqualsOrClose(const char* s, long from, long len) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  for (; from + 8 <= len; from += 8) {
    const uint64_t w = load(s + from);
    const uint64_t hit = equalBytes(w, '=') | equalBytes(w, '>');
    if (hit) return from + (__builtin_ctzll(hit) >> 3);
  }
#endif
  for (; from < len; ++from) {
    if (s[from] == '=' || s[from] == '>') return from;
  }
  return len;
}

// Index of the first byte b in s[from, len), len when there is none. Short
// distances (the text between two tags) are looked at here a word at a
// time; past them the C library's scan is faster.
inline long findByte(const char* s, long from, long len, char b) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  for (int words = 0; words < 4 && from + 8 <= len; ++words, from += 8) {
    const uint64_t hit = equalBytes(load(s + from), static_cast<unsigned char>(b));
    if (hit) return from + (__builtin_ctzll(hit) >> 3);
  }
#endif
  if (from >= len) return len;
  const void* at = std::memchr(s + from, b, static_cast<size_t>(len - from));
  return at ? static_cast<const char*>(at) - s : len;
}

// High bits flagging the bytes of w below n (n at most 128).
inline uint64_t bytesBelow(uint64_t w, unsigned char n) { return (w - kOnes * n) & ~w & kHighs; }

}  // namespace bytescan
