/*
 * Plays the server side of an MMS session on a loopback port, streaming ASF files from one folder
 * to a client under test. A single background thread accepts connections one after another; for
 * each it alternates between reading client messages, which are answered by command, and sending
 * the next data packet while playback is on. Each message is recorded under a lock before it is
 * answered, so a test thread can wait for a number of messages and then read a copy. Socket waits
 * are short and recheck the stop flag, which is what lets the destructor join the thread.
 */
#include "player/tests/support/FakeMmsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

#include "toolkit/tests/support/LoadWait.h"

namespace testdouble {

namespace {

// Server message numbers (the low half of the message id 0x0004xxxx).
constexpr uint16_t kReportConnected = 0x01;
constexpr uint16_t kReportFunnel = 0x02;
constexpr uint16_t kReportStartPlaying = 0x05;
constexpr uint16_t kReportOpenFile = 0x06;
constexpr uint16_t kReportReadBlock = 0x11;
constexpr uint16_t kReportFunnelInfo = 0x15;
constexpr uint16_t kPing = 0x1B;
// Sent in two situations: after the last packet of the file, and as the answer to a stop request.
constexpr uint16_t kReportEndOfStream = 0x1E;
constexpr uint16_t kReportStreamSwitch = 0x21;
// Client message numbers.
constexpr uint16_t kConnect = 0x01;
constexpr uint16_t kConnectFunnel = 0x02;
constexpr uint16_t kOpenFile = 0x05;
constexpr uint16_t kStartPlaying = 0x07;
constexpr uint16_t kStopPlaying = 0x09;
constexpr uint16_t kReadBlock = 0x15;
constexpr uint16_t kFunnelInfo = 0x18;
constexpr uint16_t kStreamSwitch = 0x33;

// Expected in each client message and written into each reply; readMessage refuses a message with
// another value.
constexpr uint32_t kSessionId = 0xB00BFACE;
constexpr uint32_t kFileNotFound = 0x80070002;
constexpr uint32_t kServerIncarnation = 0xF0F0F0EF;
// Bounds the buffer that readMessage allocates from a length the client supplies.
constexpr size_t kMaxClientMessage = 65536;
// Also the longest time, per wait, that a stop request goes unnoticed.
constexpr int kPollMs = 20;

// Built from single bytes, so the result depends neither on the host's byte order nor on the
// alignment of p.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }
uint64_t le64(const uint8_t* p) { return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32; }

void put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, static_cast<uint16_t>(v));
  put16(b, static_cast<uint16_t>(v >> 16));
}
void put64(Bytes& b, uint64_t v) {
  put32(b, static_cast<uint32_t>(v));
  put32(b, static_cast<uint32_t>(v >> 32));
}
// Copies the bit pattern through memcpy, since reading a double through an integer pointer is
// undefined behaviour.
void putDouble(Bytes& b, double d) {
  uint64_t v;
  memcpy(&v, &d, sizeof v);
  put64(b, v);
}
// Widens each byte to one 16-bit unit, which is right for ASCII only, and adds the terminating
// zero unit.
void putUtf16(Bytes& b, const std::string& text) {
  for (const char c : text) put16(b, static_cast<unsigned char>(c));
  put16(b, 0);
}

// UTF-16LE text from `offset` up to a zero unit or the end.
std::string utf16Text(const Bytes& b, size_t offset) {
  std::string text;
  // The bound i + 1 leaves out an odd last byte, which would make le16 read past the end.
  for (size_t i = offset; i + 1 < b.size(); i += 2) {
    const uint16_t unit = le16(&b[i]);
    if (unit == 0) break;
    text += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  return text;
}

// Accepts a plain file name only, because the name is appended to the folder path: a separator or
// ".." could lead out of that folder.
bool safeName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name != "." && name != "..";
}

