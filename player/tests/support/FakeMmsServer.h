// A small MMS server over TCP on 127.0.0.1 (a free port), written from the
// published protocol, serving the ASF files of one folder. It answers
// connect, funnel information, transport, open, header request, stream
// selection, start/resume and pause; data packets carry the incarnation the
// start asked for. Every client message is recorded for the test to check.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testdouble {

using Bytes = std::vector<uint8_t>;

// One client message as received.
struct MmsClientMessage {
  int connection = 0;  // 1 for the first connection, and so on
  uint32_t messageLength = 0;
  uint32_t chunkCount = 0;
  uint32_t sequence = 0;
  uint32_t chunkLength = 0;
  uint16_t command = 0;
  uint32_t first = 0;
  uint32_t second = 0;
  Bytes payload;
};

// An ASF file as the server sends it: the header up to the end of the Data
// Object's header, and the data packets.
struct AsfFile {
  Bytes header;
  std::vector<Bytes> packets;
  size_t packetSize = 0;
};
// False when the file cannot be read or is not laid out as expected.
bool loadAsfFile(const std::string& path, AsfFile& out);

class FakeMmsServer {
 public:
  explicit FakeMmsServer(std::string folder);
  ~FakeMmsServer();
  FakeMmsServer(const FakeMmsServer&) = delete;
  FakeMmsServer& operator=(const FakeMmsServer&) = delete;

  bool ok() const { return listenFd_ >= 0; }
  int port() const { return port_; }

  // Set before the client connects.
  // Data packets sent after each start or resume before waiting for the
  // next command (0: the whole file, then the end of the stream).
  void setPacketBurst(int packets) { burst_ = packets; }
  // Data bytes per header packet.
  void setHeaderPacketData(size_t bytes) { headerPacketData_ = bytes; }
  // A ping between the header request's answer and the header.
  void setPingBeforeHeader(bool on) { pingBeforeHeader_ = on; }
  // Data packets go out without their trailing zero bytes.
  void setTrimPackets(bool on) { trimPackets_ = on; }

  std::vector<MmsClientMessage> messages() const;
  // Waits (bounded) until `count` messages have arrived.
  bool waitForMessages(size_t count) const;
  // The data packets sent so far, over all connections.
  size_t packetsSent() const { return packetsSent_; }

 private:
  struct Session;
  void serve();
  void runConnection(int fd, int number);
  bool handle(Session& s, const MmsClientMessage& m);
  bool sendAll(int fd, const Bytes& bytes);
  bool sendReply(Session& s, uint16_t command, uint32_t hr, const Bytes& body);
  bool sendHeader(Session& s, uint8_t incarnation);
  bool sendNextPacket(Session& s);
  void record(const MmsClientMessage& m);

  std::string folder_;
  int listenFd_ = -1;
  int port_ = 0;
  int burst_ = 0;
  size_t headerPacketData_ = 1024;
  bool pingBeforeHeader_ = false;
  bool trimPackets_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> packetsSent_{0};
  mutable std::mutex lock_;
  mutable std::condition_variable arrived_;
  std::vector<MmsClientMessage> messages_;
  std::thread thread_;
};

}  // namespace testdouble
