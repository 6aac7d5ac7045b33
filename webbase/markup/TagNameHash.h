// The tag-name table's hash, seen by tagName2ID and by the tokenizer's inline
// path, which hands it the name's bytes its own scan has already loaded.
// One multiplication picks a slot, and one row is compared as two words of
// its bytes (bytes past the name zero) and its length. A name's letters may
// come in either case: the hash takes every byte with bit 0x20 set (a letter
// in lower case), and the comparison sets that bit only where the row has a
// letter.
#pragma once

#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
// Where a name's block of sixteen bytes can be handed over as it was loaded.
#define QJN_TAG_NAME_BLOCKS 1
#endif

namespace tagnames {

constexpr int kSlotBits = 10;
constexpr int kRows = 84;  // the rows in use and an empty one
constexpr uint64_t kCaseBits = 0x2020202020202020ull;

// A name's bytes as little-endian words: bytes 0 to 7, then 8 on.
struct NameWords {
  uint64_t head = 0;
  uint64_t tail = 0;
};

struct NameHash {
  uint64_t multiplier = 0;
  uint8_t slot[1 << kSlotBits] = {};  // row + 1, 0 for none
  struct Row {
    NameWords lower;
    NameWords caseBits;
    long length = 0;
    int32_t id = 0;  // as reported: DIR and MENU give UL's id
  } rows[kRows];
};

extern const NameHash kNameHash;

constexpr unsigned slotOf(const NameWords& w, uint64_t multiplier) {
  const uint64_t folded = (w.head | kCaseBits) ^ ((w.tail | kCaseBits) << 1);
  return static_cast<unsigned>((folded * multiplier) >> (64 - kSlotBits));
}

// The id of the name of `length` bytes (1 to 16) held in `key`, -1 when
// none. A name longer than every row finds none.
inline int idOfWords(const NameWords& key, long length) {
  const NameHash::Row& row = kNameHash.rows[kNameHash.slot[slotOf(key, kNameHash.multiplier)]];
  return row.length == length && (key.head | row.caseBits.head) == row.lower.head &&
                 (key.tail | row.caseBits.tail) == row.lower.tail
             ? row.id
             : -1;
}

#if defined(QJN_TAG_NAME_BLOCKS)
// Sixteen bytes of 0xFF, then sixteen of zero: from kKeep + 16 - n, a mask
// that keeps the first n bytes of a block.
alignas(32) inline constexpr unsigned char kKeep[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The id of the name of `length` bytes (1 to 16) that starts `block`.
inline int idOfBlock(__m128i block, long length) {
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep + 16 - length));
  const __m128i name = _mm_and_si128(block, keep);
  NameWords key;
  key.head = static_cast<uint64_t>(_mm_cvtsi128_si64(name));
  key.tail = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(name, name)));
  return idOfWords(key, length);
}
#endif

}  // namespace tagnames
