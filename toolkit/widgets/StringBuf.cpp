/*
 * Stores a byte string on the heap and keeps length, capacity and terminator in step. Edits that
 * add text grow the buffer through ReAlloc when text and terminator would not fit, then move the
 * bytes with memmove. A null buffer stands for the empty string.
 */
#include "toolkit/widgets/StringBuf.h"

#include <cstring>
#include <utility>

namespace {
// Rounds to the multiple of 16 strictly above n, which leaves room for the terminator: 15 gives
// 16, 16 gives 32.
int steps16(int n) { return (n / 16 + 1) * 16; }
}  // namespace

void StringBuf::Assign(const char* s) {
  int n = static_cast<int>(strlen(s));
  if (n >= m_nCapacity) ReAlloc(steps16(n));
  memmove(m_pData, s, static_cast<size_t>(n) + 1);
  m_nLength = n;
}

StringBuf& StringBuf::operator+=(const char* s) {
  if (m_nLength == 0) {
    Assign(s);
    return *this;
  }
  int n = static_cast<int>(strlen(s));
  if (m_nLength + n >= m_nCapacity) ReAlloc(steps16(m_nLength + n));
  memmove(m_pData + m_nLength, s, static_cast<size_t>(n) + 1);
  m_nLength += n;
  return *this;
}

void StringBuf::Insert(char c, int pos) {
  if (pos < 0 || pos > m_nLength) return;
  // A first insert needs the buffer too, because the memmove below carries the terminator that
  // ReAlloc writes.
  if (m_nCapacity == 0 || m_nCapacity == m_nLength + 1) ReAlloc(steps16(m_nCapacity + 1));
  memmove(m_pData + pos + 1, m_pData + pos, static_cast<size_t>(m_nLength - pos) + 1);
  m_pData[pos] = c;
  ++m_nLength;
}

void StringBuf::Delete(int a, int b) {
  if (a > b) std::swap(a, b);
  if (a < 0 || b > m_nLength || !m_pData) return;
  memmove(m_pData + a, m_pData + b, static_cast<size_t>(m_nLength - b) + 1);
  m_nLength -= b - a;
}

int StringBuf::ReAlloc(int size) {
  // No room at all holds no text, not even its terminator.
  if (size <= 0) {
    Clear();
    return 1;
  }
  char* data = new char[size];
  const char* old = m_pData ? m_pData : "";
  // Text is kept up to its first NUL and cut to size - 1 bytes when the new buffer is smaller.
  size_t keep = strlen(old);
  if (keep >= static_cast<size_t>(size)) keep = static_cast<size_t>(size) - 1;
  memcpy(data, old, keep);
  data[keep] = '\0';
  delete[] m_pData;
  m_pData = data;
  m_nCapacity = size;
  if (m_nLength > static_cast<int>(keep)) m_nLength = static_cast<int>(keep);
  return 1;
}

void StringBuf::Clear() {
  delete[] m_pData;
  m_pData = nullptr;
  m_nLength = 0;
  m_nCapacity = 0;
}

void StringBuf::Copy(const StringBuf& other) {
  if (&other == this) return;
  Assign(other);
}
