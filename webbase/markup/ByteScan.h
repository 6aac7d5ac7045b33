// Markup scans eight bytes at a time (one 64-bit word): the loops that meet
// every byte of a page's tags, and the short runs of text between them. A flag marks the lowest matching
// byte of a word exactly (bytes above it may be flagged falsely, and only
// the lowest is used). Where the machine has SSE2 (every x86-64) the scans
// take sixteen bytes at a time first, with exact flags, and leave the last
// few bytes to the word loops.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bytescan {

#if defined(__SSE2__)
inline __m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// 0xFF in each byte of v equal to b.
inline __m128i same16(__m128i v, char b) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(b)); }

// Bit k set when byte k of the flags is 0xFF (or has its high bit set).
inline unsigned bits16(__m128i flags) { return static_cast<unsigned>(_mm_movemask_epi8(flags)); }

// The bytes of v that may end a tag name: one unsigned comparison flags
// every byte up to the space (the blanks, and the rare other control bytes
// the caller passes over), then '=' and '>'. Fewer operations per tag than
// four exact comparisons.
inline unsigned nameStopCandidates(__m128i v) {
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(' ')), v);
  return bits16(_mm_or_si128(low, _mm_or_si128(same16(v, '='), same16(v, '>'))));
}
#endif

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
#if defined(__SSE2__)
  for (; from + 16 <= len; from += 16) {
    const __m128i v = load16(s + from);
    if (const unsigned hit = bits16(_mm_or_si128(_mm_or_si128(same16(v, '"'), same16(v, '\\')), v)))
      return from + __builtin_ctz(hit);
  }
#endif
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
#if defined(__SSE2__)
  for (; from + 16 <= len; from += 16) {
    const __m128i v = load16(s + from);
    if (const unsigned hit = bits16(_mm_or_si128(same16(v, '='), same16(v, '>')))) return from + __builtin_ctz(hit);
  }
#endif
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
// distances (the text between two tags) are looked at here; past them the
// C library's scan is faster.
inline long findByte(const char* s, long from, long len, char b) {
#if defined(__SSE2__)
  for (int blocks = 0; blocks < 2 && from + 16 <= len; ++blocks, from += 16)
    if (const unsigned hit = bits16(same16(load16(s + from), b))) return from + __builtin_ctz(hit);
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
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

// Index of the first blank (space, TAB, CR, LF), '=' or '>' in s[from, len):
// where a tag name's scan stops. len when there is none. A word's flags
// cover every byte below '!' and may flag bytes above a match falsely, so
// each flagged byte is checked in turn.
inline long findNameStop(const char* s, long from, long len) {
  auto stops = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=' || c == '>'; };
#if defined(__SSE2__)
  for (; from + 16 <= len; from += 16) {
    for (unsigned hit = nameStopCandidates(load16(s + from)); hit; hit &= hit - 1) {
      const long at = from + __builtin_ctz(hit);
      if (stops(s[at])) return at;
    }
  }
#endif
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  for (; from + 8 <= len; from += 8) {
    const uint64_t w = load(s + from);
    for (uint64_t hit = bytesBelow(w, '!') | equalBytes(w, '=') | equalBytes(w, '>'); hit; hit &= hit - 1) {
      const long at = from + (__builtin_ctzll(hit) >> 3);
      if (stops(s[at])) return at;
    }
  }
#endif
  for (; from < len; ++from)
    if (stops(s[from])) return from;
  return len;
}

}  // namespace bytescan
