// The feeder's reading of ring chunks: RTSP interleaved framing with RTP
// headers, transport-stream sync checks, output blocks and the carry of a
// header or packet across chunk ends.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "player/engine/IpFeedParser.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Format = IpFeedParser::Format;

// `n` transport packets numbered from `first` (the number in byte 4).
Bytes tsPackets(int n, int first = 0) {
  // Every byte after the sync byte holds the packet's number, so a shifted, lost or repeated
  // packet shows in a comparison. The number wraps at 256: in a run of 400, packet 256 equals
  // packet 0.
  Bytes out;
  for (int i = 0; i < n; ++i) {
    Bytes p(188, static_cast<uint8_t>(first + i));
    p[0] = 0x47;
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

// A 4-byte interleaved header, 12 bytes of RTP header, then the payload. The 16-bit length, high
// byte first, counts the RTP header too: 7 packets give 1316 + 12 = 1328, sent as 05 30.
Bytes rtpFrame(const Bytes& payload, int channel = 0, int type = 33, uint16_t seq = 0, uint8_t version = 0x80) {
  const size_t len = payload.size() + 12;
  Bytes f{'$', static_cast<uint8_t>(channel), static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)};
  Bytes rtp{version, static_cast<uint8_t>(type), static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0, 0, 0,
            0, 0, 0, 0, 0};
  f.insert(f.end(), rtp.begin(), rtp.end());
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// `written` joins the output of all writes and `writes` keeps the size of each, so content and
// block limits can be checked apart.
struct Fed {
  Bytes written;
  std::vector<size_t> writes;
  bool syncLost = false;
};

// Parses `input` cut into chunks at `cuts`, then flushes.
Fed parse(Format format, bool interleaved, const Bytes& input, std::vector<size_t> cuts = {}, bool flush = true) {
  Fed run;
  IpFeedParser parser([&](const uint8_t* d, size_t n) {
    run.written.insert(run.written.end(), d, d + n);
    run.writes.push_back(n);
    return static_cast<long>(n);
  });
  parser.reset(format, interleaved);
  std::atomic<bool> keep{true};
  // The input's end is the last cut, so an empty list means one chunk. Cuts must ascend and stay
  // within the input: `cut - at` is unsigned and would wrap.
  cuts.push_back(input.size());
  size_t at = 0;
  for (size_t cut : cuts) {
    // A lost sync is only noted; the chunks after it are still parsed.
    if (parser.parse(input.data() + at, cut - at, keep) == IpFeedParser::Result::SyncLost) run.syncLost = true;
    at = cut;
  }
  if (flush) parser.flush();
  return run;
}

struct InterleavedCase {
  const char* name;
  Bytes input;
  std::vector<size_t> cuts;
  Bytes expected;
};

TEST(IpFeedParser, InterleavedFramesGiveTheirTransportPackets) {
  const Bytes a = tsPackets(7, 0), b = tsPackets(2, 7), c = tsPackets(1, 9);
  // The frames take 1332, 392 and 204 bytes. Cut 10 therefore falls in the first RTP header, 500
  // in the first payload, and 1340 and 1341 in the second RTP header, with a one-byte chunk
  // between them.
  const Bytes frames = cat({rtpFrame(a, 0, 33, 1), rtpFrame(b, 0, 33, 2), rtpFrame(c, 0, 33, 3)});
  const InterleavedCase cases[] = {
      {"whole frames in one chunk", frames, {}, cat({a, b, c})},
      {"chunk ends inside a header", frames, {10}, cat({a, b, c})},
      {"chunk ends inside a packet", frames, {500, 1340, 1341}, cat({a, b, c})},
      {"one byte a chunk", Bytes(frames.begin(), frames.begin() + 1328 + 4), {}, a},
      {"bytes before the first frame are skipped", cat({Bytes{1, 2, 3}, frames}), {}, cat({a, b, c})},
      {"RTCP on channel 1 is not played", cat({rtpFrame(tsPackets(1, 50), 1, 72), rtpFrame(a)}), {}, a},
      {"a channel of 2 looks for the next frame", cat({rtpFrame(tsPackets(1, 50), 2), rtpFrame(a)}), {}, a},
      {"another payload type is consumed whole", cat({rtpFrame(tsPackets(2, 50), 0, 96), rtpFrame(a)}), {}, a},
      {"a wrong RTP version is rejected", cat({rtpFrame(tsPackets(1, 50), 0, 33, 0, 0x40), rtpFrame(a)}), {}, a},
      {"payload type 33 with a bad length is rejected", cat({rtpFrame(Bytes(100, 0x47)), rtpFrame(a)}), {}, a},
      {"payload type 32 skips the MPEG header", rtpFrame(cat({Bytes{9, 9, 9, 9}, a}), 0, 32), {}, a},
  };
  for (const auto& c : cases) {
    std::vector<size_t> cuts = c.cuts;
    // Cuts 1 to 1331, with the end that parse() adds, split the 1332 bytes into single ones, so
    // even the two length bytes arrive in different chunks.
    if (std::string(c.name) == "one byte a chunk")
      for (size_t i = 1; i < c.input.size(); ++i) cuts.push_back(i);
    const Fed run = parse(Format::Ts, true, c.input, cuts);
    EXPECT_EQ(run.written, c.expected) << c.name;
    EXPECT_FALSE(run.syncLost) << c.name;
  }
}

TEST(IpFeedParser, TransportSyncChecks) {
  struct Case {
    const char* name;
    Bytes input;
    Bytes expected;
    bool syncLost;
  };
  Bytes noEmbedded = tsPackets(3);
  // This is the second packet's sync byte. The payload still starts with a good one, so only a
  // check at each 188-byte step finds the gap.
  noEmbedded[188] = 0x00;
  Bytes shortTail = tsPackets(2);
  // One whole packet and 112 bytes of the next.
  shortTail.resize(300);
  Bytes lateSync(188, 0);
  // This packet has a sync byte, but not at its start, and must give SyncLost. The 188 zeros of
  // the last case have none and must be dropped without it.
  lateSync[100] = 0x47;
  const Case cases[] = {
      {"aligned packets pass", tsPackets(5), tsPackets(5), false},
      {"a packet without its first sync byte ends the stream", cat({tsPackets(2), lateSync, tsPackets(2, 5)}),
       tsPackets(2), true},
      {"data without any sync byte are dropped", cat({Bytes(188, 0), tsPackets(1)}), {}, false},
  };
  for (const auto& c : cases) {
    const Fed run = parse(Format::Ts, false, c.input);
    EXPECT_EQ(run.written, c.expected) << c.name;
    EXPECT_EQ(run.syncLost, c.syncLost) << c.name;
  }
  // In RTP payloads: a missing embedded sync byte or a short tail drops the packet.
  const Fed embedded = parse(Format::Ts, true, cat({rtpFrame(noEmbedded), rtpFrame(tsPackets(1, 20))}));
  EXPECT_EQ(embedded.written, Bytes{}) << "the rest of the chunk goes with the bad packet";
  // The cut at 564 + 16 = 580 is the end of the first frame, so the good frame starts a new chunk
  // and survives.
  const Fed embeddedNext = parse(Format::Ts, true, cat({rtpFrame(noEmbedded), rtpFrame(tsPackets(1, 20))}),
                                 {noEmbedded.size() + 16});
  EXPECT_EQ(embeddedNext.written, tsPackets(1, 20));
  const Fed tail = parse(Format::Ts, true, cat({rtpFrame(Bytes(shortTail.begin(), shortTail.end()))}));
  EXPECT_TRUE(tail.written.empty());
}

TEST(IpFeedParser, OutputIsWrittenInBlocksAndFlushedOnRequest) {
  // 400 packets: one block of 336 (63,168 bytes) goes out on its own, the
  // rest only with the flush.
  const Bytes data = tsPackets(400);
  const Fed held = parse(Format::Ts, false, data, {}, false);
  // 63,168 - 188 = 62,980 bytes are 335 packets; the other 65 of the 400 wait for the flush.
  EXPECT_EQ(held.written.size(), size_t{336 * 188 - 188});
  const Fed flushed = parse(Format::Ts, false, data, {});
  EXPECT_EQ(flushed.written, data);
  for (size_t n : flushed.writes) EXPECT_LT(n, IpFeedParser::kOutputSize);
}

TEST(IpFeedParser, AsfPacketsGoOutOneByOne) {
  // Three packets filled with 1, 2 and 3. The cuts at 5000 and 12000 fall inside the first and the
  // second, so both have to be joined across chunks.
  Bytes data(3 * 8000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 8000 + 1);
  const Fed held = parse(Format::Asf, false, data, {5000, 12000}, false);
  EXPECT_EQ(held.writes, (std::vector<size_t>{8000, 8000})) << "each packet goes when the next arrives";
  const Fed flushed = parse(Format::Asf, false, data, {5000, 12000});
  EXPECT_EQ(flushed.written, data);
  // The end of an ASF stream need not fill a whole block.
  const Bytes cut(data.begin(), data.begin() + 8000 + 815);
  EXPECT_EQ(parse(Format::Asf, false, cut).written, cut);
}

TEST(IpFeedParser, AFailedWriteDropsTheBlockAndGoesOn) {
  int calls = 0;
  Bytes written;
  IpFeedParser parser([&](const uint8_t* d, size_t n) -> long {
    // Only the first block fails; later calls succeed and are recorded.
    if (++calls == 1) return -1;
    written.insert(written.end(), d, d + n);
    return static_cast<long>(n);
  });
  parser.reset(Format::Ts, false);
  std::atomic<bool> keep{true};
  const Bytes data = tsPackets(336 + 10);
  parser.parse(data.data(), data.size(), keep);
  parser.flush();
  // The failed block held packets 0 to 334. It is not written again, so the output starts at
  // packet 335 and has the 11 packets left for the flush.
  EXPECT_EQ(written, Bytes(data.begin() + 335 * 188, data.end()));
}

}  // namespace