// Reads exactly `n` bytes unless the peer goes away or the server stops.
bool readAll(int fd, uint8_t* out, size_t n, const std::atomic<bool>& stop) {
  size_t got = 0;
  while (got < n) {
    if (stop) return false;
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the stop check instead of failing the read.
    if (poll(&p, 1, kPollMs) <= 0) continue;
    const ssize_t r = recv(fd, out + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// Reads one message: a fixed 16-byte head, then as many bytes as its length field says. Returns
// false on a wrong session id, a length out of range, a closed connection or a stop, and the
// caller then drops the connection.
bool readMessage(int fd, MmsClientMessage& m, const std::atomic<bool>& stop) {
  uint8_t head[16];
  if (!readAll(fd, head, sizeof head, stop) || le32(head + 4) != kSessionId) return false;
  m.messageLength = le32(head + 8);
  // The fields below reach up to offset 31 of `rest`, so anything shorter than 32 bytes has to be
  // refused before they are read.
  if (m.messageLength < 32 || m.messageLength > kMaxClientMessage) return false;
  Bytes rest(m.messageLength);
  if (!readAll(fd, rest.data(), rest.size(), stop)) return false;
  // `rest` starts at offset 16 of the message
  m.chunkCount = le32(&rest[0]);
  m.sequence = le32(&rest[4]);
  m.chunkLength = le32(&rest[16]);
  m.command = le16(&rest[20]);
  m.first = le32(&rest[24]);
  m.second = le32(&rest[28]);
  // What follows the 32 fixed bytes is the command's own data: a messageLength of 40 leaves a
  // payload of 8 bytes.
  m.payload.assign(rest.begin() + 32, rest.end());
  return true;
}

}  // namespace

// Splits an ASF file into the header a client needs first and its equally sized data packets. When
// it returns false, `out` is untouched.
bool loadAsfFile(const std::string& path, AsfFile& out) {
  std::ifstream in(path, std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), {});
  if (file.size() < 30) return false;
  const uint64_t headerObject = le64(&file[16]);
  // The size is compared before it is subtracted, since the unsigned difference would wrap for a
  // header size larger than the file. The 50 bytes are the fixed start of the data object, read
  // just below.
  if (headerObject > file.size() || file.size() - headerObject < 50) return false;
  const uint8_t* data = &file[headerObject];
  const uint64_t dataSize = le64(data + 16);
  const uint64_t packets = le64(data + 40);
  // Zero packets would divide by zero in the next step, and a dataSize below 50 would wrap the
  // subtraction.
  if (packets == 0 || dataSize < 50 || dataSize > file.size() - headerObject) return false;
  // For example, a data object of 3050 bytes with 3 packets gives packets of 1000 bytes. The
  // division rounds down, so the packets cut out below stay inside the file.
  out.packetSize = static_cast<size_t>((dataSize - 50) / packets);
  // The header sent to clients includes the first 50 bytes of the data object, not just the header
  // object.
  out.header.assign(file.begin(), file.begin() + static_cast<long>(headerObject + 50));
  out.packets.clear();
  for (uint64_t i = 0; i < packets; ++i) {
    const auto start = file.begin() + static_cast<long>(headerObject + 50 + i * out.packetSize);
    out.packets.emplace_back(start, start + static_cast<long>(out.packetSize));
  }
  return true;
}

// State of one connection, used by the server thread alone and therefore without a lock. It starts
// afresh for each client.
struct FakeMmsServer::Session {
  int fd = -1;
  uint16_t sequence = 0;
  bool fileOpen = false;
  AsfFile file;
  bool playing = false;
  // Taken from the start request and repeated in each data packet.
  uint8_t incarnation = 0;
  size_t next = 0;
  // Packets that may still be sent before the server pauses. It counts only when burst_ is not 0,
  // and a start request refills it.
  int credit = 0;
};

// Binds to port 0, so the system picks a free port and getsockname reads it back into `sa`. If any
// step fails, the socket is closed, listenFd_ is -1 and no thread runs.
FakeMmsServer::FakeMmsServer(std::string folder) : folder_(std::move(folder)) {
  listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      listen(listenFd_, 4) != 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
    return;
  }
  port_ = ntohs(sa.sin_port);
  // Started last, because serve() uses listenFd_ as soon as it runs.
  thread_ = std::thread([this] { serve(); });
}

FakeMmsServer::~FakeMmsServer() {
  stop_ = true;
  // The thread still polls listenFd_, so it has to end before the socket is closed.
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) close(listenFd_);
}

std::vector<MmsClientMessage> FakeMmsServer::messages() const {
  std::lock_guard<std::mutex> hold(lock_);
  return messages_;
}

// Returns at once if enough messages are already recorded, and false if they do not arrive in
// time. The count covers all connections together.
bool FakeMmsServer::waitForMessages(size_t count) const {
  std::unique_lock<std::mutex> hold(lock_);
  return arrived_.wait_for(hold, loadwait::scaled(std::chrono::seconds(30)), [&] { return messages_.size() >= count; });
}

void FakeMmsServer::record(const MmsClientMessage& m) {
  std::lock_guard<std::mutex> hold(lock_);
  messages_.push_back(m);
  arrived_.notify_all();
}

