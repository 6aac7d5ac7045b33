/*
 * Cuts the feeder's chunks into packets, checks them and passes the payload to a write callback.
 * After reset, parse is called for successive chunks and runs a small state machine: interleaved
 * RTP goes from frame mark to header to packet, plain data goes from packet to packet. Packets
 * split between chunks are joined in m_carry, and output gathers payload in m_out. Call flush at
 * the end, or the last gathered data stay unwritten.
 */
#include "player/engine/IpFeedParser.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr size_t kInterleavedHeader = 15;  // channel, length, 12-byte RTP header
constexpr size_t kRtpHeader = 12;
constexpr uint8_t kFrameMark = 0x24;  // "$"
constexpr uint8_t kSync = 0x47;
}  // namespace

void IpFeedParser::reset(Format format, bool interleaved) {
  m_format = format;
  m_interleaved = interleaved;
  m_state = interleaved ? kLookForFrame : kPacket;
  m_packetLength = interleaved ? 0 : (format == Format::Ts ? kTsPacket : kAsfPacket);
  m_skip = 0;
  m_discard = false;
  // 0xFFFF means that no sequence number has been seen yet.
  m_prevSeq = 0xFFFF;
  m_carry.clear();
  m_out.clear();
  m_out.reserve(kOutputSize);
}

// Returns n bytes in one piece, straight from the chunk when possible. Otherwise it collects them
// in m_carry and returns null until enough have come: with n = 188 and 100 bytes left, those are
// kept and the next chunk supplies 88. Clear m_carry once the result has been used.
const uint8_t* IpFeedParser::take(size_t n) {
  if (m_carry.empty() && m_size - m_at >= n) {
    const uint8_t* p = m_data + m_at;
    m_at += n;
    return p;
  }
  const size_t want = n - m_carry.size();
  const size_t have = m_size - m_at;
  const size_t copy = want < have ? want : have;
  m_carry.insert(m_carry.end(), m_data + m_at, m_data + m_at + copy);
  m_at += copy;
  return m_carry.size() == n ? m_carry.data() : nullptr;
}

bool IpFeedParser::header(const uint8_t* h) {
  const uint8_t* rtp = h + 3;
  if (h[0] >= 2) return false;
  const unsigned length = static_cast<unsigned>(h[1] << 8 | h[2]);
  if (length < kRtpHeader + 1) {
    printf("Incorrect Payload length (%d)\n", length);
    return false;
  }
  // The length field counts the RTP header: 1328 gives a 1316-byte payload, which is 7 packets of
  // 188.
  m_packetLength = length - kRtpHeader;
  if ((rtp[0] & 0xC0) != 0x80) {
    printf("Incorrect RTP version (0x%02X) - possible server problem?\n", rtp[0] & 0xC0);
    return false;
  }
  const int type = rtp[1] & 0x7F;
  m_discard = false;
  m_skip = 0;
  if (type == 14 || type == 32) m_skip = 4;
  else if (type != 33 && type != 98) m_discard = true;  // consumed whole, never played
  const uint16_t seq = static_cast<uint16_t>(rtp[2] << 8 | rtp[3]);
  // A gap is logged but the packet is still used. After number 0xFFFF the check is skipped once,
  // as that value also marks "none seen".
  if (m_prevSeq != 0xFFFF && seq != static_cast<uint16_t>(m_prevSeq + 1))
    fprintf(stderr, "rtsp packet seq nr %u (prev was %u)\n", seq, m_prevSeq);
  m_prevSeq = seq;
  if (type == 33 && m_packetLength % kTsPacket != 0 && m_packetLength <= 1316) {
    printf("Incorrect data length (0x%02X) - possible server problem?\n", static_cast<unsigned>(m_packetLength));
    return false;
  }
  return true;
}

