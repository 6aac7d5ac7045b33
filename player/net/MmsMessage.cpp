#include "player/net/MmsMessage.h"

#include <algorithm>

namespace mms {

namespace {

constexpr uint32_t kClientCommandBase = 0x00030000;
constexpr uint32_t kConnectFlags = 0x0004000B;
constexpr uint32_t kResumeSecond = 1142;
constexpr uint8_t kPlayIncarnation = 4;
constexpr const char* kPlayerIdentity = "WMPlayer/10.0.0.4362; {3300AD50-2C39-46C0-AE0A-A834ADC1AC55}; Host: ";
// The transport text states the client as TCP on this port.
constexpr const char* kTransportPort = "1037";
// Units of the transport payload after its 8 zero bytes (more only when a
// long address leaves no room for the terminating zero unit).
constexpr size_t kTransportUnits = 28;

void put16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(Bytes& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v));
  put16(out, static_cast<uint16_t>(v >> 16));
}

void put64(Bytes& out, uint64_t v) {
  put32(out, static_cast<uint32_t>(v));
  put32(out, static_cast<uint32_t>(v >> 32));
}

void putZeros(Bytes& out, size_t n) { out.insert(out.end(), n, 0); }

void putText(Bytes& out, const std::string& text) {
  for (const char c : text) put16(out, static_cast<unsigned char>(c));
}

// The count of 8-byte chunks the header announces, computed as the server
// expects it from the payload length.
uint32_t chunks(size_t n) { return static_cast<uint32_t>((n + n % 8) / 8); }

}  // namespace

Bytes buildMessage(uint32_t sequence, const Command& command) {
  const size_t n = command.payload.size();
  Bytes out;
  out.reserve(kMessageHeaderSize + n);
  put32(out, 1);
  put32(out, kSessionSignature);
  put32(out, static_cast<uint32_t>(n + 32));
  put32(out, kMmsSeal);
  put32(out, chunks(n) + 4);
  put32(out, sequence);
  putZeros(out, 8);
  put32(out, chunks(n) + 2);
  put32(out, kClientCommandBase | command.number);
  put32(out, command.first);
  put32(out, command.second);
  out.insert(out.end(), command.payload.begin(), command.payload.end());
  return out;
}

Command connectCommand(const std::string& host) {
  Command c{kCmdConnect, 0, kConnectFlags, {}};
  const std::string text = kPlayerIdentity + host;
  put16(c.payload, 0x1C);
  put16(c.payload, 0x03);
  putText(c.payload, text);
  putZeros(c.payload, 4);
  return c;
}

Command transportCommand(const std::string& clientAddress) {
  Command c{kCmdTransport, 0, 0, {}};
  const std::string text = "\\\\" + clientAddress + "\\TCP\\" + kTransportPort;
  // funnel mode 2, the text and at least one zero unit, in whole 8-byte chunks
  const size_t used = 2 + text.size() + 1;
  const size_t units = std::max(kTransportUnits, (used + 3) / 4 * 4);
  putZeros(c.payload, 8);
  put16(c.payload, 0x0002);
  put16(c.payload, 0x0000);
  putText(c.payload, text);
  putZeros(c.payload, 2 * (units - 2 - text.size()));
  return c;
}

Command openFileCommand(const std::string& path) {
  Command c{kCmdOpenFile, 0, 0, {}};
  putZeros(c.payload, 8);
  putText(c.payload, path);
  putZeros(c.payload, 4);
  return c;
}

Command readHeaderCommand() {
  Command c{kCmdReadHeader, 1, 0, Bytes(40, 0)};
  c.payload[32] = 2;
  return c;
}

Command selectStreamsCommand(const std::vector<uint8_t>& streams) {
  Command c{kCmdSelectStreams, static_cast<uint32_t>(streams.size()),
            static_cast<uint32_t>(streams.front()) << 16 | 0xFFFF, {}};
  putZeros(c.payload, 2);
  for (size_t i = 1; i < streams.size(); ++i) {
    put16(c.payload, 0xFFFF);
    put16(c.payload, streams[i]);
    put16(c.payload, 0);
  }
  return c;
}

Command startPlayingCommand(uint8_t firstStream) {
  Command c{kCmdStartPlaying, 1, static_cast<uint32_t>(firstStream) << 16 | 0xFFFF, {}};
  putZeros(c.payload, 8);
  c.payload.insert(c.payload.end(), 8, 0xFF);
  putZeros(c.payload, 4);
  put32(c.payload, kPlayIncarnation);
  return c;
}

Command resumeCommand(uint64_t location) {
  Command c{kCmdStartPlaying, 1, kResumeSecond, {}};
  // position: the largest double, which asks for the location instead
  put64(c.payload, 0x7FEFFFFFFFFFFFFFULL);
  put32(c.payload, 0xFFFFFFFF);
  put64(c.payload, location);
  put32(c.payload, kPlayIncarnation);
  return c;
}

Command pauseCommand() { return Command{kCmdPause, 1, 4, {}}; }

Command pongCommand() { return Command{kCmdPong, 0, 0, {}}; }

}  // namespace mms
