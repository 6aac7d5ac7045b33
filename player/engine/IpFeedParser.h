// The feeder's reading of the ring's chunks: RTSP interleaved frames with
// their RTP headers taken off, transport-stream sync checks, and the output
// gathered into blocks for the decoder's input device. The state is kept
// across chunks, so a header or packet cut by a chunk's end is completed by
// the next chunk.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class IpFeedParser {
 public:
  // Writes bytes to the device: the count written, 0 to give up, <0 failed.
  using Writer = std::function<long(const uint8_t*, size_t)>;
  enum class Format { Ts, Asf };
  enum class Result { Ok, SyncLost };

  static constexpr size_t kOutputSize = 63168;  // 48 x 1,316
  static constexpr size_t kTsPacket = 188;
  static constexpr size_t kAsfPacket = 8000;

  explicit IpFeedParser(Writer writer) : m_write(std::move(writer)) {}

  // `interleaved`: RTSP frames on the control connection ("$", channel,
  // length, RTP header); else plain packets of the format's size.
  void reset(Format format, bool interleaved);
  // Parses one chunk; stops early when `keep` turns false. SyncLost: a
  // transport packet did not begin with its sync byte, the stream is broken.
  Result parse(const uint8_t* data, size_t size, const std::atomic<bool>& keep);
  // Writes what is gathered and not yet written (with ASF also a block
  // shorter than the packet size carried at the end).
  void flush();
  size_t pending() const { return m_out.size(); }
  // Called after each output (the feeder clears the buffering notice).
  std::function<void()> onOutput;

 private:
  enum State { kLookForFrame = 0, kHeader = 1, kPacket = 2 };
  // The next `n` bytes, from the chunk or completed from the carry; null
  // when the chunk ended first (its rest is carried).
  const uint8_t* take(size_t n);
  bool header(const uint8_t* h);
  Result packet(const uint8_t* p);
  Result checkTs(const uint8_t* d, size_t n, bool& output);
  void output(const uint8_t* d, size_t n);
  void writePending();
  void writeAll(const uint8_t* d, size_t n);

  Writer m_write;
  Format m_format = Format::Ts;
  bool m_interleaved = false;
  State m_state = kPacket;
  size_t m_packetLength = kTsPacket;
  size_t m_skip = 0;
  bool m_discard = false;  // an RTP payload type that is not played
  uint16_t m_prevSeq = 0xFFFF;
  std::vector<uint8_t> m_carry;
  std::vector<uint8_t> m_out;
  const uint8_t* m_data = nullptr;
  size_t m_size = 0, m_at = 0;
};
