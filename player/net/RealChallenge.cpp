#include "player/net/RealChallenge.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
#include <libavutil/md5.h>
}

namespace {

// The values every server of this transport checks the answer against.
constexpr uint8_t kKey[8] = {0xa1, 0xe9, 0x14, 0x9d, 0x0e, 0x6b, 0x3b, 0x59};
constexpr uint8_t kMix[37] = {0x05, 0x18, 0x74, 0xd0, 0x0d, 0x09, 0x02, 0x53, 0xc0, 0x01, 0x05, 0x05, 0x67,
                              0x03, 0x19, 0x70, 0x08, 0x27, 0x66, 0x10, 0x10, 0x72, 0x08, 0x09, 0x63, 0x11,
                              0x03, 0x71, 0x08, 0x08, 0x70, 0x02, 0x10, 0x57, 0x05, 0x18, 0x54};
constexpr char kSuffix[] = "01d0a8e3";

// The digest covers one 64-byte block: the key, then the challenge.
constexpr size_t kBlock = 64;
constexpr size_t kMaxChallenge = kBlock - sizeof kKey;
// Servers send 40-character challenges of which only the first 32 count.
constexpr size_t kLongForm = 40;
constexpr size_t kLongFormUsed = 32;

}  // namespace

RealChallengeAnswer rtsp_realChallengeAnswer(const std::string& challenge) {
  uint8_t block[kBlock] = {};
  memcpy(block, kKey, sizeof kKey);
  size_t used = challenge.size() == kLongForm ? kLongFormUsed : challenge.size();
  if (used > kMaxChallenge) used = kMaxChallenge;
  memcpy(block + sizeof kKey, challenge.data(), used);
  for (size_t i = 0; i < sizeof kMix; ++i) block[sizeof kKey + i] ^= kMix[i];

  uint8_t digest[16];
  av_md5_sum(digest, block, static_cast<int>(kBlock));
  static const char kHex[] = "0123456789abcdef";
  RealChallengeAnswer a;
  for (uint8_t b : digest) {
    a.response += kHex[b >> 4];
    a.response += kHex[b & 0x0f];
  }
  // "sd" samples the digest's digits only, not the suffix.
  for (size_t i = 0; i < a.response.size(); i += 4) a.sd += a.response[i];
  a.response += kSuffix;
  return a;
}
