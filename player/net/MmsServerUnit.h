// What the MMS server sends, read as units that begin with an 8-byte
// pre-header: ASF header packets, media data packets and command messages.
// The readers work on any ServerLink, so they can be driven from memory.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mms {

inline constexpr size_t kPreHeaderSize = 8;
inline constexpr uint8_t kAsfHeaderPacket = 2;
inline constexpr uint8_t kMediaDataPacket = 4;
// A packet's 16-bit size counts its pre-header, so this much data at most.
inline constexpr size_t kMaxPacketData = 0xFFFF - kPreHeaderSize;
// The longest command message taken, pre-header included.
inline constexpr size_t kMaxCommandMessage = 32768;

// Server command numbers the client acts on.
enum ServerCommandNumber : uint16_t {
  kSrvMediaFollows = 0x05,
  kSrvPing = 0x1B,
  kSrvEndOfStream = 0x1E,
  kSrvStreamsSelected = 0x21,
};

// Results of readMediaPacket (a packet's length when positive).
inline constexpr int kMmsEndOfStream = 0;
inline constexpr int kMmsReadFailed = -2;
inline constexpr int kMmsPacketTooLarge = -3;
inline constexpr int kMmsServerCommand = -4;

class ServerLink {
 public:
  virtual ~ServerLink() = default;
  // Exactly `n` bytes, or false when the connection failed or closed.
  virtual bool readExact(uint8_t* out, size_t n) = 0;
  // Answers a server ping (command 27).
  virtual void answerPing() = 0;
};

struct PreHeader {
  uint8_t bytes[kPreHeaderSize] = {};
  uint8_t kind() const { return bytes[4]; }
  // Header and data packets: the packet size, pre-header included.
  uint16_t packetSize() const { return static_cast<uint16_t>(bytes[6] | bytes[7] << 8); }
  // Data packets: the location number.
  uint32_t location() const;
  // Command messages: bytes 4 to 7 are the session signature.
  bool hasSignature() const;
};

struct CommandMessage {
  uint32_t length = 0;  // the length field
  uint16_t command = 0;
};

// The rest of a command message after its pre-header. False (with the
// reason printed) when the signature is missing, the length is out of
// bounds or the read fails.
bool readCommandMessage(ServerLink& link, const PreHeader& preHeader, CommandMessage& out);

// Reads units until the ASF header in `header` ends with the Data Object's
// header, answering pings on the way. Returns the header's length, or 0
// when a read fails, a size is out of bounds or the header outgrows
// `capacity`.
size_t readAsfHeader(ServerLink& link, uint8_t* header, size_t capacity);

// Reads the next media data packet into `buffer`, padded with zeros to
// `packetLength`. Returns its length or one of the kMms results; a data
// packet's location number goes to `*location`.
int readMediaPacket(ServerLink& link, uint8_t* buffer, size_t size, size_t packetLength, int64_t* location);

// Reads server messages until one that is not a ping (pings are answered)
// and returns its command number, or -1 when the connection fails or
// does not speak command messages.
int readAnswer(ServerLink& link);

}  // namespace mms
