// The EventMonitor thread of a started provider: provider events into the
// player state's end-of-stream, start and pre-roll flags.
#include <sys/time.h>

#include <cstdio>
#include <cstring>

#include "platform/DebugPrint.h"
#include "player/MediaLayerCalls.h"
#include "player/display/GfxCheck.h"
#include "player/display/GfxOutput.h"
#include "player/display/GfxUtils.h"
#include "player/provider/GfxVideo.h"
#include "player/state/AppControlInfo.h"
#include "player/state/PlayerServices.h"

namespace {

// The module name handed to GFX_CHECK for the layer call in onStarted.
constexpr const char* kModule = "src/gfx_video";
constexpr uint32_t kUnit = 0;
// Compared with == throughout, so a stream counts as having both only when these two bits and no
// other are set.
constexpr int kBoth = DVSCAPS_VIDEO | DVSCAPS_AUDIO;

// The name has to match one of these paths exactly. For a provider on an ordinary file, exhausted
// data is counted and printed but never ends the stream.
bool isDemux(const GfxVideoProvider& p) {
  return p.name == "/dev/demux/asf" || p.name == "/dev/dvb/adapter2/demux0" || p.name == "/dev/demux/real";
}

bool typeIn(int type, std::initializer_list<int> types) {
  for (int t : types)
    if (t == type) return true;
  return false;
}

const char* from(const DFBVideoProviderEvent& e) { return e.data_type == DVPEDST_AUDIO ? "AUDIO" : "VIDEO"; }
// The reverse of a test for audio, not a test for video: an event with any other data type is
// handled as video too.
bool isVideo(const DFBVideoProviderEvent& e) { return e.data_type != DVPEDST_AUDIO; }

void reportEnd() { appControlInfo.endOfStreamReported = 1; }

// Decides whether running out of data is the end of the stream, from the stream's caps and its
// type. With both streams and type 1, both must run dry: the video event sets videoEnded and
// reports nothing, then the audio event finds both flags set and reports. With type 2 the video
// alone is enough, so an audio event that comes first reports nothing.
void onDataExhausted(GfxVideoProvider& p, const DFBVideoProviderEvent& e) {
  MediaInfo& m = appControlInfo.mediaInfo;
  if (!m.trickModeActive)
    printf("Got event - DVPET_DATAEXHAUSTED from %s for VideoProvider for file: '%s'\n", from(e), p.name.c_str());
  if (!isDemux(p)) return;
  const int type = appControlInfo.streamType;
  const int caps = p.stream.caps;
  // With both streams in trick mode none of the three branches matches, so exhausted data then
  // neither marks nor reports an end.
  if (caps == kBoth && !m.trickModeActive) {
    // Set even while the provider is paused; only the report below is held back by the pause.
    // After the pause a further event is needed to make the report.
    if (isVideo(e)) m.videoEnded = 1;
    else m.audioEnded = 1;
    if (type == 1) {
      if (!p.paused && m.videoEnded && m.audioEnded) {
        reportEnd();
        printf("gfx_video endOfStreamReported is true\n");
      }
    } else if (typeIn(type, {2, 6, 8, 9, 10, 11})) {
      if (!p.paused) {
        printf("gfx_video endOfStreamReported is true\n");
        if (m.videoEnded) reportEnd();
      }
    } else if (typeIn(type, {4, 7})) {
      printf("appControlInfo.ipInfo.read_endOfFile is %d\n", appControlInfo.ipInfo.read_endOfFile.load());
      // For types 4 and 7 an empty decoder is not enough, as the source may merely be late:
      // read_endOfFile must have reached 2 as well.
      if (appControlInfo.ipInfo.read_endOfFile == 2 && !p.paused) {
        printf("gfx_video appControlInfo.ipInfo.read_endOfFile is 2\n");
        if (m.videoEnded) reportEnd();
      }
    }
  } else if (caps == DVSCAPS_VIDEO && isVideo(e)) {
    if (typeIn(type, {1, 2, 6, 8, 9, 10, 11})) {
      printf("gfx_video.c -> ppControlInfo.endOfStreamReported = true\n");
      // Unlike the case with both streams, a pause here holds back videoEnded as well as the
      // report.
      if (!p.paused) {
        reportEnd();
        m.videoEnded = 1;
      }
    } else if (typeIn(type, {4, 7}) && appControlInfo.ipInfo.read_endOfFile == 2 && !p.paused) {
      reportEnd();
      m.videoEnded = 1;
    }
  } else if (caps != kBoth && caps != DVSCAPS_VIDEO && !isVideo(e) && typeIn(type, {1, 2, 9, 10}) && !p.paused) {
    // Reached for caps that are neither both nor video alone. Types 4, 6, 7, 8 and 11, which can
    // end a video stream, report nothing here.
    reportEnd();
    m.audioEnded = 1;
  }
}

void printSinceStart(const char* what, const GfxVideoProvider& p) {
  timeval now;
  gettimeofday(&now, nullptr);
  // Start 10 s 900000 us and now 12 s 100000 us give 2000 - 800 = 1200 ms, printed as 1.200.
  const int ms = getTimeDiff(p.startSeconds, p.startMicros, now.tv_sec, now.tv_usec);
  printf("%s: Time since start %d.%03d secs\n", what, ms / 1000, ms % 1000);
}

// Works out which streams have started and, unless the provider is paused, makes the video layer
// visible. p.paused is tested several times and changed only in the last statement, so the whole
// handler acts on one state of it.
void onStarted(int row, GfxVideoProvider& p, const DFBVideoProviderEvent& e) {
  MediaInfo& m = appControlInfo.mediaInfo;
  // A pause or pre-roll the player makes while the start is handled waits;
  // one made since the play keeps the provider paused.
  std::lock_guard<std::mutex> hold(p.pauseLock);
  printf("Got event - DVPET_STARTED from %s for VideoProvider for file: '%s'\n", from(e), p.name.c_str());
  // With a single stream no second start event will come, so this one marks both as started and
  // ends the wait.
  if (p.stream.caps != kBoth) {
    m.audioStarted = m.videoStarted = 1;
    m.waitingForStart = 0;
  } else {
    // With both streams the first start leaves waitingForStart at 1 and the second clears it.
    // Video first: videoStarted becomes 1 while audioStarted is still 0, so the wait goes on; the
    // audio start then finds videoStarted set and ends it.
    SharedWord<uint8_t>& mine = isVideo(e) ? m.videoStarted : m.audioStarted;
    const uint8_t other = isVideo(e) ? m.audioStarted : m.videoStarted;
    mine = 1;
    m.waitingForStart = other ? 0 : 1;
  }
  if (isVideo(e)) {
    if (!p.paused) {
      gfx_outputSetSourceRectangle(row, 0, 0, p.stream.video.width, p.stream.video.height, 0);
      // Sent for the main row only; a start on row 1 sets its source rectangle without asking for
      // new output dimensions.
      if (row == 0) nxp_event_send(gfx_outputDimensionsEvent);
      platform::DisplayLayer* pDispLayer = gfx_utilsGetLayer(row == 0 ? gfx_utilsGetMainVideoLayer()
                                                                      : gfx_utilsGetPipVideoLayer());
      GFX_CHECK(kModule, pDispLayer->SetOpacity(pDispLayer, 255));
      printSinceStart("VIDEO", p);
    }
    // Set for a paused provider too, although its source rectangle and opacity were left alone
    // above.
    p.videoShown = true;
  } else if (!p.paused) {
    printSinceStart("AUDIO", p);
  }
  if (!p.pauseHeld) p.paused = false;
}

// Turns a stop into an end of stream, with no regard to the stream type or the provider's name,
// unlike onDataExhausted.
void onStopped(GfxVideoProvider& p, const DFBVideoProviderEvent& e) {
  MediaInfo& m = appControlInfo.mediaInfo;
  printf("Got event - DVPET_STOPPED from %s for VideoProvider for file: '%s'\n", from(e), p.name.c_str());
  // A stop that arrives while paused marks nothing as ended.
  if (p.paused) return;
  if (p.stream.caps == kBoth) {
    if (isVideo(e)) {
      m.videoEnded = 1;
      // Assigned either way, not only set: if audio has not ended yet, a video stop writes 0 and
      // so withdraws a report made earlier. The stop of the second stream then writes 1.
      appControlInfo.endOfStreamReported = m.audioEnded ? 1 : 0;
    } else {
      m.audioEnded = 1;
      appControlInfo.endOfStreamReported = m.videoEnded ? 1 : 0;
    }
  } else if (p.stream.caps == DVSCAPS_VIDEO) {
    reportEnd();
    m.videoEnded = 1;
  } else {
    reportEnd();
    m.audioEnded = 1;
  }
}

void onStreamChange(int row, GfxVideoProvider& p) {
  tmDbg_Print(kUnit, 0x100, "Stream Description has changed getting update.\n");
  // Has to come first: the caps and sizes used below, and the caps the start, stop and data
  // handlers test for later events, are read from this record.
  p.instance->GetStreamDescription(p.instance, &p.stream);
  printf("Stream Name:               %s\n", p.stream.title);
  if (p.stream.caps & DVSCAPS_VIDEO) {
    printf("Stream Video Type:         %s\nStream width:              %d\nStream height:             %d\n"
           "Stream Framerate:          %f\nAspect Ratio:              %f\n",
           p.stream.video.encoding, p.stream.video.width, p.stream.video.height, p.stream.video.framerate,
           p.stream.video.aspect);
    gfx_outputSetSourceRectangle(row, 0, 0, p.stream.video.width, p.stream.video.height, 0);
    // A changed stream asks for new output dimensions only if rescaleOnStreamChange is set,
    // whereas a start on row 0 asks without that condition.
    if (row == 0 && appControlInfo.outputInfo.rescaleOnStreamChange) nxp_event_send(gfx_outputDimensionsEvent);
  }
  if (p.stream.caps & DVSCAPS_AUDIO) {
    printf("Stream Audio Type:         %s\nStream Audio Bitrate:      %d\nStream Audio Num Channels: %d\n"
           "Stream Audio Sample Rate:  %d\n",
           p.stream.audio.encoding, p.stream.audio.bitrate, p.stream.audio.channels, p.stream.audio.samplerate);
  }
}

// Ends a strict pre-roll once enough playing time is buffered, by releasing the paused
// presentation.
void onBufferTimeHigh(GfxVideoProvider& p, const DFBVideoProviderEvent& e) {
  MediaInfo& m = appControlInfo.mediaInfo;
  // Once the provider is no longer paused, later events of this kind are ignored, so they cannot
  // release it again.
  if (!m.preRollStrict || !p.paused) return;
  tmDbg_Print(kUnit, 0x200, "Got event - DVPET_BUFFERTIMEHIGH from %s for VideoProvider for file -> '%s'\n", from(e),
              p.name.c_str());
  if (p.stream.caps == kBoth) {
    (isVideo(e) ? m.videoBufferTimeHigh : m.audioBufferTimeHigh) = 1;
    // With both streams the first one to fill only leaves its flag; the release waits for the
    // other. A single stream goes straight on.
    if (!(m.videoBufferTimeHigh && m.audioBufferTimeHigh)) return;
  }
  tmDbg_Print(kUnit, 0x200, "Preroll time reached - starting presentation");
  // Set before either release below, so that whatever they let run already finds it set.
  m.preRollReached = 1;
  if (appControlInfo.ipInfo.active) {
    ip_prerollRelease();
  } else {
    media_playAfterPreRoll();
    media_killStartupThread();
  }
}

// Counts displayed video frames and, until the frame rate is known, works it out from the distance
// between two time stamps.
void onFrameDisplayed(GfxVideoProvider& p, const DFBVideoProviderEvent& e) {
  MediaInfo& m = appControlInfo.mediaInfo;
  if (!isVideo(e)) return;
  // Trick mode at or below maxSmoothSpeed still counts as normal display, unless the direction is
  // 2.
  if (m.trickModeActive && (m.trickModeSpeed > m.maxSmoothSpeed || m.trickDirection == 2)) ++m.displayedFramesTrick;
  else ++m.displayedFrames;
  // Measuring stops for good once a rate is found. A frame without bit 0x4 in data[3] is neither
  // compared nor stored.
  if (p.frameRate != 0 || !(e.data[3] & 0x4)) return;
  if (p.havePts) {
    // Unsigned, so a stamp that wraps still gives the right distance: 0x00000ABB - 0xFFFFFF00 is
    // 3003.
    p.ptsDiff = static_cast<unsigned>(e.data[1]) - p.lastFrameData[1];
    tmDbg_Print(kUnit, 0x100, "Got event - DVPET_FRAMEDISPLAYED from %s for VideoProvider for file: '%s' ptsDiff=%u\n",
                from(e), p.name.c_str(), p.ptsDiff);
    // Distances in ticks of a 90 kHz clock: 3600 is 25 frames per second, 3003 is 29.97 and 3750
    // is 24. A value not listed, such as 7200 after a missed frame at 25, leaves the rate unknown
    // and the next pair is tried.
    switch (p.ptsDiff) {
      case 1200: case 1500: case 1501: case 1502: case 3000: case 3003: case 3004: case 3600: case 3750:
        p.frameRate = 90000.0 / p.ptsDiff;
        printf("Stream frame rate identified as %f\n", p.frameRate);
        break;
      default:
        break;
    }
  }
  for (int i = 0; i < 4; ++i) p.lastFrameData[i] = static_cast<unsigned>(e.data[i]);
  p.havePts = true;
}

// A drop is normal when the stream runs faster than the output, for example 60 frames on a 50 Hz
// output. It is unexpected when the output is at least as fast, or when the stream's rate is still
// 0.
void onFrameDropped(GfxVideoProvider& p, const DFBVideoProviderEvent& e) {
  const double outputRate = gfx_outputGetFrameRate();
  if (p.frameRate == 0 || outputRate >= p.frameRate) {
    printf("Got unexpected event - DVPET_FRAMEDROPPED from %s for VideoProvider for file: '%s'\n", from(e),
           p.name.c_str());
    // For stream types outside this list an unexpected drop also reports the end of the stream.
    if (!typeIn(appControlInfo.streamType, {1, 2, 9, 10})) reportEnd();
  }
}

}  // namespace

