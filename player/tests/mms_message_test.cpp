// The client's messages on the wire: the 48-byte header with its chunk
// counts, and the payloads whose layout the server relies on.
#include <gtest/gtest.h>

#include <vector>

#include "player/net/MmsMessage.h"

namespace {

using mms::Bytes;

// The top byte is cast before the shift because a byte of 0x80 or more, such as the 0xB0 of the
// signature, would otherwise be shifted into the sign bit of an int. There is no bounds check, so
// at + 3 must lie inside `b`.
uint32_t le32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The length at offset 8 counts the exact bytes after the first 16, while the chunk counts round
// up to units of 8. A payload of 12 gives a length of 44, but two payload chunks: 2 + 4 = 6 at
// offset 16, and two less, 4, at offset 32.
TEST(MmsMessage, HeaderFields) {
  struct Case {
    size_t payload;
    uint32_t chunks;      // offset 16
    uint32_t chunkLength; // offset 32
  };
  for (const Case& c : std::vector<Case>{{0, 4, 2}, {12, 6, 4}, {24, 7, 5}, {64, 12, 10}}) {
    SCOPED_TRACE(c.payload);
    const Bytes m = mms::buildMessage(77, mms::Command{0x21, 0x11223344, 0x55667788, Bytes(c.payload, 0xEE)});
    ASSERT_EQ(m.size(), 48 + c.payload);
    EXPECT_EQ(le32(m, 0), 1u);
    EXPECT_EQ(le32(m, 4), 0xB00BFACEu);
    EXPECT_EQ(le32(m, 8), c.payload + 32);
    EXPECT_EQ(le32(m, 12), 0x20534D4Du);
    EXPECT_EQ(le32(m, 16), c.chunks);
    EXPECT_EQ(le32(m, 20), 77u);
    EXPECT_EQ(le32(m, 24) | le32(m, 28), 0u);
    EXPECT_EQ(le32(m, 32), c.chunkLength);
    // The command number 0x21 sits in the low half of this word, under a fixed 0x0003 in the high
    // half.
    EXPECT_EQ(le32(m, 36), 0x00030021u);
    EXPECT_EQ(le32(m, 40), 0x11223344u);
    EXPECT_EQ(le32(m, 44), 0x55667788u);
  }
}

// The first stream travels in the high half of `second`, and each further one adds six bytes to
// the two leading zeros, so three streams make 2 + 2 * 6 = 14. The case {5, 1} shows that list
// order, not the smallest number, decides which is first.
TEST(MmsMessage, SelectStreams) {
  struct Case {
    std::vector<uint8_t> streams;
    uint32_t second;
    Bytes payload;
  };
  const std::vector<Case> cases = {
      {{1}, 0x0001FFFF, {0, 0}},
      {{1, 2, 3}, 0x0001FFFF, {0, 0, 0xFF, 0xFF, 2, 0, 0, 0, 0xFF, 0xFF, 3, 0, 0, 0}},
      {{5, 1}, 0x0005FFFF, {0, 0, 0xFF, 0xFF, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const mms::Command command = mms::selectStreamsCommand(c.streams);
    EXPECT_EQ(command.number, 51);
    EXPECT_EQ(command.first, c.streams.size());
    EXPECT_EQ(command.second, c.second);
    EXPECT_EQ(command.payload, c.payload);
  }
}

TEST(MmsMessage, TextPayloads) {
  const mms::Command connect = mms::connectCommand("10.0.0.1");
  const std::string text = "WMPlayer/10.0.0.4362; {3300AD50-2C39-46C0-AE0A-A834ADC1AC55}; Host: 10.0.0.1";
  ASSERT_EQ(connect.payload.size(), 2 * text.size() + 8);
  EXPECT_EQ(Bytes(connect.payload.begin(), connect.payload.begin() + 6), (Bytes{0x1C, 0, 0x03, 0, 'W', 0}));
  EXPECT_EQ(connect.second, 0x0004000Bu);

  struct Transport {
    const char* address;
    size_t size;
  };
  for (const Transport& t : std::vector<Transport>{{"127.0.0.1", 64}, {"192.168.100.200", 72}}) {
    SCOPED_TRACE(t.address);
    const Bytes p = mms::transportCommand(t.address).payload;
    ASSERT_EQ(p.size(), t.size);
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 14), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, '\\', 0}));
    const std::string tail = std::string("\\TCP\\1037");
    const size_t end = 12 + 2 * (2 + std::string(t.address).size() + tail.size());
    EXPECT_EQ(p[end - 2], '7');
    EXPECT_EQ(p[end], 0);
    EXPECT_EQ(p[end + 1], 0);
  }

  const Bytes open = mms::openFileCommand("a/b.asf").payload;
  ASSERT_EQ(open.size(), 2 * 7 + 12u);
  EXPECT_EQ(Bytes(open.begin() + 8, open.begin() + 12), (Bytes{'a', 0, '/', 0}));
}

TEST(MmsMessage, PlayCommands) {
  const mms::Command start = mms::startPlayingCommand(1);
  EXPECT_EQ(start.second, 0x0001FFFFu);
  EXPECT_EQ(start.payload, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                                  0, 4, 0, 0, 0}));
  // The position is wider than 32 bits on purpose: its low half must appear little-endian as 89 67
  // 45 23, and the next four bytes hold 1, the value of its upper half.
  const mms::Command resume = mms::resumeCommand(0x123456789ULL);
  EXPECT_EQ(resume.first, 1u);
  EXPECT_EQ(resume.second, 1142u);
  EXPECT_EQ(resume.payload, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x89,
                                   0x67, 0x45, 0x23, 1, 0, 0, 0, 4, 0, 0, 0}));
  const mms::Command header = mms::readHeaderCommand();
  Bytes expected(40, 0);
  expected[32] = 2;
  EXPECT_EQ(header.payload, expected);
  EXPECT_EQ(header.first, 1u);
  const mms::Command pause = mms::pauseCommand();
  EXPECT_EQ(pause.number, 9);
  EXPECT_EQ(pause.first, 1u);
  EXPECT_EQ(pause.second, 4u);
  EXPECT_TRUE(pause.payload.empty());
}

}  // namespace