// Serves one client at a time: a second one stays in the listen queue until the first connection
// ends. Connections are numbered from 1.
void FakeMmsServer::serve() {
  int connections = 0;
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    const int fd = accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    runConnection(fd, ++connections);
    close(fd);
  }
}

void FakeMmsServer::runConnection(int fd, int number) {
  Session s;
  s.fd = fd;
  while (!stop_) {
    // A burst_ of 0 means no limit; otherwise sending pauses when the credit is used up, while the
    // connection stays open for messages.
    const bool sending = s.playing && (burst_ == 0 || s.credit > 0);
    pollfd p{fd, POLLIN, 0};
    // With packets to send, poll only looks without waiting, so a stop request is noticed between
    // two packets. When idle it waits, which avoids a busy loop.
    const int ready = poll(&p, 1, sending ? 0 : kPollMs);
    if (ready > 0) {
      MmsClientMessage m;
      if (!readMessage(fd, m, stop_)) return;
      m.connection = number;
      record(m);
      if (!handle(s, m)) return;
    }
    // Tested again rather than reusing `sending`, because the message just handled may have
    // started or stopped playback.
    if (s.playing && (burst_ == 0 || s.credit > 0) && !sendNextPacket(s)) return;
  }
}

bool FakeMmsServer::sendAll(int fd, const Bytes& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    if (stop_) return false;
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    // Without MSG_NOSIGNAL, a client that has closed its end would raise SIGPIPE and by default
    // end the whole test process. send may also take only part of the data, hence the loop.
    const ssize_t r = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (r <= 0) return false;
    sent += static_cast<size_t>(r);
  }
  return true;
}

bool FakeMmsServer::sendReply(Session& s, uint16_t command, uint32_t hr, const Bytes& body) {
  Bytes padded = body;
  // Lengths are also sent in units of 8 bytes, so the body is filled up with zeros: 10 bytes
  // become 16.
  padded.resize((padded.size() + 7) / 8 * 8, 0);
  // Counts everything after the first 16 bytes. A 16-byte body gives 48, sent below as 6 units,
  // and then as 4 in the field that leaves out two more units.
  const uint32_t length = static_cast<uint32_t>(32 + padded.size());
  Bytes m;
  put32(m, 1);
  put32(m, kSessionId);
  put32(m, length);
  put32(m, 0x20534D4D);
  put32(m, length / 8);
  put16(m, s.sequence++);
  put16(m, 0);
  put64(m, 0);
  put32(m, length / 8 - 2);
  put32(m, 0x00040000u | command);
  put32(m, hr);
  put32(m, kServerIncarnation);
  m.insert(m.end(), padded.begin(), padded.end());
  return sendAll(s.fd, m);
}

// Sends the header in pieces of at most headerPacketData_ bytes, which must not be 0 or the loop
// would not advance. The piece size plus 8 also has to fit the 16-bit length field.
bool FakeMmsServer::sendHeader(Session& s, uint8_t incarnation) {
  const Bytes& header = s.file.header;
  for (size_t offset = 0; offset < header.size(); offset += headerPacketData_) {
    const size_t n = std::min(headerPacketData_, header.size() - offset);
    const bool first = offset == 0;
    const bool last = offset + n == header.size();
    Bytes p;
    put32(p, 0);
    p.push_back(incarnation);
    // 0x0C marks a single piece, 0x08 the last of several and 0x04 those before it. A 2500-byte
    // header in pieces of 1000 is sent with 0x04, 0x04 and 0x08.
    p.push_back(first && last ? 0x0C : last ? 0x08 : 0x04);
    put16(p, static_cast<uint16_t>(n + 8));
    p.insert(p.end(), header.begin() + static_cast<long>(offset), header.begin() + static_cast<long>(offset + n));
    if (!sendAll(s.fd, p)) return false;
  }
  return true;
}

bool FakeMmsServer::sendNextPacket(Session& s) {
  if (s.next >= s.file.packets.size()) {
    // The end of the file ends the session too: a client that reads on
    // after the end then sees the connection close instead of waiting.
    sendReply(s, kReportEndOfStream, 0, {});
    return false;
  }
  const Bytes& data = s.file.packets[s.next];
  size_t n = data.size();
  // Drops the zero bytes at the end but keeps at least one byte. The length field below gives the
  // shortened size plus the 8 bytes of framing, from which the client can tell how much to fill
  // up.
  if (trimPackets_) {
    while (n > 1 && data[n - 1] == 0) --n;
  }
  Bytes p;
  put32(p, static_cast<uint32_t>(s.next));
  p.push_back(s.incarnation);
  p.push_back(0);
  put16(p, static_cast<uint16_t>(n + 8));
  p.insert(p.end(), data.begin(), data.begin() + static_cast<long>(n));
  ++s.next;
  --s.credit;
  ++packetsSent_;
  return sendAll(s.fd, p);
}