// Counts one event and passes it to its handler. The tests form a chain, so a type with several
// bits set is handled for the first match only: exhausted data together with a stop is counted and
// treated as exhausted data.
void gfx_videoHandleEvent(int row, const DFBVideoProviderEvent& e) {
  GfxVideoProvider& p = *gfx_videoGetVideoProvider(row);
  GfxVideoEventCounters& c = p.counters;
  const unsigned type = platform::videoEventType(e);
  const bool trick = appControlInfo.mediaInfo.trickModeActive;
  if (type & DVPET_DATAEXHAUSTED) {
    ++c.dataExhausted;
    onDataExhausted(p, e);
  } else if (type & DVPET_STARTED) {
    ++c.started;
    onStarted(row, p, e);
  } else if (type & DVPET_STOPPED) {
    ++c.stopped;
    onStopped(p, e);
  } else if (type & DVPET_STREAMCHANGE) {
    ++c.streamChange;
    onStreamChange(row, p);
  } else if (type & DVPET_FATALERROR) {
    ++c.fatalError;
    // Counted and printed only; no flag of the player state changes.
    printf(isVideo(e) ? "Fatal Error in Video Subsystem.  Suggest exiting and restarting :-).\n"
                      : "Fatal Error in Audio Subsystem.  Suggest exiting and restarting :-).\n");
  } else if (type & DVPET_DATALOW) {
    ++c.dataLow;
  } else if (type & DVPET_DATAHIGH) {
    ++c.dataHigh;
  } else if (type & DVPET_BUFFERTIMEHIGH) {
    ++c.bufferTimeHigh;
    onBufferTimeHigh(p, e);
  } else if (type & DVPET_BUFFERTIMELOW) {
    ++c.bufferTimeLow;
  } else if (type & DVPET_FRAMEDECODED) {
    ++c.frameDecoded;
  } else if (type & DVPET_FRAMEDISPLAYED) {
    ++c.frameDisplayed;
    onFrameDisplayed(p, e);
  } else if ((type & platform::DVPET_FRAMEDROPPED) && !trick) {
    // Reached outside trick mode only. In trick mode, drops and repeats fall through to the last
    // branch and stay out of the counters.
    ++c.frameDropped;
    onFrameDropped(p, e);
  } else if ((type & platform::DVPET_FRAMEREPEATED) && !trick) {
    ++c.frameRepeated;
    printf("Got unexpected event - DVPET_FRAMEREPEATED from %s for VideoProvider for file: '%s'\n", from(e),
           p.name.c_str());
  } else {
    tmDbg_Print(kUnit, 0x100, "%s Got events - %08x\n", "gfx_videoEventThread", type);
  }
  // Standard output may be a pipe or a file and then fully buffered; this makes each event's lines
  // appear at once.
  fflush(stdout);
}

