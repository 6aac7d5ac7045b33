#include "player/net/MmsServerUnit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "player/net/AsfHeader.h"
#include "player/net/MmsMessage.h"

namespace mms {

namespace {

// Where the command number stands after the length field.
constexpr size_t kCommandNumberOffset = 24;
// GUID, size, file id, packet count and the two reserved bytes.
constexpr size_t kDataObjectHeaderSize = 50;

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

bool readPreHeader(ServerLink& link, PreHeader& preHeader) {
  return link.readExact(preHeader.bytes, kPreHeaderSize);
}

// The data length of a header or data packet, or false when its size does
// not even cover the pre-header.
bool packetData(const PreHeader& preHeader, size_t& length) {
  if (preHeader.packetSize() < kPreHeaderSize) {
    printf("packet size %u below the pre-header\n", static_cast<unsigned>(preHeader.packetSize()));
    return false;
  }
  length = preHeader.packetSize() - kPreHeaderSize;
  return true;
}

// Reads and drops `n` bytes, so the next unit is read from its start.
bool skip(ServerLink& link, size_t n) {
  uint8_t scratch[4096];
  while (n > 0) {
    const size_t part = std::min(n, sizeof scratch);
    if (!link.readExact(scratch, part)) return false;
    n -= part;
  }
  return true;
}

// Appends one header packet's data; false when it fails or does not fit.
bool appendHeaderPacket(ServerLink& link, const PreHeader& preHeader, uint8_t* header, size_t capacity,
                        size_t& length) {
  size_t data = 0;
  if (!packetData(preHeader, data)) return false;
  printf("asf header packet detected, len=%zu\n", data);
  if (data > capacity - length) {
    printf("ASF header does not fit its buffer of %zu bytes\n", capacity);
    return false;
  }
  if (!link.readExact(header + length, data)) {
    printf("header data read failed\n");
    return false;
  }
  length += data;
  return true;
}

// The header ends with the Data Object's header, whose last two bytes are
// 01 01. The same two bytes may end a packet inside the header, so the
// header must also have reached the Data Object, which follows the Header
// Object, when the Header Object's size is known.
bool headerComplete(const uint8_t* header, size_t length) {
  if (length < 2 || header[length - 2] != 1 || header[length - 1] != 1) return false;
  if (length < kAsfObjectHeaderSize || asfObjectKind(header) != kAsfHeaderObject) return true;
  uint64_t headerObject = 0;
  for (int i = 7; i >= 0; --i) headerObject = headerObject << 8 | header[16 + i];
  return headerObject <= length && length - headerObject >= kDataObjectHeaderSize;
}

int readDataPacket(ServerLink& link, const PreHeader& preHeader, uint8_t* buffer, size_t size,
                   size_t packetLength, int64_t* location) {
  size_t data = 0;
  if (!packetData(preHeader, data)) return kMmsReadFailed;
  *location = preHeader.location();
  printf("MMS Sequence No is %u\n", preHeader.location());
  const size_t full = std::max(data, packetLength);
  if (full > size) {
    printf("packet_len(%zu) > buffer size(%zu)\n", full, size);
    return skip(link, data) ? kMmsPacketTooLarge : kMmsReadFailed;
  }
  if (!link.readExact(buffer, data)) {
    printf("media data read failed\n");
    return kMmsReadFailed;
  }
  // Never leave bytes of the buffer's earlier use behind a short packet.
  memset(buffer + data, 0, full - data);
  return static_cast<int>(full);
}

}  // namespace

uint32_t PreHeader::location() const { return le32(bytes); }

bool PreHeader::hasSignature() const { return le32(bytes + 4) == kSessionSignature; }

bool readCommandMessage(ServerLink& link, const PreHeader& preHeader, CommandMessage& out) {
  if (!preHeader.hasSignature()) {
    printf("missing signature\n");
    return false;
  }
  uint8_t field[4];
  if (!link.readExact(field, sizeof field)) {
    printf("packet_len read failed\n");
    return false;
  }
  const uint32_t length = le32(field);
  // The length counts from the field's end less 4; the command number must
  // be inside, and the whole message within bounds.
  if (length + size_t{4} < kCommandNumberOffset + 2 || length > kMaxCommandMessage - 16) {
    printf("command message length %u out of bounds\n", length);
    return false;
  }
  std::vector<uint8_t> body(length + size_t{4});
  if (!link.readExact(body.data(), body.size())) {
    printf("command data read failed\n");
    return false;
  }
  out.length = length;
  out.command = static_cast<uint16_t>(body[kCommandNumberOffset] | body[kCommandNumberOffset + 1] << 8);
  return true;
}

size_t readAsfHeader(ServerLink& link, uint8_t* header, size_t capacity) {
  size_t length = 0;
  for (;;) {
    PreHeader preHeader;
    if (!readPreHeader(link, preHeader)) {
      printf("pre-header read failed\n");
      return 0;
    }
    for (size_t i = 0; i < kPreHeaderSize; ++i) {
      printf("pre_header[%zu] = %02x (%d)\n", i, preHeader.bytes[i], preHeader.bytes[i]);
    }
    if (preHeader.kind() == kAsfHeaderPacket) {
      if (!appendHeaderPacket(link, preHeader, header, capacity, length)) return 0;
      if (headerComplete(header, length)) return length;
    } else if (preHeader.kind() == kMediaDataPacket) {
      printf("media data packet before the end of the header\n");
      return 0;
    } else {
      CommandMessage message;
      if (!readCommandMessage(link, preHeader, message)) return 0;
      printf("command packet detected, len=%u\n", message.length);
      printf("command: %02x\n", message.command);
      if (message.command == kSrvPing) link.answerPing();
    }
    printf("get header packet succ\n");
  }
}

int readMediaPacket(ServerLink& link, uint8_t* buffer, size_t size, size_t packetLength, int64_t* location) {
  for (;;) {
    PreHeader preHeader;
    if (!readPreHeader(link, preHeader)) {
      printf("get_media_packet:pre-header read failed\n");
      return kMmsReadFailed;
    }
    if (preHeader.kind() == kMediaDataPacket) {
      return readDataPacket(link, preHeader, buffer, size, packetLength, location);
    }
    CommandMessage message;
    if (!readCommandMessage(link, preHeader, message)) return kMmsReadFailed;
    printf("server command: %02x\n", message.command);
    switch (message.command) {
      case kSrvMediaFollows:
        printf("Get 0x05 command\n");
        return kMmsServerCommand;
      case kSrvPing:
        link.answerPing();
        printf("Get 1B command and reply it\n");
        return kMmsServerCommand;
      case kSrvEndOfStream:
        printf("Finished to get the mms files\n");
        return kMmsEndOfStream;
      case kSrvStreamsSelected:
        printf("0x33 ACK\n");
        continue;
      default:
        printf("unknown command %02x\n", message.command);
        return kMmsReadFailed;
    }
  }
}

int readAnswer(ServerLink& link) {
  for (;;) {
    PreHeader preHeader;
    CommandMessage message;
    if (!readPreHeader(link, preHeader) || !readCommandMessage(link, preHeader, message)) {
      printf("\nalert! eof\n");
      return -1;
    }
    if (message.command != kSrvPing) return message.command;
    link.answerPing();
  }
}

}  // namespace mms
