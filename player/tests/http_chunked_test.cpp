// A chunked body decoded as it arrives: whole, byte by byte and in two
// pieces at every split, each way giving the same body and the same verdict.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "player/net/HttpChunked.h"

namespace {

struct Decoded {
  std::string body;
  bool failed = false;
  bool done = false;
};

// Feeds `wire` to a fresh decoder in pieces of at most `piece` bytes.
Decoded decodeInPieces(const std::string& wire, size_t piece) {
  HttpChunkedBody chunks;
  Decoded d;
  for (size_t at = 0; at < wire.size() && !d.failed; at += piece) {
    std::string part = wire.substr(at, piece);
    const int n = chunks.decode(reinterpret_cast<uint8_t*>(&part[0]), static_cast<int>(part.size()));
    if (n < 0) {
      d.failed = true;
      EXPECT_FALSE(chunks.error().empty());
      break;
    }
    d.body += part.substr(0, static_cast<size_t>(n));
  }
  d.done = chunks.done();
  return d;
}

TEST(HttpChunked, BodiesAndFramingErrorsHoweverTheBytesAreSplit) {
  const std::string longExtension = "5;x=" + std::string(5000, 'e') + "\r\nhello\r\n0\r\n\r\n";
  const struct {
    std::string wire;
    std::string body;
    bool failed;
    bool done;
  } cases[] = {
      {"5\r\nhello\r\n0\r\n\r\n", "hello", false, true},
      {"5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", "hello world", false, true},
      {"A\r\n0123456789\r\na\r\nabcdefghij\r\n0\r\n\r\n", "0123456789abcdefghij", false, true},
      {"5;name=value \r\nhello\r\n0\r\n\r\n", "hello", false, true},  // extensions are skipped
      {"3\r\nabc\r\n0\r\nX-Checksum: 1\r\nX-More: 2\r\n\r\n", "abc", false, true},
      {"3\nabc\n0\n\n", "abc", false, true},  // bare line ends
      {"3\r\nabc\r\n0\r\n\r\nGET / HTTP/1.1\r\n", "abc", false, true},  // what follows the body is not body
      {"00000003\r\nabc\r\n0\r\n\r\n", "abc", false, true},
      {"5\r\nhel", "hel", false, false},  // still arriving
      {"3\r\nabc\r\n0\r\nX-T", "abc", false, false},
      {"", "", false, false},
      {"\r\nabc", "", true, false},  // no size
      {"zz\r\nabc", "", true, false},
      {"3\r\nabcX\r\n", "abc", true, false},  // no line end after the data
      {"1000000000000000\r\n", "", true, false},  // more digits than any count
      {longExtension, "", true, false},
  };
  for (const auto& c : cases) {
    std::vector<size_t> pieces = {c.wire.size() + 1, 1, 2, 7};
    for (size_t split = 1; split < c.wire.size() && split < 40; ++split) pieces.push_back(split);
    for (const size_t piece : pieces) {
      const Decoded d = decodeInPieces(c.wire, piece);
      EXPECT_EQ(d.failed, c.failed) << c.wire.substr(0, 60) << " in pieces of " << piece;
      EXPECT_EQ(d.done, c.done) << c.wire.substr(0, 60) << " in pieces of " << piece;
      if (!c.failed) {
        EXPECT_EQ(d.body, c.body) << c.wire.substr(0, 60) << " in pieces of " << piece;
      }
    }
  }
}

TEST(HttpChunked, AFailedDecoderStaysFailed) {
  HttpChunkedBody chunks;
  std::string bad = "x\r\n";
  EXPECT_EQ(chunks.decode(reinterpret_cast<uint8_t*>(&bad[0]), 3), -1);
  std::string good = "1\r\na\r\n";
  EXPECT_EQ(chunks.decode(reinterpret_cast<uint8_t*>(&good[0]), 6), -1);
}

}  // namespace
