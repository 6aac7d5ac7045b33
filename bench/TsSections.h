// Transport-stream packets that carry one whole table section each (PAT,
// PMT), with the section's CRC, for the benchmarks that feed the player.
#pragma once
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <iterator>
#include <vector>

namespace benchts {

constexpr size_t kPacket = 188;

inline uint32_t crc32Mpeg(const uint8_t* d, size_t n) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint32_t>(d[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
  }
  return crc;
}

// `s` is the section up to its CRC; its length field is filled in here.
inline std::vector<uint8_t> sectionPacket(uint16_t pid, std::vector<uint8_t> s) {
  const size_t len = s.size() - 3 + 4;
  s[1] = static_cast<uint8_t>(0xB0 | (len >> 8));
  s[2] = static_cast<uint8_t>(len);
  const uint32_t crc = crc32Mpeg(s.data(), s.size());
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  const uint8_t head[] = {0x47, static_cast<uint8_t>(0x40 | (pid >> 8)), static_cast<uint8_t>(pid), 0x10, 0};
  std::vector<uint8_t> p(kPacket, 0xFF);
  std::copy(std::begin(head), std::end(head), p.begin());
  std::copy_n(s.begin(), std::min(s.size(), kPacket - sizeof head), p.begin() + sizeof head);
  return p;
}

// Program 1 with its PMT on PID 0x100.
inline std::vector<uint8_t> patPacket() { return sectionPacket(0, {0x00, 0, 0, 0, 1, 0xC1, 0, 0, 0, 1, 0xE1, 0x00}); }

}  // namespace benchts
