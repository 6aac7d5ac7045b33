// The messages the MMS client sends: the 48-byte message header and the
// payload of each command. Text goes out as UTF-16LE, one unit per byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mms {

using Bytes = std::vector<uint8_t>;

// Command numbers of the client's messages.
enum ClientCommandNumber : uint16_t {
  kCmdConnect = 1,
  kCmdTransport = 2,
  kCmdOpenFile = 5,
  kCmdStartPlaying = 7,  // also the resume
  kCmdPause = 9,
  kCmdReadHeader = 21,
  kCmdPong = 27,
  kCmdSelectStreams = 51,
};

inline constexpr size_t kMessageHeaderSize = 48;
inline constexpr uint32_t kSessionSignature = 0xB00BFACE;
inline constexpr uint32_t kMmsSeal = 0x20534D4D;  // "MMS "

// One command before it gets its sequence number.
struct Command {
  uint16_t number = 0;
  uint32_t first = 0;
  uint32_t second = 0;
  Bytes payload;
};

// The whole message, header and payload, as it goes on the wire.
Bytes buildMessage(uint32_t sequence, const Command& command);

Command connectCommand(const std::string& host);
// `clientAddress`: the client's IPv4 address in dotted form.
Command transportCommand(const std::string& clientAddress);
Command openFileCommand(const std::string& path);
Command readHeaderCommand();
// `streams` must not be empty.
Command selectStreamsCommand(const std::vector<uint8_t>& streams);
Command startPlayingCommand(uint8_t firstStream);
// Play on from data packet `location`.
Command resumeCommand(uint64_t location);
Command pauseCommand();
Command pongCommand();

}  // namespace mms