void* gfx_videoEventThread(void* arg) {
  // The row travels in the pointer value itself, so nothing is allocated or has to outlive the
  // thread's creation.
  const int row = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  tvHostApp_threadRename("EventMonitor");
  // The starter set the state to running before it made the thread, so a
  // stop that comes first is never overwritten.
  GfxVideoProvider& p = *gfx_videoGetVideoProvider(row);
  tmDbg_Print(kUnit, 0x100, "Event Thread Active Video Layer %d\n", row);
  // Read once, so the buffer has to stay valid until this thread sets its state to 0.
  platform::VideoEventBuffer* buffer = p.pEventBuffer;
  while (p.eventThreadState == 2) {
    // Waits at most 100 ms, which bounds how long an idle thread takes to notice that its state is
    // no longer 2.
    DFBResult r = buffer->WaitForEventWithTimeout(buffer, 0, 100);
    if (r == DFB_TIMEOUT) continue;
    if (r != DFB_OK) {
      tmDbg_Print(kUnit, 0x100, "%s <%d>: WaitForEventWithTimeout returned %08x %s \n\t", "gfx_videoEventThread",
                  __LINE__, static_cast<unsigned>(r), DirectFBErrorString(r));
      continue;
    }
    if (buffer->HasEvent(buffer) != DFB_OK) continue;
    DFBEvent event;
    r = buffer->GetEvent(buffer, &event);
    if (r != DFB_OK) {
      tmDbg_Print(kUnit, 0x100, "%s <%d>: GetEvent returned %08x %s\n\t", "gfx_videoEventThread", __LINE__,
                  static_cast<unsigned>(r), DirectFBErrorString(r));
      continue;
    }
    gfx_videoHandleEvent(row, event.videoprovider);
  }
  // The last access to the provider: after this store the thread uses neither p nor the buffer.
  // Events still queued when the stop was asked for are left unread.
  p.eventThreadState = 0;
  return nullptr;
}
