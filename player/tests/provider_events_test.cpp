// Provider events into the player's flags, per stream type, and a provider
// on the simulated decoder from start to its end of data.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "platform/LogWriter.h"
#include "platform/MediaDecoder.h"
#include "platform/VideoProvider.h"
#include "player/display/GfxOutput.h"
#include "player/provider/GfxVideo.h"
#include "player/tests/support/MediaBox.h"
#include "toolkit/tests/support/LoadWait.h"

namespace {

constexpr int V = DVPEDST_VIDEO;
constexpr int A = DVPEDST_AUDIO;
constexpr unsigned kExhausted = DVPET_DATAEXHAUSTED;
constexpr unsigned kDropped = platform::DVPET_FRAMEDROPPED;

// Builds the event as a provider would deliver it. The presentation time travels in data[1] and
// the flags in data[3]; the other slots stay zero. The type is a plain number set through the
// platform helper, because the tests also send types from the platform's own set.
DFBVideoProviderEvent event(unsigned type, int dataType, unsigned pts = 0, unsigned flags = 0) {
  DFBVideoProviderEvent e{};
  e.clazz = DFEC_VIDEOPROVIDER;
  platform::setVideoEventType(e, type);
  e.data_type = static_cast<DFBVideoProviderEventDataSubType>(dataType);
  e.data[1] = static_cast<int>(pts);
  e.data[3] = static_cast<int>(flags);
  return e;
}

// One provider state and the events fed to it in order. The capabilities are a bit mask: 3 stands
// for video and audio, 1 for video alone.
struct EventsCase {
  const char* what;
  const char* name;
  int streamType;
  int caps;
  bool paused;
  std::vector<std::pair<unsigned, int>> events;
  bool ended;
};

class EventsToFlags : public testing::TestWithParam<EventsCase> {};

// Calls the event handler directly on this thread, without a box or a decoder. The row's name,
// capabilities and pause flag are filled in by hand, because no provider was started that would
// set them.
TEST_P(EventsToFlags, EndOfStreamAsTheStreamTypeWants) {
  const EventsCase& c = GetParam();
  appInfo_init();
  gfx_videoInit();
  GfxVideoProvider& p = *gfx_videoGetVideoProvider(0);
  p.name = c.name;
  p.stream.caps = static_cast<DFBStreamCapabilities>(c.caps);
  p.paused = c.paused;
  appControlInfo.streamType = c.streamType;
  for (const auto& [type, data] : c.events) gfx_videoHandleEvent(0, event(type, data));
  EXPECT_EQ(appControlInfo.endOfStreamReported, c.ended ? 1 : 0);
}

const char* kDemux = "/dev/dvb/adapter2/demux0";

// For type 1 the end comes when each stream named in the capabilities has run dry, in either
// order; with capabilities 1 no audio is waited for, so video is enough. Type 8 ends on video
// alone. A paused row reports no end, and neither does a row whose name is not a demux device.
INSTANTIATE_TEST_SUITE_P(
    Table, EventsToFlags,
    testing::Values(
        EventsCase{"type 1: video alone does not end", kDemux, 1, 3, false, {{kExhausted, V}}, false},
        EventsCase{"type 1: video then audio ends", kDemux, 1, 3, false, {{kExhausted, V}, {kExhausted, A}}, true},
        EventsCase{"type 1: audio then video ends", kDemux, 1, 3, false, {{kExhausted, A}, {kExhausted, V}}, true},
        EventsCase{"type 1: never while paused", kDemux, 1, 3, true, {{kExhausted, V}, {kExhausted, A}}, false},
        EventsCase{"type 8: video alone ends", kDemux, 8, 3, false, {{kExhausted, V}}, true},
        EventsCase{"type 8: audio alone does not", kDemux, 8, 3, false, {{kExhausted, A}}, false},
        EventsCase{"not a demux provider", "/media/disk/a.ts", 1, 3, false, {{kExhausted, V}, {kExhausted, A}},
                   false},
        EventsCase{"video-only type 1 ends on video", kDemux, 1, 1, false, {{kExhausted, V}}, true},
        EventsCase{"stopped: video then audio", kDemux, 1, 3, false, {{DVPET_STOPPED, V}, {DVPET_STOPPED, A}},
                   true},
        EventsCase{"stopped: video alone clears", kDemux, 1, 3, false, {{DVPET_STOPPED, V}}, false},
        EventsCase{"dropped frame ends a repeating live type", kDemux, 8, 3, false, {{kDropped, V}}, true},
        EventsCase{"dropped frame leaves type 1", kDemux, 1, 3, false, {{kDropped, V}}, false},
        EventsCase{"dropped frame leaves type 2", kDemux, 2, 3, false, {{kDropped, V}}, false},
        EventsCase{"repeated frame only prints", kDemux, 8, 3, false, {{platform::DVPET_FRAMEREPEATED, V}}, false},
        EventsCase{"fatal error only prints", kDemux, 8, 3, false, {{DVPET_FATALERROR, V}}, false}));

// The same event ends type 8 in the table above. During trick play it is dropped before it is even
// counted, hence the counter of 0.
TEST(EventsToFlags, DroppedFrameDuringTrickPlayIsIgnored) {
  appInfo_init();
  gfx_videoInit();
  GfxVideoProvider& p = *gfx_videoGetVideoProvider(0);
  p.name = kDemux;
  appControlInfo.streamType = 8;
  appControlInfo.mediaInfo.trickModeActive = 1;
  gfx_videoHandleEvent(0, event(kDropped, V));
  EXPECT_EQ(appControlInfo.endOfStreamReported, 0);
  EXPECT_EQ(p.counters.frameDropped, 0);
}

// The step between two frame times, in units of 1/90000 s, and the frame rate it must give.
struct RateCase {
  unsigned step;
  double rate;
};
class FrameRate : public testing::TestWithParam<RateCase> {};

// The first frame only supplies the time to measure from; the second gives the step. The rate is
// 90000 / step, so 3600 gives 25. A step of 2000 would be 45 frames per second, which is not a
// known rate, and leaves 0.0. The flag value 4 marks the time as valid.
TEST_P(FrameRate, LearnedFromPresentationTimeSteps) {
  appInfo_init();
  gfx_videoInit();
  GfxVideoProvider& p = *gfx_videoGetVideoProvider(0);
  gfx_videoHandleEvent(0, event(DVPET_FRAMEDISPLAYED, V, 90000, 4));
  gfx_videoHandleEvent(0, event(DVPET_FRAMEDISPLAYED, V, 90000 + GetParam().step, 4));
  EXPECT_NEAR(p.frameRate, GetParam().rate, 1e-6);
  EXPECT_EQ(appControlInfo.mediaInfo.displayedFrames, 2);
}

INSTANTIATE_TEST_SUITE_P(Table, FrameRate,
                         testing::Values(RateCase{3003, 29.970030}, RateCase{3000, 30.0}, RateCase{3600, 25.0},
                                         RateCase{1501, 59.960027}, RateCase{2000, 0.0}));

// The step of 3003 would give 29.97, but without the valid flag neither time may be used, and the
// rate stays at 0.
TEST(FrameRate, TimesWithoutTheValidBitTeachNothing) {
  appInfo_init();
  gfx_videoInit();
  gfx_videoHandleEvent(0, event(DVPET_FRAMEDISPLAYED, V, 0, 0));
  gfx_videoHandleEvent(0, event(DVPET_FRAMEDISPLAYED, V, 3003, 0));
  EXPECT_EQ(gfx_videoGetVideoProvider(0)->frameRate, 0.0);
}

TEST(PreRoll, BothStreamsAboveTheirTimeReleaseLocalPlayback) {
  testdouble::MediaBox box;
  box.start();
  // Puts the state back to defaults on a box that is already running, so that just the fields set
  // below differ from them.
  appInfo_init();
  gfx_videoInit();
  GfxVideoProvider& p = *gfx_videoGetVideoProvider(0);
  p.stream.caps = static_cast<DFBStreamCapabilities>(3);
  p.paused = true;
  appControlInfo.mediaInfo.preRollStrict = 1;
  appControlInfo.mediaInfo.paused = 1;
  // Speed entry 13 is pause and 5 is normal play; the provider log in a later test shows them as
  // speeds 0 and 1.
  appControlInfo.mediaInfo.trickModeSpeed = 13;
  // Video alone must not release playback, because the capabilities name audio as well.
  gfx_videoHandleEvent(0, event(DVPET_BUFFERTIMEHIGH, V));
  EXPECT_EQ(appControlInfo.mediaInfo.preRollReached, 0);
  EXPECT_EQ(appControlInfo.mediaInfo.paused, 1);
  gfx_videoHandleEvent(0, event(DVPET_BUFFERTIMEHIGH, A));
  EXPECT_EQ(appControlInfo.mediaInfo.preRollReached, 1);
  // Local playback's pre-roll ended: back to normal speed and unpaused.
  EXPECT_EQ(appControlInfo.mediaInfo.paused, 0);
  EXPECT_EQ(appControlInfo.mediaInfo.trickModeSpeed, 5);
}

// An entry matches when it holds all the bits asked for, and the first match wins. No single entry
// holds both bits of 3, so that is unknown. Zero asks for no bits, so the very first entry
// matches.
TEST(EventTypeName, FirstEntryHoldingEveryBit) {
  EXPECT_STREQ(gfx_videoEventTypeName(0x400), "VIDEOACTION");
  EXPECT_STREQ(gfx_videoEventTypeName(3), "Unknown");
  EXPECT_STREQ(gfx_videoEventTypeName(0), "STARTED");
}

// A transport-stream packet with a PCR of `seconds` on PID 0x100.
std::vector<uint8_t> pcrPacket(double seconds) {
  // A packet is 188 bytes long. It starts out filled with 0xff, so everything behind the clock
  // value is already stuffing.
  std::vector<uint8_t> p(188, 0xff);
  // The clock base counts at 90 kHz, so 0.04 s becomes 3600.
  const uint64_t base = static_cast<uint64_t>(seconds * 90000);
  p[0] = 0x47;
  p[1] = 0x01;
  p[2] = 0x00;
  // This value announces an adaptation field and no payload. The field's length is therefore the
  // rest of the packet after five bytes, 183.
  p[3] = 0x20;
  p[4] = 183;
  p[5] = 0x10;
  // The 33-bit base is spread over five bytes, highest bits first. The last byte takes the one
  // remaining bit, six reserved bits set to one and the top bit of the extension, which is zero
  // here.
  p[6] = static_cast<uint8_t>(base >> 25);
  p[7] = static_cast<uint8_t>(base >> 17);
  p[8] = static_cast<uint8_t>(base >> 9);
  p[9] = static_cast<uint8_t>(base >> 1);
  p[10] = static_cast<uint8_t>(((base & 1) << 7) | 0x7e);
  p[11] = 0;
  return p;
}

// Events are handled on another thread, so results are polled for. The wait ends as soon as the
// condition holds, and the result is false after 15 seconds without it.
bool waitFor(const std::function<bool()>& condition) {
  return loadwait::eventually(condition, std::chrono::seconds(15));
}

// Takes a provider through its life on the simulated decoder: start, first data, layer shown, data
// running out, end of stream and stop. Type 1 is used, so both video and audio must run dry before
// the end is reported.
TEST(ProviderOnDecoder, StartsShowsTheLayerAndEndsAfterTheSinkRunsDry) {
  testdouble::MediaBox box;
  box.start();
  appControlInfo.streamType = 1;
  gfx_videoStartVideoProvider(kDemux, 0, false, "MPEG2", "MPEG1", 0);
  GfxVideoProvider& p = *gfx_videoGetVideoProvider(0);
  ASSERT_NE(p.instance, nullptr);
  EXPECT_EQ(appControlInfo.mediaInfo.waitingForStart, 1);
  const int dvr = platform::mediaDeviceOpen(platform::kDvrDevice, 1);
  ASSERT_GE(dvr, 0);
  // Five packets with clock values 0.04 s apart, from 0 to 0.16 s, are enough for the decoder to
  // start.
  for (int i = 0; i < 5; ++i) {
    const std::vector<uint8_t> packet = pcrPacket(0.04 * i);
    ASSERT_EQ(platform::mediaDeviceWrite(dvr, packet.data(), packet.size()), 188);
  }
  EXPECT_TRUE(waitFor([&] { return p.videoShown; }));
  // The audio's start may be handled a moment after the video's.
  EXPECT_TRUE(waitFor([] { return appControlInfo.mediaInfo.waitingForStart == 0; }));
  EXPECT_EQ(platform::lastOpacity(3), 255);
  // Closing the device ends the supply of data. What is buffered then plays out, and this leads to
  // the end events.
  platform::mediaDeviceClose(dvr);
  EXPECT_TRUE(waitFor([] { return appControlInfo.endOfStreamReported == 1; }));
  EXPECT_EQ(appControlInfo.mediaInfo.videoEnded, 1);
  EXPECT_EQ(appControlInfo.mediaInfo.audioEnded, 1);
  gfx_videoStopVideoProvider(0, true, true);
  EXPECT_EQ(p.instance, nullptr);
  // Stop also ends the event thread, so nothing handles events for this row afterwards.
  EXPECT_EQ(p.eventThreadState, 0);
}

TEST(ProviderOnDecoder, InjectedDroppedFrameEndsALiveStreamAndPauseHoldsTheFlags) {
  testdouble::MediaBox box;
  box.start();
  appControlInfo.streamType = 8;
  gfx_videoStartVideoProvider(kDemux, 0, false, nullptr, "AACADTS", 0);
  // Entry 13 pauses and entry 5 returns to normal speed. Both must show in the provider's flag as
  // soon as the call returns, so the flag is checked without waiting.
  gfx_videoSetupTrickMode(0, 1, 13, false);
  EXPECT_TRUE(gfx_videoGetVideoProvider(0)->paused);
  gfx_videoSetupTrickMode(0, 1, 5, false);
  EXPECT_FALSE(gfx_videoGetVideoProvider(0)->paused);
  // Pause and back are plain speed changes, with no restart of the provider.
  std::vector<std::string> speeds;
  size_t plays = 0;
  for (const std::string& l : platform::readLogLines(platform::kProviderLog)) {
    if (l.find(" SetSpeed ") != std::string::npos) speeds.push_back(l.substr(l.find("SetSpeed")));
    plays += l.find(" PlayTo") != std::string::npos;
  }
  EXPECT_EQ(speeds, (std::vector<std::string>{"SetSpeed 0.000000", "SetSpeed 1.000000"}));
  EXPECT_EQ(plays, 1u);
  // The handler gets no useful values with this event: type 8 ends on the event itself, as the
  // table of events shows.
  const unsigned data[4] = {0, 0, 0, 0};
  platform::injectVideoProviderEvent(kDropped, V, data);
  EXPECT_TRUE(waitFor([] { return appControlInfo.endOfStreamReported == 1; }));
  gfx_videoStopVideoProvider(0, true, true);
}

// A pause or pre-roll hold made while a start event is on its way: the event
// handled after it leaves the provider paused; with no pause made the start
// clears the flag.
TEST(ProviderOnDecoder, APauseMadeWhileTheStartIsDeliveredStaysPaused) {
  const struct {
    const char* what;
    int dataType;
    std::function<void()> pause;
    bool paused;
  } cases[] = {
      {"trick-mode pause, video start", V, [] { gfx_videoSetupTrickMode(0, 1, 13, false); }, true},
      {"trick-mode pause, audio start", A, [] { gfx_videoSetupTrickMode(0, 1, 13, false); }, true},
      {"pre-roll hold, video start", V, [] { gfx_videoSetPausedFlag(0, true); }, true},
      {"no pause", V, [] {}, false},
  };
  testdouble::MediaBox box;
  box.start();
  appControlInfo.streamType = 8;
  gfx_videoStartVideoProvider(kDemux, 0, false, "MPEG2", "AACADTS", 0);
  GfxVideoProvider& p = *gfx_videoGetVideoProvider(0);
  ASSERT_NE(p.instance, nullptr);
  const unsigned data[4] = {0, 0, 0, 0};
  for (const auto& c : cases) {
    // Whether the pause falls before, during or after the handling of the start depends on timing,
    // so each case is repeated to meet different orders.
    for (int round = 0; round < 20; ++round) {
      // Both the speed and the flag are put back, as a case may have changed either one in the
      // round before.
      gfx_videoSetupTrickMode(0, 1, 5, false);
      gfx_videoSetPausedFlag(0, false);
      // Events are handled in order: once the event after the start is
      // counted, the start has been handled.
      const int fence = gfx_videoGetEventCount(DVPET_DATALOW);
      platform::injectVideoProviderEvent(DVPET_STARTED, c.dataType, data);
      // The pause has to come between the start and the fence event. Made later, it could fall
      // after the start was handled and would prove nothing.
      c.pause();
      platform::injectVideoProviderEvent(DVPET_DATALOW, V, data);
      ASSERT_TRUE(waitFor([&] { return gfx_videoGetEventCount(DVPET_DATALOW) > fence; })) << c.what;
      ASSERT_EQ(p.paused, c.paused) << c.what << ", round " << round;
    }
  }
  gfx_videoStopVideoProvider(0, true, true);
}

// A name no provider takes leaves the row empty instead of half filled, and the message goes to
// stderr. The queries still answer without a provider, with position 0 and length 1, so a length
// of 1 alone does not prove that something is playing.
TEST(ProviderNames, UnknownNameLeavesTheRowWithoutProvider) {
  testdouble::MediaBox box;
  box.start();
  testing::internal::CaptureStderr();
  gfx_videoStartVideoProvider("/dev/video0", 0, false, nullptr, nullptr, 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("/dev/video0 not supported by installed video providers!\n"), std::string::npos);
  EXPECT_EQ(gfx_videoGetVideoProvider(0)->instance, nullptr);
  EXPECT_EQ(gfx_videoGetVideoProvider(0)->name, "");
  EXPECT_EQ(gfx_videoGetVideoProviderPosition(0), 0);
  EXPECT_EQ(gfx_videoGetVideoProviderLength(0), 1);
}

TEST(ProviderNames, MediaFileIsPlayedDirectlyAndPositionContinuesFromASeek) {
  testdouble::MediaBox box;
  box.start();
  // The file is created at the host path, while the provider is given the box path and has to map
  // it itself.
  const std::string file = box.root().host("/media/disk/clip.mpg");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  {
    // The inner scope closes the stream, so the file has its full size before the provider reads
    // it. 5000000 bytes for ten seconds is 500000 bytes per second.
    std::ofstream out(file, std::ios::binary);
    out << std::string(5000000, 'x');  // ten seconds at the provider's file rate
  }
  gfx_videoStartVideoProvider("/media/disk/clip.mpg", 0, false, nullptr, nullptr, 0);
  ASSERT_NE(gfx_videoGetVideoProvider(0)->instance, nullptr);
  EXPECT_EQ(gfx_videoGetVideoProviderLength(0), 10);
  gfx_videoSetVideoProviderPosition(0, 7);
  // Playback goes on after the seek, so the position may already have reached 8 when it is read.
  const int position = gfx_videoGetVideoProviderPosition(0);
  EXPECT_GE(position, 7);
  EXPECT_LE(position, 8);
  gfx_videoStopVideoProvider(0, true, true);
}

TEST(ProviderNames, ANameLongerThanTheOldFieldIsKeptWhole) {
  testdouble::MediaBox box;
  box.start();
  // Each round adds 101 characters to the first 11, so nine rounds give 920 and the file name
  // makes it 929. The length is spread over folders of 100 characters, because file systems
  // commonly limit a single name to 255.
  std::string name = "/media/disk";
  while (name.size() < 900) name += "/" + std::string(100, 'd');
  name += "/clip.mpg";
  const std::string host = box.root().host(name);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host) << "x";
  // Row 1 is used here, so the name and the instance must be looked up, and the provider stopped,
  // with the same number.
  gfx_videoStartVideoProvider(name.c_str(), 1, false, nullptr, nullptr, 0);
  EXPECT_EQ(gfx_videoGetVideoProvider(1)->name, name);
  EXPECT_NE(gfx_videoGetVideoProvider(1)->instance, nullptr);
  gfx_videoStopVideoProvider(1, true, true);
}

}  // namespace