// SyncLost is returned when the first byte is not a sync byte but one occurs later. Other faults
// return Ok with ok false, which makes packet() drop the rest of the chunk.
IpFeedParser::Result IpFeedParser::checkTs(const uint8_t* d, size_t n, bool& ok) {
  ok = false;
  if (n == 0 || d[0] != kSync) {
    if (n == 0 || !memchr(d, kSync, n)) return Result::Ok;
    printf("Error detected in IP Stream (Missing initial sync byte)\n");
    return Result::SyncLost;
  }
  if (n < kTsPacket) {
    printf("Error detected in IP Stream (Incorrect number of remaining bytes)\n");
    return Result::Ok;
  }
  for (size_t at = kTsPacket; at < n; at += kTsPacket) {
    if (d[at] != kSync) {
      printf("Error detected in IP Stream (Missing embedded sync byte) offset %zx\n", at);
      return Result::Ok;
    }
  }
  if (n % kTsPacket != 0) {
    printf("Error detected in IP Stream (Incorrect number of remaining bytes)\n");
    return Result::Ok;
  }
  ok = true;
  return Result::Ok;
}

IpFeedParser::Result IpFeedParser::packet(const uint8_t* p) {
  // Limiting the skip to the packet's length keeps the subtraction below from wrapping around.
  const size_t skip = m_skip < m_packetLength ? m_skip : m_packetLength;
  const uint8_t* d = p + skip;
  const size_t n = m_packetLength - skip;
  if (m_interleaved) m_state = kLookForFrame;
  if (m_discard) return Result::Ok;
  bool ok = n > 0;
  if (m_format == Format::Ts) {
    const Result r = checkTs(d, n, ok);
    if (r != Result::Ok) return r;
  }
  if (!ok) {
    // The chunk's remaining bytes go with the bad packet.
    m_at = m_size;
    return Result::Ok;
  }
  output(d, n);
  return Result::Ok;
}

// The chunk need only stay valid during the call, as an unfinished header or packet is copied.
// State and carried bytes last until the next call.
IpFeedParser::Result IpFeedParser::parse(const uint8_t* data, size_t size, const std::atomic<bool>& keep) {
  m_data = data;
  m_size = size;
  m_at = 0;
  while (keep && m_at < m_size) {
    if (m_state == kLookForFrame) {
      m_carry.clear();
      const void* found = memchr(m_data + m_at, kFrameMark, m_size - m_at);
      if (!found) break;
      m_at = static_cast<size_t>(static_cast<const uint8_t*>(found) - m_data) + 1;
      m_state = kHeader;
    } else if (m_state == kHeader) {
      const uint8_t* h = take(kInterleavedHeader);
      if (!h) break;
      const bool good = header(h);
      m_carry.clear();
      m_state = good ? kPacket : kLookForFrame;
    } else {
      const uint8_t* p = take(m_packetLength);
      if (!p) break;
      const Result r = packet(p);
      m_carry.clear();
      if (r != Result::Ok) {
        m_at = m_size;
        return r;
      }
    }
  }
  return Result::Ok;
}

void IpFeedParser::output(const uint8_t* d, size_t n) {
  if (m_format == Format::Ts) {
    // Pending data are written first when the new packet would fill the buffer, which keeps the
    // order even if that packet is then written directly. For ASF, each packet pushes out the one
    // before it.
    if (m_out.size() + n >= kOutputSize) writePending();
  } else if (!m_out.empty()) {
    writePending();
  }
  if (n >= kOutputSize) writeAll(d, n);
  else m_out.insert(m_out.end(), d, d + n);
  if (onOutput) onOutput();
}

void IpFeedParser::flush() {
  // ASF is passed through in blocks of the packet size: a shorter block
  // carried at the end is data too. A cut transport packet is not.
  if (m_format == Format::Asf && !m_interleaved && m_state == kPacket && !m_carry.empty()) {
    const std::vector<uint8_t> rest = std::move(m_carry);
    m_carry.clear();
    output(rest.data(), rest.size());
  }
  writePending();
}

void IpFeedParser::writePending() {
  if (m_out.empty()) return;
  writeAll(m_out.data(), m_out.size());
  m_out.clear();
}

// Repeats after a partial write until n bytes are out. An error or a write of 0 ends it, and the
// remainder is not kept.
void IpFeedParser::writeAll(const uint8_t* d, size_t n) {
  size_t done = 0;
  while (done < n) {
    const long r = m_write(d + done, n - done);
    if (r < 0) {
      printf("Streaming Thread - Write error\n");
      return;
    }
    if (r == 0) return;
    done += static_cast<size_t>(r);
  }
}
