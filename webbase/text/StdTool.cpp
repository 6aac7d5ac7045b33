/*
 * Reads and writes numbers, handles raw bytes and finds file extensions, all without allocating
 * memory or keeping state between calls. Both number readers feed their digits through one
 * saturating step, so an overlong number sticks at INT_MAX instead of wrapping, and -1 can only
 * mean a bad character.
 */
#include "webbase/text/StdTool.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "toolkit/core/HexDigit.h"

namespace {

// value * base + digit without signed overflow: saturates at INT_MAX.
int accumulate(int value, int base, int digit) {
  // Tests before multiplying. In base 10, 214748364 followed by 7 still fits exactly, while
  // followed by 8 it exceeds the limit of 214748363 and saturates.
  if (value > (INT_MAX - digit) / base) return INT_MAX;
  return value * base + digit;
}

}  // namespace

int StdTool::atoi(const char* text, long n) {
  if (!text || n <= 0) return 0;
  int value = 0;
  for (long i = 0; i < n && text[i] != '\0'; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = accumulate(value, 10, text[i] - '0');
  }
  return value;
}

int StdTool::hextoi(const char* text, long n) {
  if (!text || n <= 0) return 0;
  int value = 0;
  for (long i = 0; i < n && text[i] != '\0'; ++i) {
    int digit = hexDigit(text[i]);
    if (digit < 0) return -1;
    value = accumulate(value, 16, digit);
  }
  return value;
}

void StdTool::itoa10(int value, char* out, int width) {
  if (!out || width < 1) return;
  if (value < 0) {
    // Only values of 0 or more have digits here; a negative one gives no text.
    out[0] = '\0';
    return;
  }
  int i = width;
  out[width] = '\0';
  do {
    // Digits come out lowest first, so they fill out from the right; 1234 with width 3 stops at
    // "234".
    out[--i] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && i > 0);
  // Moves a short number to the front; the + 1 carries the NUL along.
  if (i > 0) memmove(out, out + i, static_cast<size_t>(width - i) + 1);
}

void StdTool::memcpy(void* destination, const void* source, long n) {
  auto* d = static_cast<char*>(destination);
  const auto* s = static_cast<const char*>(source);
  for (long i = 0; i < n; ++i) d[i] = s[i];
}

int StdTool::memcmp(const void* a, const void* b, long n) {
  const auto* x = static_cast<const signed char*>(a);
  const auto* y = static_cast<const signed char*>(b);
  for (long i = 0; i < n; ++i) {
    if (x[i] < y[i]) return -1;
    if (x[i] > y[i]) return 1;
  }
  return 0;
}

int StdTool::getToken(const char* text, long n, const char* delimiters, int count, long& position,
                      long& end) {
  if (!text || n <= 0) return 0;
  // Without delimiters just the NUL stops a token.
  if (!delimiters) count = 0;
  return getToken(text, n, Delimiters(delimiters, count), position, end);
}

const char* StdTool::getFileExName(const char* path, long n) {
  if (!path) return nullptr;
  if (n == -1) n = static_cast<long>(strlen(path));
  if (n <= 1) return nullptr;
  for (long i = n - 1; i >= 0; --i) {
    char c = path[i];
    if (c == '\\') return nullptr;
    if (c == '/') return nullptr;
    // A dot at index 0 marks a hidden name, not an extension.
    if (c == '.') return i == 0 ? nullptr : path + i + 1;
  }
  return nullptr;
}
