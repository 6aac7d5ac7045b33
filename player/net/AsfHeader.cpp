/*
 * Reads the objects inside an ASF header held in memory and gathers the file size, packet length,
 * bitrate and stream numbers. walkAsfHeader checks the outer object, then steps from child to
 * child by their sizes, looks up each GUID in kKnownGuids and lets the two property readers fill
 * the AsfHeaderInfo. Both readers rely on the walk having checked that the object lies within the
 * buffer.
 */
#include "player/net/AsfHeader.h"

#include <cinttypes>
#include <cstdio>

namespace mms {

namespace {

// The GUID's first three fields (Data1, Data2, Data3) as they stand in the
// file, little-endian, with the object kind they name.
struct KnownGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  AsfObjectKind kind;
  // Message printed when the walk meets the object; null prints nothing.
  const char* found;
};

// The numbers are in value order, so 0x75B22630 stands in the file as 30 26 B2 75. The last eight
// GUID bytes are not compared.
constexpr KnownGuid kKnownGuids[] = {
    {0x75B22630, 0x668E, 0x11CF, kAsfHeaderObject, nullptr},
    {0x75B22636, 0x668E, 0x11CF, kAsfDataObject, nullptr},
    {0x8CABDCA1, 0xA947, 0x11CF, kAsfFilePropertiesObject, "find ASF_File_Properties_Object_ID"},
    {0x75B22633, 0x668E, 0x11CF, kAsfContentDescriptionObject, "find ASF_Content_Description_Object_ID"},
    {0x7BF875CE, 0x468D, 0x11D1, kAsfStreamBitratePropertiesObject,
     "find ASF_Stream_Bitrate_Properties_Object_ID"},
    {0x5FBF03B5, 0xA92E, 0x11CF, kAsfHeaderExtensionObject, "find ASF_Header_Extension_Object_ID"},
    {0xB7DC0791, 0xA9B7, 0x11CF, kAsfStreamPropertiesObject, "find ASF_Stream_Properties_Object_ID"},
    {0xD2D0A440, 0xE307, 0x11D2, kAsfExtendedContentDescriptionObject,
     "find ASF_Extended_Content_Description_Object_ID"},
    {0x86D15240, 0x311D, 0x11D0, kAsfCodecListObject, "find ASF_Codec_List_Object_ID"},
    {0x1EFB1A30, 0x0B62, 0x11D0, kAsfScriptCommandObject, "find ASF_Script_Command_Object_ID"},
};

// Where the Header Object's children begin: after its GUID, size, object
// count and two reserved bytes.
constexpr size_t kFirstChildOffset = 30;
// Offsets count from the start of the object, its 16-byte GUID and 8-byte size included, hence 24
// here.
constexpr size_t kObjectCountOffset = 24;
// File Properties Object fields.
constexpr size_t kFileSizeOffset = 40;
constexpr size_t kMinPacketSizeOffset = 92;
constexpr size_t kMaxBitrateOffset = 100;
// Stream Properties Object: the Flags field, whose low byte holds the
// stream number.
constexpr size_t kStreamFlagsOffset = 72;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The cast makes the shift unsigned; a promoted 16-bit value could otherwise be shifted into the
// sign bit of an int. le64 widens first because a 32-bit value cannot be shifted by 32.
uint32_t le32(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }
uint64_t le64(const uint8_t* p) { return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32; }

// Reads the first 8 bytes of `guid`; the result points into the static table, or is null for an
// unknown GUID.
const KnownGuid* knownGuid(const uint8_t* guid) {
  for (const KnownGuid& k : kKnownGuids) {
    if (le32(guid) == k.data1 && le16(guid + 4) == k.data2 && le16(guid + 6) == k.data3) return &k;
  }
  return nullptr;
}

void readFileProperties(const uint8_t* object, uint64_t size, AsfHeaderInfo& info) {
  // The bitrate is the last field read, so 104 bytes cover the other two as well. A shorter object
  // leaves `info` unchanged.
  if (size < kMaxBitrateOffset + 4) {
    printf("short ASF_File_Properties_Object (%" PRIu64 " bytes)\n", size);
    return;
  }
  info.fileSize = le32(object + kFileSizeOffset);
  info.packetLength = le32(object + kMinPacketSizeOffset);
  info.maximumBitrate = le32(object + kMaxBitrateOffset);
  printf("File_Size=%lld\n", static_cast<long long>(info.fileSize));
  printf("packet_length=%u\n", info.packetLength);
  printf("packet_length=%u\n", info.packetLength);
  printf("Maximum_Bitrate=%u\n", info.maximumBitrate);
}

void readStreamProperties(const uint8_t* object, uint64_t size, AsfHeaderInfo& info) {
  if (size < kStreamFlagsOffset + 2) {
    printf("short ASF_Stream_Properties_Object (%" PRIu64 " bytes)\n", size);
    return;
  }
  // The 21st stream is printed and left out, while the walk goes on.
  if (info.streams.size() >= kMaxAsfStreams) {
    printf("more than %zu streams: stream %d not selected\n", kMaxAsfStreams, object[kStreamFlagsOffset]);
    return;
  }
  // Flags is little-endian, so its low byte comes first and one byte is enough.
  info.streams.push_back(object[kStreamFlagsOffset]);
}

}  // namespace

AsfObjectKind asfObjectKind(const uint8_t* guid) {
  const KnownGuid* k = knownGuid(guid);
  return k ? k->kind : kAsfUnknownObject;
}

AsfHeaderInfo walkAsfHeader(const uint8_t* header, size_t length) {
  AsfHeaderInfo info;
  // Returns with foundHeaderObject false and the other fields at their defaults.
  if (length < kFirstChildOffset || asfObjectKind(header) != kAsfHeaderObject) return info;
  info.foundHeaderObject = true;
  const uint32_t count = le32(header + kObjectCountOffset);
  printf("find Header_Object, Header_Object->Number_Of_Header_Objects=%u\n", count);
  size_t offset = kFirstChildOffset;
  // The count comes from the data and is just an upper limit; the size checks can end the walk
  // sooner.
  for (uint32_t i = 0; i < count; ++i) {
    // This cannot wrap: offset starts at 30 with length at least 30, and each accepted size fits
    // in what is left.
    if (length - offset < kAsfObjectHeaderSize) break;
    const uint8_t* object = header + offset;
    const uint64_t size = le64(object + 16);
    // The lower bound guarantees progress, since a size of 0 would read the same object again.
    // Comparing with the remainder avoids overflow in `offset + size`: at offset 30 of 100 bytes,
    // a size of 80 exceeds the 70 left and ends the walk.
    if (size < kAsfObjectHeaderSize || size > length - offset) {
      printf("ASF object %u of %" PRIu64 " bytes does not fit the header\n", i, size);
      break;
    }
    const KnownGuid* k = knownGuid(object);
    if (k && k->kind == kAsfFilePropertiesObject) readFileProperties(object, size, info);
    if (k && k->kind == kAsfStreamPropertiesObject) readStreamProperties(object, size, info);
    if (k && k->found) printf("%s\n", k->found);
    // Unknown objects are stepped over in the same way, by their size.
    offset += static_cast<size_t>(size);
  }
  return info;
}

}  // namespace mms
