// The simulated decoder: requests logged, capture files equal to what was
// written, sync checks, back pressure while its consumer is paused; and the
// video provider's answers for names it can and cannot serve.
#include <fcntl.h>
#include <linux/dvb/dmx.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/LogWriter.h"
#include "platform/MediaDecoder.h"
#include "platform/TempBoxRoot.h"
#include "platform/VideoProvider.h"
#include "toolkit/tests/support/LoadWait.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A transport-stream packet on `pid`, with a PCR of `seconds` when asked.
Bytes packet(int pid, double pcrSeconds = -1, uint8_t fill = 0xa5) {
  // The buffer starts as 188 fill bytes and the header is written over its front, so whatever is
  // not set below stays payload.
  Bytes p(188, fill);
  p[0] = 0x47;
  // The PID is split over two bytes and the flag bits above it stay clear: 0x100 gives 0x01 and
  // 0x00.
  p[1] = static_cast<uint8_t>(pid >> 8);
  p[2] = static_cast<uint8_t>(pid);
  p[3] = 0x10;
  if (pcrSeconds >= 0) {
    // The PCR base counts at 90 kHz, so 0.5 s becomes 45000.
    const uint64_t base = static_cast<uint64_t>(pcrSeconds * 90000);
    // 0x30 announces an adaptation field as well as payload. Its length of 7 covers one flag byte,
    // where 0x10 says a PCR follows, and the six PCR bytes.
    p[3] = 0x30;
    p[4] = 7;
    p[5] = 0x10;
    // The base has 33 bits: the upper 32 fill p[6] to p[9], and the lowest goes into the top bit
    // of p[10]. The reserved bits there are set and the extension is zero. For 500 s the base is
    // 45,000,000, which gives 0x01, 0x57, 0x52, 0xA0 and a low bit of 0.
    p[6] = static_cast<uint8_t>(base >> 25);
    p[7] = static_cast<uint8_t>(base >> 17);
    p[8] = static_cast<uint8_t>(base >> 9);
    p[9] = static_cast<uint8_t>(base >> 1);
    p[10] = static_cast<uint8_t>(((base & 1) << 7) | 0x7e);
    p[11] = 0;
  }
  return p;
}

