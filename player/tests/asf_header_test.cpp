// The ASF header walk: the objects it recognises, what it takes from the
// File Properties and Stream Properties Objects, and the sizes and counts
// it must not trust.
#include <gtest/gtest.h>

#include <vector>

#include "player/net/AsfHeader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first, the byte order of ASF fields.
void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put64(Bytes& b, uint64_t v) {
  put32(b, static_cast<uint32_t>(v));
  put32(b, static_cast<uint32_t>(v >> 32));
}

// A GUID from its canonical text's first three fields, the rest 0x5A.
Bytes guid(uint32_t d1, uint16_t d2, uint16_t d3) {
  Bytes g;
  put32(g, d1);
  g.push_back(static_cast<uint8_t>(d2));
  g.push_back(static_cast<uint8_t>(d2 >> 8));
  g.push_back(static_cast<uint8_t>(d3));
  g.push_back(static_cast<uint8_t>(d3 >> 8));
  // The real GUIDs have other last eight bytes, so these tests pass only if the walk identifies an
  // object by the first three fields alone.
  g.resize(16, 0x5A);
  return g;
}

const Bytes kFileProperties = guid(0x8CABDCA1, 0xA947, 0x11CF);
const Bytes kStreamProperties = guid(0xB7DC0791, 0xA9B7, 0x11CF);
const Bytes kPadding = guid(0x1806D474, 0xCADF, 0x4509);

// Builds an object of the given real size, zero-filled after its 24-byte header of GUID and size.
// A nonzero sizeField is written in place of the real size, which lets a case lie about it. A size
// below 24 would cut the header itself.
Bytes object(const Bytes& id, size_t size, uint64_t sizeField = 0) {
  Bytes o = id;
  put64(o, sizeField ? sizeField : size);
  o.resize(size, 0);
  return o;
}

// The offsets count from the object's start: 24 bytes of header and a 16-byte file id put the file
// size at 40. Only its low 32 bits are filled. The bitrate at 100 ends exactly at the object's 104
// bytes.
Bytes fileProperties(uint32_t fileSize, uint32_t packetLength, uint32_t bitrate) {
  Bytes o = object(kFileProperties, 104);
  for (int i = 0; i < 4; ++i) {
    o[40 + i] = static_cast<uint8_t>(fileSize >> (8 * i));
    o[92 + i] = static_cast<uint8_t>(packetLength >> (8 * i));
    o[100 + i] = static_cast<uint8_t>(bitrate >> (8 * i));
  }
  return o;
}

Bytes streamProperties(uint8_t number) {
  Bytes o = object(kStreamProperties, 78);
  // The flags word starts here, and its low seven bits are the stream number.
  o[72] = number;
  o[73] = 0x80;  // the encrypted flag, not part of the number
  return o;
}

// The count is passed separately from the objects, so a case can announce more or fewer than it
// holds. The size field does cover all of them.
Bytes header(uint32_t count, const std::vector<Bytes>& objects) {
  Bytes h = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  // The Header Object's fixed part: 16 bytes of GUID, 8 of size, 4 of count and the 2 reserved
  // bytes pushed below.
  size_t size = 30;
  for (const Bytes& o : objects) size += o.size();
  put64(h, size);
  put32(h, count);
  h.push_back(1);
  h.push_back(2);
  for (const Bytes& o : objects) h.insert(h.end(), o.begin(), o.end());
  return h;
}

TEST(AsfObjectKind, ByTheGuidsFirstThreeFields) {
  struct Case {
    Bytes id;
    mms::AsfObjectKind kind;
  };
  // The last but one has the Stream Properties fields except for 0x11CE in place of 0x11CF, so a
  // match on the first two fields alone would fail.
  const std::vector<Case> cases = {
      {guid(0x75B22630, 0x668E, 0x11CF), mms::kAsfHeaderObject},
      {guid(0x75B22636, 0x668E, 0x11CF), mms::kAsfDataObject},
      {kFileProperties, mms::kAsfFilePropertiesObject},
      {guid(0x75B22633, 0x668E, 0x11CF), mms::kAsfContentDescriptionObject},
      {guid(0x7BF875CE, 0x468D, 0x11D1), mms::kAsfStreamBitratePropertiesObject},
      {guid(0x5FBF03B5, 0xA92E, 0x11CF), mms::kAsfHeaderExtensionObject},
      {kStreamProperties, mms::kAsfStreamPropertiesObject},
      {guid(0xD2D0A440, 0xE307, 0x11D2), mms::kAsfExtendedContentDescriptionObject},
      {guid(0x86D15240, 0x311D, 0x11D0), mms::kAsfCodecListObject},
      {guid(0x1EFB1A30, 0x0B62, 0x11D0), mms::kAsfScriptCommandObject},
      {guid(0xB7DC0791, 0xA9B7, 0x11CE), mms::kAsfUnknownObject},
      {kPadding, mms::kAsfUnknownObject},
  };
  for (const Case& c : cases) EXPECT_EQ(mms::asfObjectKind(c.id.data()), c.kind);
}

TEST(AsfHeaderWalk, Results) {
  std::vector<Bytes> many;
  // One stream more than the walk keeps: the result has to be numbers 1 to 20, with the 21st left
  // out.
  for (uint8_t n = 1; n <= 21; ++n) many.push_back(streamProperties(n));
  std::vector<uint8_t> twenty;
  for (uint8_t n = 1; n <= 20; ++n) twenty.push_back(n);
  const Bytes props = fileProperties(123456, 3200, 64000);
  struct Case {
    const char* name;
    Bytes header;
    uint32_t packetLength;
    std::vector<uint8_t> streams;
  };
  // A bad object size ends the walk but keeps what was found before it: stream 1 stays, while the
  // File Properties Object behind the bad one is not reached and the packet length stays 0. A size
  // field of 4000 runs past the header, and 8 is less than an object's own 24 bytes. The 90-byte
  // File Properties Object ends before the packet length at 92.
  const std::vector<Case> cases = {
      {"padding among the objects",
       header(4, {props, object(kPadding, 40), streamProperties(1), streamProperties(2)}), 3200, {1, 2}},
      {"exactly the counted objects visited",
       header(2, {streamProperties(1), props, streamProperties(2)}), 3200, {1}},
      {"object reaching past the header", header(3, {streamProperties(1), object(kPadding, 40, 4000), props}), 0,
       {1}},
      {"object smaller than its own header", header(3, {streamProperties(1), object(kPadding, 24, 8), props}), 0,
       {1}},
      {"File Properties too short for its fields", header(1, {object(kFileProperties, 90)}), 0, {}},
      {"more than 20 streams", header(21, many), 0, twenty},
      {"no Header Object", Bytes(props), 0, {}},
      {"shorter than a Header Object", Bytes(10, 0), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mms::AsfHeaderInfo info = mms::walkAsfHeader(c.header.data(), c.header.size());
    EXPECT_EQ(info.packetLength, c.packetLength);
    EXPECT_EQ(info.streams, c.streams);
  }
  // The table compares only the packet length and the streams, so the first case is walked again
  // for the two remaining fields.
  const mms::AsfHeaderInfo info = mms::walkAsfHeader(cases[0].header.data(), cases[0].header.size());
  EXPECT_EQ(info.fileSize, 123456u);
  EXPECT_EQ(info.maximumBitrate, 64000u);
}

}  // namespace
