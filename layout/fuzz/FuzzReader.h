// Reads a fuzz input as a stream of choices: bytes (0 once used up), short
// words over an alphabet, and runs of raw bytes whose length comes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzReader {
 public:
  FuzzReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool more() const { return m_pos < m_size; }
  uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  // Up to most - 1 characters of the first n of alphabet.
  std::string word(const char* alphabet, size_t n, int most) {
    std::string t;
    const int len = byte() % most;
    for (int i = 0; i < len; ++i) t += alphabet[byte() % n];
    return t;
  }
  // Up to most bytes of any value, the count first.
  std::string text(size_t most) {
    std::string out;
    for (size_t n = byte() % (most + 1); n > 0 && more(); --n) out += static_cast<char>(byte());
    return out;
  }
  // One entry of a list of texts.
  template <size_t N>
  const char* pick(const char* const (&list)[N]) { return list[byte() % N]; }
  // Up to 255 bytes of any value.
  std::string raw() {
    std::string t;
    const int len = byte();
    for (int i = 0; i < len && more(); ++i) t += static_cast<char>(byte());
    return t;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};