// Answers one message and updates the session. False tells runConnection to end the connection,
// either because a send failed or because the request came out of order.
bool FakeMmsServer::handle(Session& s, const MmsClientMessage& m) {
  Bytes body;
  switch (m.command) {
    case kConnect:
      put32(body, 0x0004000B);   // server to client protocol revision
      put32(body, 0x0003001C);   // client to server protocol revision
      putDouble(body, 1.0);      // block group play time
      put32(body, 1);            // block group blocks
      put32(body, 1);            // open files at most
      put32(body, 0x8000);       // block bytes at most
      put32(body, 0x00989680);   // bit rate at most
      // Has to match the string at the end of this body: "4.1.0.3928" is 10 characters plus the
      // terminator.
      put32(body, 11);           // server version: characters with the terminator
      put32(body, 0);
      put32(body, 0);
      put32(body, 0);
      putUtf16(body, "4.1.0.3928");
      return sendReply(s, kReportConnected, 0, body);
    case kFunnelInfo:
      for (const uint32_t v : {0u, 1u, 0x10000u, 1u, 0u, 1u, 0u, 0u}) put32(body, v);
      return sendReply(s, kReportFunnelInfo, 0, body);
    case kConnectFunnel:
      put64(body, 0);
      putUtf16(body, "Funnel Of The Gods");
      return sendReply(s, kReportFunnel, 0, body);
    case kOpenFile: {
      // The name starts after 8 bytes of payload. A shorter payload gives an empty name, which
      // safeName refuses, so the client gets the error reply.
      const std::string name = m.payload.size() > 8 ? utf16Text(m.payload, 8) : "";
      s.fileOpen = safeName(name) && loadAsfFile(folder_ + "/" + name, s.file);
      if (!s.fileOpen) return sendReply(s, kReportOpenFile, kFileNotFound, Bytes(80, 0));
      put32(body, 1);  // open file id
      put32(body, 0);
      put32(body, 0);
      put32(body, 0);  // attributes
      putDouble(body, 0.0);
      put32(body, static_cast<uint32_t>(s.file.packets.size()));
      body.resize(body.size() + 16, 0);
      put32(body, static_cast<uint32_t>(s.file.packetSize));
      put64(body, s.file.packets.size());
      put32(body, 0);
      // The same number of bytes that sendHeader later delivers in pieces.
      put32(body, static_cast<uint32_t>(s.file.header.size()));
      body.resize(body.size() + 36, 0);
      return sendReply(s, kReportOpenFile, 0, body);
    }
    case kReadBlock: {
      // Without an open file the answer is an error and the connection ends.
      if (!s.fileOpen) {
        sendReply(s, kReportReadBlock, kFileNotFound, Bytes(24, 0));
        return false;
      }
      const uint8_t incarnation = m.payload.size() > 32 ? m.payload[32] : 0;
      if (!sendReply(s, kReportReadBlock, 0, Bytes(24, 0))) return false;
      if (pingBeforeHeader_ && !sendReply(s, kPing, 0, Bytes(8, 0))) return false;
      return sendHeader(s, incarnation);
    }
    case kStreamSwitch:
      return sendReply(s, kReportStreamSwitch, 0, {});
    case kStartPlaying: {
      // The location is read at offset 12 and the incarnation at 20, so the payload must be long
      // enough for both.
      if (!s.fileOpen || m.payload.size() < 24) return false;
      const uint32_t location = le32(&m.payload[12]);
      // 0xFFFFFFFF means from the beginning; any other value is the index of the first packet. An
      // index past the end makes the next send report the end of the stream.
      s.next = location == 0xFFFFFFFF ? 0 : location;
      s.incarnation = m.payload[20];
      put32(body, 1);  // file id
      body.resize(body.size() + 16, 0);
      if (!sendReply(s, kReportStartPlaying, 0, body)) return false;
      s.playing = true;
      s.credit = burst_;
      return true;
    }
    // Only the packets stop: the connection and the open file remain, so the client can start
    // again from a new location.
    case kStopPlaying:
      s.playing = false;
      return sendReply(s, kReportEndOfStream, 0, {});
    // Other commands get no answer, but they have already been recorded for the test to see.
    default:
      return true;
  }
}

}  // namespace testdouble