Bytes stream(int packets, double secondsPerPacket) {
  Bytes out;
  for (int i = 0; i < packets; ++i) {
    // Packets 0, 10, 20 and so on carry the PCR; the rest use another PID and take their index as
    // fill, so neighbouring packets differ and a lost or swapped one shows up in a capture. With
    // 0.01 s per packet the PCRs lie 0.1 s apart.
    const Bytes p = i % 10 == 0 ? packet(0x100, i * secondsPerPacket) : packet(0x101, -1, static_cast<uint8_t>(i));
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

Bytes readFile(const std::string& path) {
  // A file that cannot be opened reads as empty, so a missing capture fails against non-empty data
  // instead of throwing.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> captures(const platform::TempBoxRoot& root) {
  std::vector<std::string> names;
  const std::string dir = root.host(platform::kCaptureDir);
  // Iterating over a missing directory would throw; before any capture is made the answer is
  // simply an empty list.
  if (!std::filesystem::exists(dir)) return names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory order is unspecified. The names begin with a zero-padded number, so sorting them as
  // text gives the order of the opens.
  std::sort(names.begin(), names.end());
  return names;
}

class Decoder : public testing::Test {
 protected:
  void SetUp() override {
    platform::decoderReset();
    // With pacing off, writes do not wait for the play clock, so tests run at full speed. The
    // switch belongs to no handle and outlives the test, which is why TearDown turns it on again.
    platform::setDecoderPacing(false);
  }
  void TearDown() override { platform::setDecoderPacing(true); }
  platform::TempBoxRoot root_;
};

TEST_F(Decoder, EveryOpenOfASinkCapturesWhatWasWrittenInItsOwnNumberedFile) {
  const Bytes ts = stream(100, 0.01);
  struct Sink {
    const char* device;
    Bytes data;
  };
  // The DVR device appears twice to show that all the sinks share one counter: its second open
  // becomes number 4 and does not append to the first capture.
  const std::vector<Sink> sinks = {{platform::kDvrDevice, ts},
                                   {platform::kAsfDevice, Bytes{'A', 'S', 'F', 0, 1, 2}},
                                   {platform::kRealDevice, Bytes{'.', 'R', 'M', 'F'}},
                                   {platform::kDvrDevice, Bytes(ts.begin(), ts.begin() + 188 * 3)}};
  for (const Sink& s : sinks) {
    const int h = platform::mediaDeviceOpen(s.device, O_WRONLY);
    ASSERT_GE(h, 0) << s.device;
    // Odd chunk sizes: packets split over writes still pass the sync check.
    for (size_t at = 0; at < s.data.size(); at += 1000) {
      // 1000 is no multiple of 188: the first write holds five whole packets (940 bytes) and 60
      // bytes of the sixth. The last chunk is shorter, hence the minimum.
      const size_t n = std::min<size_t>(1000, s.data.size() - at);
      ASSERT_EQ(platform::mediaDeviceWrite(h, s.data.data() + at, n), static_cast<ssize_t>(n));
    }
    ASSERT_EQ(platform::mediaDeviceClose(h), 0);
  }
  const std::vector<std::string> names = captures(root_);
  ASSERT_EQ(names, (std::vector<std::string>{"0001-dvr0", "0002-asf", "0003-real", "0004-dvr0"}));
  for (size_t i = 0; i < sinks.size(); ++i)
    EXPECT_EQ(readFile(root_.host(platform::kCaptureDir) + "/" + names[i]), sinks[i].data) << names[i];
  // The ASF and Real data contain no 0x47 at all, so a count of zero also shows that those sinks
  // are not checked for packet sync.
  EXPECT_EQ(platform::decoderStatus().syncErrors, 0u);
}

TEST_F(Decoder, FilterRequestsAreLoggedAndBadRequestsRefused) {
  const int demux = platform::mediaDeviceOpen(platform::kDemuxDevice, O_RDWR);
  ASSERT_GE(demux, 0);
  dmx_pes_filter_params video{};
  video.pid = 0x100;
  video.input = DMX_IN_DVR;
  video.output = DMX_OUT_DECODER;
  video.pes_type = DMX_PES_VIDEO0;
  EXPECT_EQ(platform::mediaDeviceIoctl(demux, DMX_SET_PES_FILTER, &video), 0);
  // This request takes a pointer to the packet size, not the number itself.
  const int tsType = 188;
  EXPECT_EQ(platform::mediaDeviceIoctl(demux, platform::DMX_SET_TS_TYPE, &tsType), 0);
  EXPECT_EQ(platform::mediaDeviceIoctl(demux, DMX_START, nullptr), 0);
  EXPECT_TRUE(platform::decoderStatus().videoFilter);
  EXPECT_FALSE(platform::decoderStatus().audioFilter);
  EXPECT_EQ(platform::mediaDeviceIoctl(demux, 0x1234, nullptr), -1);
  EXPECT_EQ(platform::mediaDeviceWrite(demux, "x", 1), -1);  // not a sink
  EXPECT_EQ(platform::mediaDeviceIoctl(demux, DMX_STOP, nullptr), 0);
  EXPECT_EQ(platform::mediaDeviceClose(demux), 0);
  // A handle is gone after its first close, so closing it again is an error.
  EXPECT_EQ(platform::mediaDeviceClose(demux), -1);
  EXPECT_EQ(platform::mediaDeviceOpen("/dev/dvb/adapter2/demux1", O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
  // Handle numbers are not fixed, so the expected open and close lines are built from the one
  // received.
  const std::string id = std::to_string(demux);
  // The log holds accepted requests only: the unknown ioctl, the write, the second close and the
  // refused open leave no line. Values are logged in decimal, so PID 0x100 appears as 256.
  EXPECT_EQ(platform::readLogLines(platform::kDemuxLog),
            (std::vector<std::string>{"demux0 open " + id + " flags 2",
                                      "demux0 DMX_SET_PES_FILTER pid 256 input 1 output 0 video flags 0",
                                      "demux0 DMX_SET_TS_TYPE 188", "demux0 DMX_START", "demux0 DMX_STOP",
                                      "demux0 close " + id}));
}

TEST_F(Decoder, LostSyncIsLoggedOnceAndFoundAgain) {
  Bytes ts = stream(4, 0.01);
  // None of the three bytes is 0x47. A packet is due at offset 188, and the next real one starts
  // at 188 + 3 = 191, the two offsets the log must name. Three wrong bytes in a row still count as
  // one error.
  ts.insert(ts.begin() + 188, {0x00, 0x11, 0x22});  // three stray bytes between packets
  const int h = platform::mediaDeviceOpen(platform::kDvrDevice, O_WRONLY);
  ASSERT_EQ(platform::mediaDeviceWrite(h, ts.data(), ts.size()), static_cast<ssize_t>(ts.size()));
  platform::mediaDeviceClose(h);
  EXPECT_EQ(platform::decoderStatus().syncErrors, 1u);
  const std::vector<std::string> log = platform::readLogLines(platform::kDemuxLog);
  EXPECT_NE(std::find(log.begin(), log.end(), "dvr0 sync lost at byte 188"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "dvr0 sync found at byte 191"), log.end());
  // Everything still reaches the capture.
  EXPECT_EQ(readFile(root_.host(platform::kCaptureDir) + "/0001-dvr0"), ts);
}

TEST_F(Decoder, PausedConsumerHoldsTheWriterUntilItResumes) {
  // SetUp switched pacing off, but a writer is held back only while it is on.
  platform::setDecoderPacing(true);
  const int h = platform::mediaDeviceOpen(platform::kDvrDevice, O_WRONLY);
  // The first PCR starts the play clock; then the consumer pauses.
  const Bytes first = packet(0x100, 0.0);
  ASSERT_EQ(platform::mediaDeviceWrite(h, first.data(), first.size()), 188);
  platform::decoderSetPaused(true);
  // Atomic because the writer thread sets it while this thread reads it.
  std::atomic<bool> written{false};
  std::thread writer([&] {
    const Bytes later = packet(0x100, 2.0);  // well beyond what may run ahead
    platform::mediaDeviceWrite(h, later.data(), later.size());
    written = true;
  });
  // A window in which a writer that was not held would have returned.
  std::this_thread::sleep_for(loadwait::scaled(std::chrono::milliseconds(300)));
  EXPECT_FALSE(written);
  // The held packet has been accepted but not consumed, so it shows up as buffered data.
  EXPECT_GT(platform::decoderStatus().bytesBuffered, 0u);
  platform::setDecoderPacing(false);  // releases the writer at once
  // The consumer is still paused here. Pacing has to be off before the join, which would otherwise
  // wait for a writer that is still held.
  writer.join();
  EXPECT_TRUE(written);
  // The DecoderProvider tests do not reset the decoder in their SetUp, so the pause is undone here
  // and not left for them to find.
  platform::decoderSetPaused(false);
  platform::mediaDeviceClose(h);
}

TEST_F(Decoder, PlayClockFollowsThePcrAcrossADiscontinuity) {
  const int h = platform::mediaDeviceOpen(platform::kDvrDevice, O_WRONLY);
  // The first PCR only sets the origin: starting at 10 s adds nothing to the clock.
  for (double t : {10.0, 10.5, 11.0, 500.0, 500.5}) {
    const Bytes p = packet(0x100, t);
    platform::mediaDeviceWrite(h, p.data(), p.size());
  }
  platform::mediaDeviceClose(h);
  // Without pacing the clock is the stream time written: 1 s, then a new
  // base at 500 s adds 0.5 s.
  EXPECT_NEAR(platform::decoderStatus().streamSeconds, 1.5, 1e-6);
}

// Packets on the PCR pid from `from` to `to` seconds, 0.1 s apart.
Bytes pcrRun(double from, double to) {
  Bytes out;
  // Repeated addition of 0.1 drifts: three steps give slightly more than 0.3, so without the
  // tolerance a run from 0.0 to 0.3 would lose its last packet and hold three PCRs instead of
  // four.
  for (double t = from; t <= to + 1e-9; t += 0.1) {
    const Bytes p = packet(0x100, t);
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

TEST_F(Decoder, AStreamAfterAnIdleSpellIsPacedFromItsOwnStart) {
  using Clock = std::chrono::steady_clock;
  // A clip of 0.3 s, then nothing for a second (a picture shown between two
  // clips), then a clip of 1.3 s, which may run only half a second ahead of
  // its own start: writing it takes 0.8 s at least, however long the spell
  // before it was.
  const struct {
    const char* name;
    bool reopen;        // the second clip comes through a new open of the sink
    double secondFrom;  // its first PCR
  } cases[] = {
      {"the same clip again through a new open", true, 0.0},
      {"a PCR that jumps back on the same open", false, 0.0},
      {"a new open whose PCR goes on forward", true, 0.8},
  };
  platform::setDecoderPacing(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh decoder, so the play clock of the case before cannot affect
    // its timing.
    platform::decoderReset();
    int h = platform::mediaDeviceOpen(platform::kDvrDevice, O_WRONLY);
    const Bytes first = pcrRun(0.0, 0.3);
    // This clip stays within the half second that may run ahead, so the write need not wait and
    // the idle spell starts right after it.
    ASSERT_EQ(platform::mediaDeviceWrite(h, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (c.reopen) {
      platform::mediaDeviceClose(h);
      h = platform::mediaDeviceOpen(platform::kDvrDevice, O_WRONLY);
    }
    const Bytes second = pcrRun(c.secondFrom, c.secondFrom + 1.3);
    // The clock is read after the packets are built, so only the write itself is timed.
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(platform::mediaDeviceWrite(h, second.data(), second.size()), static_cast<ssize_t>(second.size()));
    // The write should take 1.3 - 0.5 = 0.8 s; the bound leaves 0.2 s of slack. If the idle second
    // counted as play time, the writer would be let through much sooner and fail here.
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.6);
    platform::mediaDeviceClose(h);
  }
}

TEST_F(Decoder, ProviderPositionAndLengthComeFromTheStreamAndContinueFromASeek) {
  platform::VideoProvider* p = nullptr;
  ASSERT_EQ(platform::createVideoProvider(platform::kDemuxDevice, &p), DFB_OK);
  const int h = platform::mediaDeviceOpen(platform::kDvrDevice, O_WRONLY);
  // Both runs go through the same open handle, so the second continues the stream time of the
  // first.
  auto writeUpTo = [&](double from, double to) {
    for (double t = from; t <= to + 1e-9; t += 0.5) {
      const Bytes pk = packet(0x100, t);
      platform::mediaDeviceWrite(h, pk.data(), pk.size());
    }
  };
  auto pos = [&] {
    // The start value of -1 is no valid position, so a call that succeeds without filling it in is
    // noticed.
    double s = -1;
    EXPECT_EQ(p->GetPos(p, &s), DFB_OK);
    return s;
  };
  auto length = [&] {
    double s = -1;
    EXPECT_EQ(p->GetLength(p, &s), DFB_OK);
    return s;
  };
  writeUpTo(0, 2);
  EXPECT_NEAR(pos(), 2, 1e-6);
  EXPECT_NEAR(length(), 2, 1e-6);
  ASSERT_EQ(p->SeekTo(p, 30), DFB_OK);
  EXPECT_NEAR(pos(), 30, 1e-6);
  // The last PCR before the seek was 2 s, so writing up to 3 s adds one second to the position
  // that was set: 30 + 1 = 31. The length moves along with it.
  writeUpTo(2.5, 3);
  EXPECT_NEAR(pos(), 31, 1e-6);
  EXPECT_NEAR(length(), 31, 1e-6);
  EXPECT_EQ(p->SeekTo(p, -1), DFB_INVARG);
  platform::mediaDeviceClose(h);
  p->Release(p);
}

TEST(VideoProviderNames, ServesTheDecoderDevicesAndExistingMediaFilesOnly) {
  platform::TempBoxRoot root;
  const std::string file = root.host("/media/disk/a.ts");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the provider looks for it.
  std::ofstream(file) << "x";
  struct Case {
    const char* name;
    DFBResult result;
  };
  // The names are box paths, while the file was created through its host path, so the provider has
  // to resolve them under the root. A directory, a missing file, another device and a relative
  // name all get the same refusal.
  for (const Case& c : {Case{platform::kDemuxDevice, DFB_OK}, Case{platform::kAsfDevice, DFB_OK},
                        Case{platform::kRealDevice, DFB_OK}, Case{"/media/disk/a.ts", DFB_OK},
                        Case{"/media/disk/missing.ts", DFB_UNSUPPORTED}, Case{"/media/disk", DFB_UNSUPPORTED},
                        Case{"/dev/video0", DFB_UNSUPPORTED}, Case{"relative.ts", DFB_UNSUPPORTED}}) {
    platform::VideoProvider* p = nullptr;
    EXPECT_EQ(platform::createVideoProvider(c.name, &p), c.result) << c.name;
    // Only a successful create hands over a provider, and the caller must release it.
    if (p) p->Release(p);
  }
}

TEST(VideoProviderEvents, InjectedEventsReachOnlyEnabledTypes) {
  platform::TempBoxRoot root;
  platform::VideoProvider* p = nullptr;
  ASSERT_EQ(platform::createVideoProvider(platform::kDemuxDevice, &p), DFB_OK);
  platform::VideoEventBuffer* buffer = nullptr;
  ASSERT_EQ(p->CreateEventBuffer(p, &buffer), DFB_OK);
  p->EnableEvents(p, platform::DVPET_FRAMEDROPPED);
  const unsigned data[4] = {1, 2, 3, 4};
  // The type that is not enabled goes in first: if it were let through, it would be the event
  // fetched below.
  platform::injectVideoProviderEvent(platform::DVPET_FRAMEREPEATED, DVPEDST_VIDEO, data);
  platform::injectVideoProviderEvent(platform::DVPET_FRAMEDROPPED, DVPEDST_AUDIO, data);
  ASSERT_EQ(buffer->WaitForEventWithTimeout(buffer, 1, 0), DFB_OK);
  DFBEvent event;
  ASSERT_EQ(buffer->GetEvent(buffer, &event), DFB_OK);
  EXPECT_EQ(platform::videoEventType(event.videoprovider), platform::DVPET_FRAMEDROPPED);
  EXPECT_EQ(event.videoprovider.data_type, DVPEDST_AUDIO);
  EXPECT_EQ(event.videoprovider.data[3], 4);
  // One event was taken and none is left, so the other type was dropped and not merely queued
  // behind.
  EXPECT_EQ(buffer->HasEvent(buffer), DFB_BUFFEREMPTY);
  buffer->Release(buffer);
  p->Release(p);
}

// A line must have a known event name and then video or audio. The outputs are compared for
// accepted lines only, so nothing is required of them after a refusal.
TEST(VideoProviderEvents, InjectFileLinesAreParsedStrictly) {
  struct Case {
    const char* line;
    bool ok;
    unsigned type;
    int dataType;
  };
  for (const Case& c : {Case{"FRAMEDROPPED video", true, platform::DVPET_FRAMEDROPPED, DVPEDST_VIDEO},
                        Case{"FRAMEREPEATED audio", true, platform::DVPET_FRAMEREPEATED, DVPEDST_AUDIO},
                        Case{"FATALERROR video", true, DVPET_FATALERROR, DVPEDST_VIDEO},
                        Case{"STARTED video", false, 0, 0}, Case{"FRAMEDROPPED", false, 0, 0},
                        Case{"FRAMEDROPPED data", false, 0, 0}, Case{"", false, 0, 0}}) {
    unsigned type = 0;
    int dataType = 0;
    EXPECT_EQ(platform::parseInjectLine(c.line, &type, &dataType), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(type, c.type) << c.line;
      EXPECT_EQ(dataType, c.dataType) << c.line;
    }
  }
}

// A provider on the decoder, unpaced, with an event buffer of its own.
class DecoderProvider : public testing::Test {
 protected:
  void SetUp() override { platform::setDecoderPacing(false); }
  void TearDown() override {
    // Either pointer may still be null when start() failed part way. The buffer is released before
    // the provider that made it.
    if (buffer) buffer->Release(buffer);
    if (p) p->Release(p);
    platform::setDecoderPacing(true);
  }
  void start(unsigned events) {
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    ASSERT_EQ(platform::createVideoProvider(platform::kDemuxDevice, &p), DFB_OK);
    ASSERT_EQ(p->CreateEventBuffer(p, &buffer), DFB_OK);
    p->EnableEvents(p, events);
  }
  // The event types that come within `seconds`, until `count` of `last`. A
  // quiet moment does not end the wait: on a busy machine the decoder's
  // thread can be late by far more than one short wait.
  std::vector<unsigned> events(double seconds, unsigned last, size_t count) {
    std::vector<unsigned> types;
    DFBEvent event;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Collecting stops as soon as `last` has come `count` times. At the deadline whatever came is
    // returned, so a failed comparison shows the events that did arrive.
    while (std::chrono::steady_clock::now() < end &&
           static_cast<size_t>(std::count(types.begin(), types.end(), last)) < count) {
      const DFBResult waited = buffer->WaitForEventWithTimeout(buffer, 0, 50);
      if (waited == DFB_TIMEOUT) continue;
      // An answer other than success or a timeout would probably repeat at once, so the loop gives
      // up instead of spinning.
      if (waited != DFB_OK) break;
      if (buffer->GetEvent(buffer, &event) == DFB_OK) types.push_back(platform::videoEventType(event.videoprovider));
    }
    return types;
  }

  platform::TempBoxRoot root;
  platform::VideoProvider* p = nullptr;
  platform::VideoEventBuffer* buffer = nullptr;
};

// A provider stopped at one stream's end and played again waits for the next
// stream: until a feeder writes it, the earlier stream's end is not this
// play's end, however late the feeder opens the sink.
TEST_F(DecoderProvider, APlayAgainWaitsForItsOwnStreamBeforeItEnds) {
  ASSERT_NO_FATAL_FAILURE(start(DVPET_STARTED | DVPET_DATAEXHAUSTED));
  // Each call opens and closes the sink itself, so every play gets a stream of its own.
  auto feed = [] {
    const int h = platform::mediaDeviceOpen(platform::kDvrDevice, O_WRONLY);
    const Bytes data = stream(10, 0.01);
    platform::mediaDeviceWrite(h, data.data(), data.size());
    platform::mediaDeviceClose(h);
  };
  // Both streams start, then both run dry.
  const std::vector<unsigned> wholePlay{DVPET_STARTED, DVPET_STARTED, DVPET_DATAEXHAUSTED, DVPET_DATAEXHAUSTED};
  ASSERT_EQ(p->PlayTo(p, nullptr, nullptr, nullptr, nullptr), DFB_OK);
  feed();
  EXPECT_EQ(events(10, DVPET_DATAEXHAUSTED, 2), wholePlay);
  ASSERT_EQ(p->Stop(p), DFB_OK);
  ASSERT_EQ(p->PlayTo(p, nullptr, nullptr, nullptr, nullptr), DFB_OK);
  // With no feeder yet, half a second must bring nothing at all, not even a start event.
  EXPECT_EQ(events(0.5, DVPET_DATAEXHAUSTED, 2), std::vector<unsigned>{});
  feed();
  EXPECT_EQ(events(10, DVPET_DATAEXHAUSTED, 2), wholePlay);
}

TEST_F(DecoderProvider, APlayingProviderTakesTheInjectFile) {
  ASSERT_NO_FATAL_FAILURE(start(platform::DVPET_FRAMEDROPPED | DVPET_FATALERROR));
  // An ofstream does not create directories; without this one the file would silently not be
  // written.
  std::filesystem::create_directories(root.host("/dev"));
  // The bad line stands between two good ones to show that it is skipped and does not end the
  // reading.
  std::ofstream(root.host(platform::kProviderInjectFile)) << "FRAMEDROPPED video\nnonsense\nFATALERROR audio\n";
  ASSERT_EQ(p->PlayTo(p, nullptr, nullptr, nullptr, nullptr), DFB_OK);
  const int h = platform::mediaDeviceOpen(platform::kDvrDevice, O_WRONLY);
  const Bytes data = stream(10, 0.01);
  platform::mediaDeviceWrite(h, data.data(), data.size());
  EXPECT_EQ(events(10, DVPET_FATALERROR, 1), (std::vector<unsigned>{platform::DVPET_FRAMEDROPPED, DVPET_FATALERROR}));
  // The file is removed once taken, so its lines cannot be injected a second time.
  EXPECT_FALSE(std::filesystem::exists(root.host(platform::kProviderInjectFile)));
  platform::mediaDeviceClose(h);
}

}  // namespace
