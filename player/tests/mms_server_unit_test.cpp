// Reading what the MMS server sends, from memory: media packets (padding,
// sizes out of bounds, staying in step after a packet too large), server
// commands, the header phase and the wait for an answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "player/net/MmsServerUnit.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stands in for the connection: reads consume a fixed byte string, and the offset shows how far
// the reader got. `offset_` never passes the end of `data_`, which keeps the subtraction in
// `readExact` and `left` from wrapping.
class MemoryLink : public mms::ServerLink {
 public:
  explicit MemoryLink(Bytes data) : data_(std::move(data)) {}
  bool readExact(uint8_t* out, size_t n) override {
    // A read that cannot be met in full consumes nothing. Comparing with what is left, instead of
    // adding `n` to the offset, also holds for huge values of `n`.
    if (n > data_.size() - offset_) return false;
    std::copy(data_.begin() + static_cast<long>(offset_), data_.begin() + static_cast<long>(offset_ + n), out);
    offset_ += n;
    return true;
  }
  // Only counted; nothing is added to the input, so whatever should follow a ping must already be
  // in the data.
  void answerPing() override { ++pings; }
  size_t left() const { return data_.size() - offset_; }
  int pings = 0;

 private:
  Bytes data_;
  size_t offset_ = 0;
};

void put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, static_cast<uint16_t>(v));
  put16(b, static_cast<uint16_t>(v >> 16));
}

