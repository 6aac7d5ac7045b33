/*
 * Builds, shares and compares counted text. Constructors fill or adopt a representation and hold
 * one count on it; copies and sub-views add a count and differ in their bounds alone, while moves
 * hand the count over. Whatever replaces a string's text first secures the new representation,
 * then drops the old one through release(). When memory runs out nothing is thrown: a constructor
 * leaves an empty string whose data() is null, and an append leaves the text as it was.
 */
#include "webbase/text/String.h"

#include <climits>
#include <cstring>
#include <new>

std::atomic<int32_t> Buffer_Rep::_lTotal{0};

Buffer_Rep::Buffer_Rep() { _lTotal.fetch_add(1, std::memory_order_relaxed); }

Buffer_Rep::~Buffer_Rep() {
  delete[] m_pData;
  m_pData = nullptr;
  m_lSize = 0;
  _lTotal.fetch_sub(1, std::memory_order_relaxed);
}

namespace {

unsigned char foldAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 0x20) : c;
}

// Compares n bytes of mine with theirs. The byte after one of 0x80 or more is
// the second half of a double-byte character and must match exactly.
bool sameIgnoringCase(const char* mine, const char* theirs, long n) {
  // Unsigned, because where char is signed a byte of 0x80 or more would be negative and the lead
  // byte test would never hold.
  const auto* a = reinterpret_cast<const unsigned char*>(mine);
  const auto* b = reinterpret_cast<const unsigned char*>(theirs);
  for (long i = 0; i < n; ++i) {
    // Looking at mine alone is enough: folding leaves bytes of 0x80 or more unchanged, so theirs
    // had the same byte there. After 0x81, the bytes 0x61 and 0x41 therefore differ, though
    // elsewhere they match as "a" and "A".
    bool secondHalf = i > 0 && a[i - 1] >= 0x80;
    if (secondHalf ? a[i] != b[i] : foldAscii(a[i]) != foldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

Buffer_Rep* String::newRep(int32_t n) {
  auto* rep = new (std::nothrow) Buffer_Rep();
  if (!rep) return nullptr;
  rep->m_pData = new (std::nothrow) char[static_cast<size_t>(n) + 1];
  if (!rep->m_pData) {
    delete rep;
    return nullptr;
  }
  rep->m_lSize = n + 1;
  // The count of 1 belongs to the caller, who stores the pointer in m_pRep without counting again.
  rep->m_lCount.store(1, std::memory_order_relaxed);
  rep->m_pData[n] = '\0';
  return rep;
}

String::String(const char* text, long begin, long end) {
  if (!text) return;
  long start;
  long len;
  if (begin == -1 && end == -1) {
    start = 0;
    size_t whole = strlen(text);
    // A text the 32-bit positions cannot describe is treated like one that
    // could not be allocated.
    if (whole > static_cast<size_t>(INT32_MAX - 1)) return;
    len = static_cast<long>(whole);
  } else {
    start = begin < 0 ? 0 : begin;
    if (end <= start) return;
    // Leaves room for the NUL: newRep stores n + 1 in an int32_t.
    if (end - start > static_cast<long>(INT32_MAX - 1)) return;
    len = end - start;
  }
  if (len <= 0) return;
  Buffer_Rep* rep = newRep(static_cast<int32_t>(len));
  if (!rep) return;
  memcpy(rep->m_pData, text + start, static_cast<size_t>(len));
  m_pRep = rep;
  m_lEnd = static_cast<int32_t>(len);
}

String::String(char ch) {
  Buffer_Rep* rep = newRep(1);
  if (!rep) return;
  rep->m_pData[0] = ch;
  m_pRep = rep;
  m_lEnd = 1;
}

String::String(char* storage, long start, long limit, bool /*flag*/) {
  if (!storage || limit <= 0) return;
  if (limit > static_cast<long>(INT32_MAX - 1)) limit = INT32_MAX - 1;
  // start only sets where the search for the NUL begins; the text itself still begins at
  // storage[0]. Bytes before start are taken as already known to hold no NUL.
  long len = start < 0 ? 0 : start;
  while (len < limit && storage[len] != '\0') ++len;
  if (len >= limit) {
    len = limit;
    storage[limit] = '\0';
  }
  // An empty text keeps no representation, so the adopted storage is freed here; the caller must
  // not touch it afterwards.
  if (storage[0] == '\0') {
    delete[] storage;
    return;
  }
  auto* rep = new (std::nothrow) Buffer_Rep();
  if (!rep) {
    delete[] storage;
    return;
  }
  rep->m_pData = storage;
  rep->m_lSize = static_cast<int32_t>(len);
  rep->m_lCount.store(1, std::memory_order_relaxed);
  m_pRep = rep;
  m_lEnd = static_cast<int32_t>(len);
}

String& String::operator=(String&& other) noexcept {
  // Without this test release() would drop the very text about to be taken.
  if (this == &other) return *this;
  release();
  m_pRep = other.m_pRep;
  m_lBegin = other.m_lBegin;
  m_lEnd = other.m_lEnd;
  other.m_pRep = nullptr;
  other.m_lBegin = other.m_lEnd = 0;
  return *this;
}

String& String::operator=(const String& other) {
  // Counting up before release() keeps the representation alive when both strings share it: on
  // self-assignment a count of 1 goes to 2 and back to 1 instead of reaching 0 and deleting it.
  if (other.m_pRep) other.m_pRep->m_lCount.fetch_add(1, std::memory_order_relaxed);
  // Read other's bounds before releasing: other may be this very string.
  int32_t begin = other.m_lBegin;
  int32_t end = other.m_lEnd;
  Buffer_Rep* rep = other.m_pRep;
  release();
  m_pRep = rep;
  m_lBegin = begin;
  m_lEnd = end;
  return *this;
}

String& String::operator+=(const String& other) {
  // Nothing to join, so other's representation is shared and no bytes are copied.
  if (isEmpty()) return *this = other;
  if (other.isEmpty() || !other.m_pRep || !other.m_pRep->m_pData) return *this;
  // Summed in 64 bits, since two int32_t lengths can exceed the range; a total too long leaves the
  // string unchanged.
  int64_t total = static_cast<int64_t>(length()) + other.length();
  if (total > INT32_MAX - 1) return *this;
  Buffer_Rep* rep = newRep(static_cast<int32_t>(total));
  if (!rep) return *this;
  memcpy(rep->m_pData, data(), static_cast<size_t>(length()));
  memcpy(rep->m_pData + length(), other.data(), static_cast<size_t>(other.length()));
  // Released only after both copies, because other may be this string and its bytes would be gone.
  // Each append copies the whole text again, so long loops of appends are costly.
  release();
  m_pRep = rep;
  m_lBegin = 0;
  m_lEnd = static_cast<int32_t>(total);
  return *this;
}

char String::charAt(long i) const {
  if (i < 0 || i >= length() || !data()) return '\0';
  return data()[i];
}

String String::subString(long from, long to) const {
  String view(*this);
  int64_t begin = m_lBegin + static_cast<int64_t>(from < 0 ? 0 : from);
  int64_t end = m_lBegin + static_cast<int64_t>(to < 0 ? 0 : to);
  // Bounds count from the representation's start. For a view of 10 to 20, subString(3, 50) gives
  // 13 to 20, and subString(5, 2) gives the empty view 15 to 15.
  view.m_lBegin = static_cast<int32_t>(begin < m_lEnd ? begin : m_lEnd);
  view.m_lEnd = static_cast<int32_t>(end < m_lEnd ? end : m_lEnd);
  if (view.m_lEnd < view.m_lBegin) view.m_lEnd = view.m_lBegin;
  return view;
}

int String::equals(const String& other) const {
  if (length() != other.length()) return 0;
  if (isEmpty()) return 1;
  if (!data() || !other.data()) return 0;
  return memcmp(data(), other.data(), static_cast<size_t>(length())) == 0 ? 1 : 0;
}

int String::equalsIgnoreCase(const String& other) const {
  if (length() != other.length()) return 0;
  if (isEmpty()) return 1;
  if (!data() || !other.data()) return 0;
  return sameIgnoringCase(data(), other.data(), length()) ? 1 : 0;
}

int String::nequalsIgnoreCase(const char* text, long n) const {
  if (length() < n) return 0;
  // Two empty texts match even when neither has data; with n = 0 a non-empty string still needs a
  // text that is not null.
  if (n == 0 && isEmpty()) return 1;
  if (!data() || !text) return 0;
  if (n <= 0) return 1;
  return sameIgnoringCase(data(), text, n) ? 1 : 0;
}

int32_t String::indexOf(char ch, long from) const {
  if (isEmpty() || !data()) return -1;
  if (from < 0) from = 0;
  if (from >= length()) return -1;
  // Searches by length, so it can find a NUL byte inside the text and never runs past a narrowed
  // view.
  const void* hit = memchr(data() + from, ch, static_cast<size_t>(length() - from));
  return hit ? static_cast<int32_t>(static_cast<const char*>(hit) - data()) : -1;
}

int32_t String::lastIndexOf(char ch, long from) const {
  if (isEmpty() || !data()) return -1;
  long last = length() - 1;
  // A from that is negative or past the end means the last byte. In "a/b/c" the default finds the
  // slash at 3, and from = 2 finds the one at 1.
  long i = (from < 0 || from > last) ? last : from;
  for (; i >= 0; --i)
    if (data()[i] == ch) return static_cast<int32_t>(i);
  return -1;
}
