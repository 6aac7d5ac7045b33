// The ASF header as the MMS client needs it: which object a GUID names, and
// the walk over the Header Object's children that yields the file size, the
// data packet length and the stream numbers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mms {

// Object kinds, told apart by the first three fields of the GUID.
enum AsfObjectKind {
  kAsfUnknownObject = 0,
  kAsfHeaderObject = 1,
  kAsfDataObject = 2,
  kAsfFilePropertiesObject = 3,
  kAsfContentDescriptionObject = 4,
  kAsfStreamBitratePropertiesObject = 5,
  kAsfHeaderExtensionObject = 6,
  kAsfStreamPropertiesObject = 7,
  kAsfExtendedContentDescriptionObject = 8,
  kAsfCodecListObject = 9,
  kAsfScriptCommandObject = 10,
};

// Every object starts with its GUID and its 64-bit size.
inline constexpr size_t kAsfObjectHeaderSize = 24;
// More Stream Properties Objects than this are not selected.
inline constexpr size_t kMaxAsfStreams = 20;

// `guid` holds 16 bytes.
AsfObjectKind asfObjectKind(const uint8_t* guid);

struct AsfHeaderInfo {
  bool foundHeaderObject = false;
  uint32_t fileSize = 0;       // low 32 bits of the File Size
  uint32_t packetLength = 0;   // Minimum Data Packet Size; 0 when not found
  uint32_t maximumBitrate = 0;
  std::vector<uint8_t> streams;  // stream numbers, at most kMaxAsfStreams
};

// Walks the header's objects. Objects that would reach past `length`, or
// that are smaller than an object header, end the walk: what was found
// before them stands.
AsfHeaderInfo walkAsfHeader(const uint8_t* header, size_t length);

}  // namespace mms