// Builds the 8-byte pre-header (location, kind, a zero, 16-bit size) and the data after it. The
// size counts the pre-header too, so 5 bytes of data give 13. A `sizeField` of 0 or more is
// written as it is, which lets a case announce a size that does not match its data.
Bytes packet(uint8_t kind, uint32_t location, const Bytes& data, int sizeField = -1) {
  Bytes p;
  put32(p, location);
  p.push_back(kind);
  p.push_back(0);
  put16(p, static_cast<uint16_t>(sizeField >= 0 ? sizeField : static_cast<int>(data.size() + 8)));
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

// A server command message with an 8-byte body.
Bytes command(uint16_t number, uint32_t signature = 0xB00BFACE, uint32_t length = 40) {
  Bytes m;
  put32(m, 1);
  put32(m, signature);
  put32(m, length);
  put32(m, 0x20534D4D);
  put32(m, length / 8);
  put32(m, 0);
  put32(m, 0);
  put32(m, 0);
  put32(m, length / 8 - 2);
  put32(m, 0x00040000u | number);
  // The ten words above fill 40 bytes; with the default length of 40 this extends the message with
  // zeros to 56, the 48-byte header and the 8-byte body.
  m.resize(16 + length, 0);
  return m;
}

// `b` without its last `n` bytes.
Bytes cut(Bytes b, size_t n) {
  // `n` must not exceed the size of `b`, or the unsigned subtraction wraps.
  b.resize(b.size() - n);
  return b;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(MmsMediaPacket, Results) {
  const Bytes data = {1, 2, 3, 4, 5};
  struct Case {
    const char* name;
    Bytes input;
    size_t bufferSize;
    // With 0 the result is the packet's own size; otherwise shorter data is filled up to this
    // length and the length is returned. The padded length must fit as well: 5 bytes fit a buffer
    // of 6, but padded to 8 they are refused.
    size_t packetLength;
    int result;
    int pings;
    Bytes delivered;  // the buffer's first bytes afterwards
  };
  // Commands differ in who goes on: 0x05 and 0x1B return to the caller, the latter after its ping
  // is answered, while 0x21 is passed over and the packet behind it is returned by the same call.
  const std::vector<Case> cases = {
      {"full packet", packet(4, 7, data), 64, 5, 5, 0, data},
      {"short packet padded with zeros", packet(4, 7, data), 64, 8, 8, 0, {1, 2, 3, 4, 5, 0, 0, 0}},
      {"packet larger than the buffer", packet(4, 7, data), 4, 0, mms::kMmsPacketTooLarge, 0, {}},
      {"padded packet larger than the buffer", packet(4, 7, data), 6, 8, mms::kMmsPacketTooLarge, 0, {}},
      {"size below the pre-header", packet(4, 7, {}, 7), 64, 0, mms::kMmsReadFailed, 0, {}},
      {"truncated packet", cut(packet(4, 7, data), 1), 64, 0,
       mms::kMmsReadFailed, 0, {}},
      {"media follows", command(0x05), 64, 0, mms::kMmsServerCommand, 0, {}},
      {"ping answered", command(0x1B), 64, 0, mms::kMmsServerCommand, 1, {}},
      {"end of stream", command(0x1E), 64, 0, mms::kMmsEndOfStream, 0, {}},
      {"streams selected, then a packet", join({command(0x21), packet(4, 1, data)}), 64, 0, 5, 0, data},
      {"unknown command", command(0x42), 64, 0, mms::kMmsReadFailed, 0, {}},
      {"missing signature", command(0x05, 0xB00BFACF), 64, 0, mms::kMmsReadFailed, 0, {}},
      {"nothing", {}, 64, 0, mms::kMmsReadFailed, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryLink link(c.input);
    // The 0xAA fill makes the padding case meaningful: zeros found afterwards were written by the
    // reader and not left from the start.
    Bytes buffer(c.bufferSize, 0xAA);
    int64_t location = -1;
    EXPECT_EQ(mms::readMediaPacket(link, buffer.data(), buffer.size(), c.packetLength, &location), c.result);
    EXPECT_EQ(link.pings, c.pings);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(c.delivered.size())), c.delivered);
  }
}

TEST(MmsMediaPacket, LengthsOutOfBoundsAreRefusedBeforeAnyRead) {
  for (const uint32_t length : {0u, 21u, 32753u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(length);
    Bytes m = command(0x05);
    // Bytes 8 to 11 are the command's length field, overwritten here in little-endian order.
    m[8] = static_cast<uint8_t>(length);
    m[9] = static_cast<uint8_t>(length >> 8);
    m[10] = static_cast<uint8_t>(length >> 16);
    m[11] = static_cast<uint8_t>(length >> 24);
    MemoryLink link(m);
    Bytes buffer(64);
    int64_t location = -1;
    EXPECT_EQ(mms::readMediaPacket(link, buffer.data(), buffer.size(), 0, &location), mms::kMmsReadFailed);
    // Exactly 12 bytes are gone, up to the end of the length field, so the length was refused
    // before it was used to read further.
    EXPECT_EQ(link.left(), m.size() - 12);
  }
}

// The first packet's 100 bytes exceed the buffer of 50 but must still be taken off the link.
// Otherwise the next call would read filler bytes as a pre-header; location 2 proves it found the
// second packet.
TEST(MmsMediaPacket, APacketTooLargeIsDroppedAndTheNextOneReadInStep) {
  MemoryLink link(join({packet(4, 1, Bytes(100, 9)), packet(4, 2, {1, 2, 3})}));
  Bytes buffer(50);
  int64_t location = -1;
  EXPECT_EQ(mms::readMediaPacket(link, buffer.data(), buffer.size(), 0, &location), mms::kMmsPacketTooLarge);
  EXPECT_EQ(mms::readMediaPacket(link, buffer.data(), buffer.size(), 0, &location), 3);
  EXPECT_EQ(location, 2);
}

// A Header Object of `size` bytes (no children, filler of 01 bytes), then
// the Data Object's header.
Bytes asfHeader(size_t size) {
  Bytes h = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  // The size field is 64 bits wide, written low half first. `size` must be at least 24, or the
  // resize below would cut off these fields.
  put32(h, static_cast<uint32_t>(size));
  put32(h, 0);
  h.resize(size, 0x01);  // filler that ends in 01 01 everywhere
  Bytes data(50, 0);
  data[48] = 1;
  data[49] = 1;
  h.insert(h.end(), data.begin(), data.end());
  return h;
}

// Cuts the header into packets of kind 2 with `per` bytes each and puts `between` after the first.
// For 350 bytes and `per` 100 the pieces are 100, 100, 100 and 50. `per` must not be 0, or the
// loop would not advance.
Bytes headerPackets(const Bytes& header, size_t per, const Bytes& between = {}) {
  Bytes out;
  for (size_t i = 0; i < header.size(); i += per) {
    const size_t n = std::min(per, header.size() - i);
    out = join({out, packet(2, 0, Bytes(header.begin() + static_cast<long>(i), header.begin() + static_cast<long>(i + n)))});
    if (i == 0) out = join({out, between});
  }
  return out;
}

TEST(MmsHeaderPhase, Results) {
  const Bytes header = asfHeader(300);
  struct Case {
    const char* name;
    Bytes input;
    size_t capacity;
    size_t length;
    int pings;
  };
  // With 64 bytes a packet, the first four end in filler 01 01 before the header is complete, so
  // that ending alone must not stop the reader. In the case cut by 60 bytes, the last packet takes
  // 8 + 50 = 58, so it is lost whole along with two bytes of the one before.
  const std::vector<Case> cases = {
      {"one packet", headerPackets(header, 1000), 1024, header.size(), 0},
      {"packets that end in 01 01 inside the header", headerPackets(header, 64), 1024, header.size(), 0},
      {"answer and ping on the way", join({command(0x11), headerPackets(header, 100, command(0x1B))}), 1024,
       header.size(), 1},
      {"larger than the buffer", headerPackets(header, 100), header.size() - 1, 0, 0},
      {"packet size below the pre-header", packet(2, 0, {}, 3), 1024, 0, 0},
      {"data packet before the end", join({packet(2, 0, {1, 2}), packet(4, 0, {1, 1})}), 1024, 0, 0},
      {"connection ends first", cut(headerPackets(header, 100), 60),
       1024, 0, 0},
      {"command without signature", command(0x11, 0x12345678), 1024, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryLink link(c.input);
    Bytes buffer(c.capacity);
    EXPECT_EQ(mms::readAsfHeader(link, buffer.data(), buffer.size()), c.length);
    EXPECT_EQ(link.pings, c.pings);
    // A length of 0 is the failure result, and the buffer's content is then not checked.
    if (c.length) {
      EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(c.length)), header);
    }
  }
}

// Both pings are answered inside a single call, which returns only the command after them. The
// second call finds no input left and gives -1.
TEST(MmsAnswer, PingsAreAnsweredAndTheNextCommandReturned) {
  MemoryLink link(join({command(0x1B), command(0x1B), command(0x06)}));
  EXPECT_EQ(mms::readAnswer(link), 0x06);
  EXPECT_EQ(link.pings, 2);
  EXPECT_EQ(mms::readAnswer(link), -1);
}

}  // namespace
