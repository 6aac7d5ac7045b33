/*
 * Runs two DirectFB video providers, one for the main layer (row 0) and one for the
 * picture-in-picture layer (row 1). Starting a row creates or reuses its provider, attaches an
 * event buffer and thread, sets the attributes and then plays to the layer's surface; stopping
 * undoes this and may keep the provider for reuse. Start, stop, seek and the length, position and
 * occupancy queries run under gfx_semaphore, while pauseLock guards the pause flags. The remaining
 * calls change speed, flush, or report capabilities, event counts and buffer figures.
 */
#include "player/provider/GfxVideo.h"

#include <sys/time.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/DebugPrint.h"
#include "player/display/GfxCheck.h"
#include "player/display/GfxUtils.h"
#include "player/state/AppControlInfo.h"

namespace {

constexpr const char* kModule = "src/gfx_video";
constexpr uint32_t kUnit = 0;  // tvHostApp_DbgUnit_gfx_video: not set
constexpr unsigned kEvents = 0x19b9b;
// Adds 0x6000 to kEvents, which is BUFFERTIMELOW (0x2000) plus BUFFERTIMEHIGH (0x4000).
constexpr unsigned kEventsWithBufferTime = 0x1fb9b;
// Lies just past the real speed indexes 0 to 12, so it never collides with one.
constexpr int kPauseIndex = 13;
constexpr int kNormalIndex = 5;

// Indexed by row. Variables called videoLayer in this code hold that row too; the display layer
// number comes from layerOfRow.
GfxVideoProvider gfx_videoProvider[2];

bool validRow(int row) { return row == 0 || row == 1; }
int layerOfRow(int row) { return row == 0 ? gfx_utilsGetMainVideoLayer() : gfx_utilsGetPipVideoLayer(); }

// Only overwrites the fields: it neither releases the provider nor joins the thread, so it suits a
// record that owns neither.
void resetRecord(GfxVideoProvider& p) {
  p.name.clear();
  p.instance = nullptr;
  p.active = false;
  p.paused = false;
  p.videoShown = false;
  p.pauseHeld = false;
  p.events = 0;
  // 0 means no thread, 2 a running one, and 1 a thread that has been asked to end.
  p.eventThreadState = 0;
  p.pEventBuffer = nullptr;
  p.stream = DFBStreamDescription{};
  p.counters = GfxVideoEventCounters{};
  std::memset(p.lastFrameData, 0, sizeof p.lastFrameData);
  p.havePts = false;
  p.ptsDiff = 0;
  p.frameRate = 0;
  p.speedIndex = kNormalIndex;
  p.direction = 1;
}

// These flags exist once in appControlInfo, not per row, so stopping either row clears them.
void clearStarted() {
  MediaInfo& m = appControlInfo.mediaInfo;
  m.audioStarted = m.videoStarted = m.audioBufferTimeHigh = m.videoBufferTimeHigh = 0;
}

void hideLayer(int row) {
  platform::DisplayLayer* pDispLayer = gfx_utilsGetLayer(layerOfRow(row));
  GFX_CHECK(kModule, pDispLayer->SetOpacity(pDispLayer, 0));
}

// Ends the row's event thread (it notices within one 100 ms wait).
void endEventThread(GfxVideoProvider& p) {
  if (p.eventThreadState == 2) {
    tmDbg_Print(kUnit, 0x100, "Waiting for event thread to exit.\n");
    p.eventThreadState = 1;
    // The join comes before the buffer is released, so the thread cannot still be using it.
    pthread_join(p.eventThread, nullptr);
  }
  if (p.pEventBuffer) p.pEventBuffer->Release(p.pEventBuffer);
  p.pEventBuffer = nullptr;
  p.eventThreadState = 0;
}

// Leaves the stream description alone, so the width and height can still be read after a stop.
void clearStatistics(GfxVideoProvider& p) {
  p.counters = GfxVideoEventCounters{};
  std::memset(p.lastFrameData, 0, sizeof p.lastFrameData);
  p.havePts = false;
  p.ptsDiff = 0;
  p.frameRate = 0;
}

// snprintf cuts a text that is too long and still terminates it.
void copyText(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text); }

// The audio encoding as the provider takes it, with its AAC format.
void mapAudioEncoding(platform::VideoStreamAttributes& attr, const char* audioEncoding) {
  if (!audioEncoding) {
    copyText(attr.audioEncoding, sizeof attr.audioEncoding, "NONE");
  } else if (std::strcmp(audioEncoding, "AACADTS") == 0) {
    copyText(attr.audioEncoding, sizeof attr.audioEncoding, "AAC");
    attr.aacFormat = 1;
  } else if (std::strcmp(audioEncoding, "AACLATM") == 0) {
    copyText(attr.audioEncoding, sizeof attr.audioEncoding, "AAC");
    attr.aacFormat = 4;
  } else if (std::strcmp(audioEncoding, "AACADIF") == 0) {
    copyText(attr.audioEncoding, sizeof attr.audioEncoding, "AAC");
    attr.aacFormat = 2;
  } else {
    copyText(attr.audioEncoding, sizeof attr.audioEncoding, audioEncoding);
  }
}

void printThresholds(const DFBBufferThresholds& t) {
  tmDbg_Print(kUnit, 0x200, "thresholds.audio.minimum_time = %d\n", t.audio.minimum_time);
  tmDbg_Print(kUnit, 0x200, "thresholds.audio.maximum_time = %d\n", t.audio.maximum_time);
  tmDbg_Print(kUnit, 0x200, "thresholds.video.minimum_time = %d\n", t.video.minimum_time);
  tmDbg_Print(kUnit, 0x200, "thresholds.video.maximum_time = %d\n", t.video.maximum_time);
  tmDbg_Print(kUnit, 0x200, "thresholds.selection = 0x%08x\n", static_cast<unsigned>(t.selection));
}

// Expects gfx_semaphore to be held, p.instance to be set and no event thread to be running for the
// row. The order matters: the event buffer must exist before the thread and the enabled events use
// it, and the attributes are set before PlayTo.
void startInstance(GfxVideoProvider& p, int videoLayer, const char* name, const char* videoEncoding,
                   const char* audioEncoding, int syncMode) {
  MediaInfo& m = appControlInfo.mediaInfo;
  platform::VideoProviderAttributes vidAttr{};
  GFX_CHECK(kModule, gfx_videoProvider[videoLayer].instance->GetAttributes(gfx_videoProvider[videoLayer].instance, &vidAttr));
  GFX_CHECK(kModule, gfx_videoProvider[videoLayer].instance->CreateEventBuffer(gfx_videoProvider[videoLayer].instance, &gfx_videoProvider[videoLayer].pEventBuffer));
  // Set before the thread is created, so the thread cannot start and find the idle state. If
  // creation fails it goes back to 0, or endEventThread would join a thread that never existed.
  p.eventThreadState = 2;
  // The row travels inside the pointer value itself, so no argument storage has to outlive this
  // call.
  if (pthread_create(&p.eventThread, nullptr, gfx_videoEventThread,
                     reinterpret_cast<void*>(static_cast<intptr_t>(videoLayer))) != 0)
    p.eventThreadState = 0;
  // The buffer time events are requested only for strict pre-roll, which also sets the thresholds
  // below.
  p.events = m.preRollStrict ? kEventsWithBufferTime : kEvents;
  GFX_CHECK(kModule, gfx_videoProvider[videoLayer].instance->EnableEvents(gfx_videoProvider[videoLayer].instance, gfx_videoProvider[videoLayer].events));
  if (m.preRoll) m.preRollReached = 0;
  if (m.preRollStrict) {
    DFBBufferThresholds thresholds{};
    if (p.instance->GetBufferThresholds(p.instance, &thresholds) == DFB_OK) printThresholds(thresholds);
    // Selects video and audio together; both get a minimum of 1 and the configured pre-roll time
    // as maximum.
    thresholds.selection = static_cast<DFBStreamCapabilities>(3);
    thresholds.video.minimum_time = thresholds.audio.minimum_time = 1;
    thresholds.video.maximum_time = thresholds.audio.maximum_time = static_cast<unsigned>(m.preRollTime);
    DFBResult r = p.instance->SetBufferThresholds(p.instance, thresholds);
    // A refusal is only printed, and playback continues with the thresholds the provider already
    // has.
    if (r != DFB_OK) {
      tmDbg_Print(kUnit, 0x200, "Failed to call SetBufferThresholds result=0x%08x\n", static_cast<unsigned>(r));
    } else if (p.instance->GetBufferThresholds(p.instance, &thresholds) == DFB_OK) {
      printThresholds(thresholds);
    }
  }
  // Edits the word read by GetAttributes above, so bits not named here survive, among them 0x40,
  // which gfx_videoSetupTrickMode manages. For example 0x7f becomes 0x44 after the clearing and
  // 0xc4 after the setting, or 0x20c4 with videoAttrBit13.
  uint32_t& flags = vidAttr.words[6];
  flags &= ~(0x8u | 0x10u | 0x20u | 0x1u | 0x2u);
  flags |= 0x4u | 0x80u;
  if (m.videoAttrBit13) flags |= 0x2000u;
  else flags &= ~0x2000u;
  GFX_CHECK(kModule, gfx_videoProvider[videoLayer].instance->SetAttributes(gfx_videoProvider[videoLayer].instance, vidAttr));
  platform::VideoStreamAttributes streamAttr{};
  // Covers video and audio, unlike gfx_videoSwitchAudioEncoding, which selects audio alone.
  streamAttr.selection = 3;
  copyText(streamAttr.videoEncoding, sizeof streamAttr.videoEncoding, videoEncoding ? videoEncoding : "NONE");
  mapAudioEncoding(streamAttr, audioEncoding);
  tmDbg_Print(kUnit, 0x100, "Displaying video %s on layer %d\n", name, layerOfRow(videoLayer));
  GFX_CHECK(kModule, gfx_videoProvider[videoLayer].instance->SetStreamAttributes(gfx_videoProvider[videoLayer].instance, streamAttr));
  p.active = true;
  p.direction = 1;
  p.speedIndex = kNormalIndex;
  {
    // Both pause flags change under one lock, so a thread that takes it never sees a half-reset
    // pair.
    std::lock_guard<std::mutex> hold(p.pauseLock);
    p.paused = false;
    p.pauseHeld = false;
  }
  p.videoShown = false;
  IDirectFBSurface* pSurface = gfx_utilsGetSurface(layerOfRow(videoLayer));
  // The capture device is drawn into its configured rectangle; for other sources the null
  // rectangle means the whole surface.
  const DFBRectangle* pDestRect = std::strcmp(name, "/dev/video0") == 0 ? &appControlInfo.captureRect : nullptr;
  (void)syncMode;  // the provider has a single sync mode
  GFX_CHECK(kModule, gfx_videoProvider[videoLayer].instance->PlayTo(gfx_videoProvider[videoLayer].instance, pSurface, pDestRect, NULL, NULL));
  m.waitingForStart = 1;
}

// The fraction is dropped before comparing, so pause and slow motion count as 0. With a limit of
// 2, speed 2 is smooth and speed 4 is not.
bool smooth(double speed, int maxSmooth) { return static_cast<unsigned>(speed) <= static_cast<unsigned>(maxSmooth); }

}  // namespace

// Speeds are powers of two around index 5: index 3 gives 0.25, 5 gives 1, 7 gives 4 and 12 gives
// 128. Index 13 is pause, and other values outside the range fall back to normal speed.
double gfx_videoSpeedOf(int speedIndex) {
  if (speedIndex == kPauseIndex) return 0;
  if (speedIndex < 0 || speedIndex > 12) return 1;
  return std::ldexp(1.0, speedIndex - 5);
}

// Forgets whatever the records hold, so providers from an earlier run must have gone through
// gfx_videoTerm first.
void gfx_videoInit() {
  for (GfxVideoProvider& p : gfx_videoProvider) resetRecord(p);
}

void gfx_videoTerm() {
  for (int row = 0; row < 2; ++row) {
    GfxVideoProvider& p = gfx_videoProvider[row];
    if (!p.instance) continue;
    tmDbg_Print(kUnit, 0x100, "Stopping/Releasing video provider %d...\n", row);
    // A row stopped without release is inactive but still owns its provider; it skips this block
    // and is released below.
    if (p.active) {
      p.instance->Stop(p.instance);
      p.instance->DisableEvents(p.instance, platform::kAllProviderEvents);
      endEventThread(p);
      clearStatistics(p);
      platform::DisplayLayer* pDispLayer = gfx_utilsGetLayer(layerOfRow(row));
      DFBDisplayLayerConfig layerConfig{};
      // Only the options field is marked valid, so the rest of the layer configuration stays
      // untouched.
      layerConfig.flags = DLCONF_OPTIONS;
      layerConfig.options = DLOP_NONE;
      GFX_CHECK(kModule, pDispLayer->SetConfiguration( pDispLayer, &layerConfig));
      p.active = false;
    }
    // Has nothing left to do after the block above; it covers a row that was not active.
    endEventThread(p);
    p.instance->Release(p.instance);
    p.instance = nullptr;
    p.name.clear();
  }
}

// Keeps the current provider when the name is the same and no restart is asked for; otherwise it
// replaces it. In both cases startInstance then sets up events, attributes and playback again.
void gfx_videoStartVideoProvider(const char* name, int row, bool restart, const char* videoEncoding,
                                 const char* audioEncoding, int syncMode) {
  if (!validRow(row) || !name) return;
  nxp_sem_get(gfx_semaphore);
  GfxVideoProvider& p = gfx_videoProvider[row];
  timeval now;
  gettimeofday(&now, nullptr);
  // Stamped before the provider is created, so the start time includes the creation.
  p.startSeconds = now.tv_sec;
  p.startMicros = now.tv_usec;
  tmDbg_Print(kUnit, 0x100, "Video provider required is %s - current is %s\n", name, p.name.c_str());
  if (p.name != name || restart) {
    if (p.instance) {
      clearStarted();
      tmDbg_Print(kUnit, 0x100, "Stopping current video provider\n");
      // The provider is stopped and its events are turned off before the thread is joined, and it
      // is released only after its event buffer is gone.
      p.instance->Stop(p.instance);
      p.instance->DisableEvents(p.instance, platform::kAllProviderEvents);
      endEventThread(p);
      tmDbg_Print(kUnit, 0x100, "Releasing current video provider\n");
      p.instance->Release(p.instance);
      p.instance = nullptr;
      hideLayer(row);
    }
    tmDbg_Print(kUnit, 0x100, "Creating new video provider\n");
    if (platform::createVideoProvider(name, &p.instance) != DFB_OK) {
      p.instance = nullptr;
      fprintf(stderr, "%s not supported by installed video providers!\n", name);
      // With the name cleared, a later start with the same name tries to create the provider again
      // instead of taking it as current.
      p.name.clear();
    } else {
      p.name = name;
    }
    // Keeps the size of the previous stream from being reported for the new one.
    p.stream.video.width = p.stream.video.height = 0;
  }
  if (p.instance && appControlInfo.mediaInfo.limitAudioOutputs) {
    DFBVideoProviderAudioUnits audioUnit = DVAUDIOUNIT_NONE;
    const int videoLayer = row;
    GFX_CHECK(kModule, gfx_videoProvider[videoLayer].instance->GetAudioOutputs(gfx_videoProvider[videoLayer].instance, &audioUnit));
    if (audioUnit != DVAUDIOUNIT_NONE) {
      // Removes the output with value 2 and keeps the others, so a set of 7 becomes 5. A provider
      // that reports no outputs is left as it is.
      audioUnit = static_cast<DFBVideoProviderAudioUnits>(audioUnit & ~2);
      GFX_CHECK(kModule, gfx_videoProvider[videoLayer].instance->SetAudioOutputs(gfx_videoProvider[videoLayer].instance, &audioUnit));
    }
  }
  if (p.instance) {
    // A provider kept from an earlier start still has its monitor only when
    // it was never stopped; a row is stopped before it is started again.
    endEventThread(p);
    startInstance(p, row, name, videoEncoding, audioEncoding, syncMode);
    // Runs inside the semaphore, which works because gfx_videoSetAudioDelay does not take it.
    gfx_videoSetAudioDelay(row, appControlInfo.soundInfo.audioDelay * 1000);
  }
  nxp_sem_release(gfx_semaphore);
}

// Does nothing for a row that is not active, so a second stop has no effect, even if it asks for
// release. Without `release`, the provider and its name stay, and a start with the same name
// reuses them.
void gfx_videoStopVideoProvider(int row, bool hide, bool release) {
  if (!validRow(row)) return;
  GfxVideoProvider& p = gfx_videoProvider[row];
  if (!p.instance || !p.active) return;
  nxp_sem_get(gfx_semaphore);
  // Hiding comes before Stop, so the layer is already transparent while playback is taken down.
  if (hide) hideLayer(row);
  clearStarted();
  p.instance->Stop(p.instance);
  p.active = false;
  p.instance->DisableEvents(p.instance, platform::kAllProviderEvents);
  endEventThread(p);
  clearStatistics(p);
  if (release) {
    p.instance->Release(p.instance);
    p.name.clear();
    p.instance = nullptr;
  }
  nxp_sem_release(gfx_semaphore);
}

// Chooses between two ways of playing: smooth playback in direction 1, with bit 0x40 set and the
// real speed, and the other mode, with the bit clear and a speed just above the smooth limit.
// Crossing between them needs a restart; a change within smooth playback is only a SetSpeed. With
// a limit of 2, going from index 5 to 6 (speed 2) just sets the speed, while index 7 (speed 4)
// restarts.
void gfx_videoSetupTrickMode(int row, int direction, int speedIndex, bool force) {
  if (!validRow(row)) return;
  GfxVideoProvider& p = gfx_videoProvider[row];
  if (!p.instance) return;
  // A start event handled meanwhile must see this pause, or clear it first.
  std::lock_guard<std::mutex> hold(p.pauseLock);
  const int videoLayer = row;
  platform::VideoProviderAttributes vidAttr{};
  GFX_CHECK(kModule, gfx_videoProvider[videoLayer].instance->GetAttributes(gfx_videoProvider[videoLayer].instance, &vidAttr));
  // The limit is a whole speed multiple, the same word that gfx_videoSetMaxSmoothSpeed writes.
  const int maxSmooth = static_cast<int>(vidAttr.words[8]);
  const bool newSmooth = smooth(gfx_videoSpeedOf(speedIndex), maxSmooth);
  const bool oldSmooth = smooth(gfx_videoSpeedOf(p.speedIndex), maxSmooth);
  bool restart = false;
  // Enters smooth playback, coming from a speed above the limit or from direction 2.
  if (newSmooth && direction == 1 && (!oldSmooth || p.direction == 2)) {
    restart = true;
    vidAttr.words[6] |= 0x40u;
  } else if (oldSmooth && p.direction == 1 && (direction == 2 || !newSmooth)) {
    // Leaves smooth playback, because of direction 2 or a speed above the limit.
    restart = true;
    vidAttr.words[6] &= ~0x40u;
  } else if (force) {
    // Restarts in the current mode, with bit 0x40 as the provider reported it.
    restart = true;
  } else if (newSmooth && direction == 1) {
    p.instance->SetSpeed(p.instance, gfx_videoSpeedOf(speedIndex));
  }
  if (restart) {
    // The changed attributes are applied between Stop and PlayTo, so the new run begins with them.
    GFX_CHECK(kModule, gfx_videoProvider[videoLayer].instance->Stop(gfx_videoProvider[videoLayer].instance));
    p.instance->SetAttributes(p.instance, vidAttr);
    IDirectFBSurface* pSurface = gfx_utilsGetSurface(layerOfRow(row));
    GFX_CHECK(kModule, gfx_videoProvider[videoLayer].instance->PlayTo(gfx_videoProvider[videoLayer].instance, pSurface, NULL, NULL, NULL));
    // Outside smooth playback the requested speed is not passed on; a limit of 2 gives 3.0
    // whatever the index.
    p.instance->SetSpeed(p.instance, (vidAttr.words[6] & 0x40u) ? gfx_videoSpeedOf(speedIndex) : maxSmooth + 1.0);
  }
  // Recorded even when no branch above applied, since the next call compares against these values
  // to detect a change of mode.
  p.direction = direction;
  p.speedIndex = speedIndex;
  p.paused = speedIndex == kPauseIndex;
  p.pauseHeld = p.paused;
}

// Clears the buffered data, then switches to direction 2 at normal speed, which restarts a
// provider that was playing smoothly in direction 1. A later change back to direction 1 therefore
// restarts again. The result is that of the final PlayTo.
DFBResult gfx_videoFlushVideoProvider(int row) {
  if (!validRow(row) || !gfx_videoProvider[row].instance) return DFB_FAILURE;
  GfxVideoProvider& p = gfx_videoProvider[row];
  p.instance->Flush(p.instance, 0);
  gfx_videoSetupTrickMode(row, 2, kNormalIndex, false);
  return p.instance->PlayTo(p.instance, gfx_utilsGetSurface(layerOfRow(row)), nullptr, nullptr, nullptr);
}

void gfx_videoSetVideoProviderPosition(int row, long seconds) {
  if (!validRow(row)) return;
  nxp_sem_get(gfx_semaphore);
  GfxVideoProvider& p = gfx_videoProvider[row];
  if (p.instance && p.active) {
    platform::DisplayLayer* pDispLayer = gfx_utilsGetLayer(layerOfRow(row));
    // The layer stays transparent during the seek and is made opaque again afterwards, whether or
    // not the seek succeeded.
    GFX_CHECK(kModule, pDispLayer->SetOpacity(pDispLayer, 0));
    tmDbg_Print(kUnit, 0x100, "Setting video provider position: %ld seconds\n", seconds);
    p.instance->SeekTo(p.instance, static_cast<double>(seconds));
    GFX_CHECK(kModule, pDispLayer->SetOpacity(pDispLayer, 255));
  }
  nxp_sem_release(gfx_semaphore);
}

// Gives 1 for a bad row, an idle row or a failed query. Fractions are dropped, so 90.7 seconds
// gives 90 and less than one second gives 0.
int gfx_videoGetVideoProviderLength(int row) {
  if (!validRow(row)) return 1;
  nxp_sem_get(gfx_semaphore);
  GfxVideoProvider& p = gfx_videoProvider[row];
  int length = 1;
  if (p.instance && p.active) {
    double seconds = 0;
    if (p.instance->GetLength(p.instance, &seconds) == DFB_OK) length = static_cast<int>(seconds);
    tmDbg_Print(kUnit, 0x100, "Got video provider length: %d\n", length);
  }
  nxp_sem_release(gfx_semaphore);
  return length;
}

int gfx_videoGetVideoProviderPosition(int row) {
  if (!validRow(row)) return 0;
  nxp_sem_get(gfx_semaphore);
  GfxVideoProvider& p = gfx_videoProvider[row];
  int position = 0;
  if (p.instance && p.active) {
    double seconds = 0;
    if (p.instance->GetPos(p.instance, &seconds) == DFB_OK) {
      position = static_cast<int>(seconds);
    } else {
      // gfx_videoGetVideoProviderLength takes the semaphore itself, so it is given up around the
      // call. The record is not read again afterwards, so a change to the row in between does no
      // harm here.
      nxp_sem_release(gfx_semaphore);
      position = gfx_videoGetVideoProviderLength(row);
      nxp_sem_get(gfx_semaphore);
    }
    tmDbg_Print(kUnit, 0x100, "Got video provider position: %d\n", position);
  }
  nxp_sem_release(gfx_semaphore);
  return position;
}

// The four outputs are zeroed before the row is checked, so they must be valid pointers even for a
// bad row. A part the provider does not mark as valid stays 0.
void gfx_videoGetVideoProviderBufferOccupancy(int row, unsigned* videoSize, unsigned* videoFill, unsigned* audioSize,
                                              unsigned* audioFill) {
  *videoSize = *videoFill = *audioSize = *audioFill = 0;
  if (!validRow(row)) return;
  nxp_sem_get(gfx_semaphore);
  GfxVideoProvider& p = gfx_videoProvider[row];
  DFBBufferOccupancy occupancy{};
  if (p.instance && p.instance->GetBufferOccupancy(p.instance, &occupancy) == DFB_OK) {
    if (occupancy.valid & DVSCAPS_VIDEO) {
      *videoSize = occupancy.video.buffer_size;
      *videoFill = occupancy.video.current_level;
    }
    if (occupancy.valid & DVSCAPS_AUDIO) {
      *audioSize = occupancy.audio.buffer_size;
      *audioFill = occupancy.audio.current_level;
    }
  }
  nxp_sem_release(gfx_semaphore);
}

// On failure for a missing or inactive provider, `status` is left unwritten.
DFBResult gfx_videoGetVideoProviderStatus(int row, DFBVideoProviderStatus* status) {
  if (!validRow(row) || !gfx_videoProvider[row].instance || !gfx_videoProvider[row].active) return DFB_FAILURE;
  return gfx_videoProvider[row].instance->GetStatus(gfx_videoProvider[row].instance, status);
}

// The record lives in a static array, so the pointer outlasts stops and restarts, but the instance
// inside it may be replaced or become null.
GfxVideoProvider* gfx_videoGetVideoProvider(int row) { return validRow(row) ? &gfx_videoProvider[row] : nullptr; }

void gfx_videoSetAudioDelay(int row, int delay) {
  if (validRow(row) && gfx_videoProvider[row].instance)
    gfx_videoProvider[row].instance->SetAudioDelay(gfx_videoProvider[row].instance, delay);
}

DFBResult gfx_videoSendEvent(int row, const DFBEvent* event) {
  if (!validRow(row) || !gfx_videoProvider[row].instance) return DFB_FAILURE;
  return gfx_videoProvider[row].instance->SendEvent(gfx_videoProvider[row].instance, event);
}

// Only hides the main layer; the provider goes on playing, and a later change of opacity shows it
// again.
void gfx_videoCloseVideo() {
  platform::DisplayLayer* pDispLayer = gfx_utilsGetLayer(gfx_utilsGetMainVideoLayer());
  GFX_CHECK(kModule, pDispLayer->SetOpacity(pDispLayer, 0));
}

bool gfx_videoIsTrickModeSupported(int row) {
  if (!validRow(row) || !gfx_videoProvider[row].instance || !gfx_videoProvider[row].active) return false;
  DFBVideoProviderCapabilities caps = DVCAPS_BASIC;
  return gfx_videoProvider[row].instance->GetCapabilities(gfx_videoProvider[row].instance, &caps) == DFB_OK &&
         (caps & DVCAPS_SPEED);
}

// The speed is cut to a whole number: index 7 stores 4, and index 4 (speed 0.5) stores 0, which
// leaves only speeds below 1 smooth. Playback in progress is not restarted here;
// gfx_videoSetupTrickMode reads the limit when it is next called.
DFBResult gfx_videoSetMaxSmoothSpeed(int videoLayer, int speedIndex) {
  if (!validRow(videoLayer) || !gfx_videoProvider[videoLayer].instance) return DFB_FAILURE;
  platform::VideoProviderAttributes vidAttr{};
  GFX_CHECK(kModule, gfx_videoProvider[videoLayer].instance->GetAttributes(gfx_videoProvider[videoLayer].instance, &vidAttr));
  vidAttr.words[8] = static_cast<unsigned>(gfx_videoSpeedOf(speedIndex));
  return gfx_videoProvider[videoLayer].instance->SetAttributes(gfx_videoProvider[videoLayer].instance, vidAttr);
}

DFBResult gfx_videoSwitchAudioEncoding(int row, const char* audioEncoding) {
  if (!validRow(row) || !gfx_videoProvider[row].instance) return DFB_FAILURE;
  GfxVideoProvider& p = gfx_videoProvider[row];
  // Refuses when the recorded stream description shows no audio.
  if (!(p.stream.caps & DVSCAPS_AUDIO)) return DFB_FAILURE;
  platform::VideoStreamAttributes attr{};
  // Selects the audio part only, so the empty video encoding in this structure is not meant to
  // apply.
  attr.selection = 2;
  mapAudioEncoding(attr, audioEncoding);
  return p.instance->SetStreamAttributes(p.instance, attr);
}

void gfx_videoSetPausedFlag(int row, bool value) {
  if (!validRow(row)) return;
  GfxVideoProvider& p = gfx_videoProvider[row];
  // The same lock is held throughout gfx_videoSetupTrickMode, so the flag cannot change halfway
  // through a speed change. It is not recursive, so this must not be called while holding it.
  std::lock_guard<std::mutex> hold(p.pauseLock);
  p.paused = value;
  p.pauseHeld = value;
}

// Looks at row 0 only and needs every bit of the mask: 0x6000 is true only if both buffer time
// events were enabled.
bool gfx_videoEventsEnabled(unsigned mask) { return (gfx_videoProvider[0].events & mask) == mask; }

// Counts are those of row 0. They restart from zero after a stop, and types without a counter give
// 0.
int gfx_videoGetEventCount(unsigned type) {
  const GfxVideoEventCounters& c = gfx_videoProvider[0].counters;
  switch (type) {
    case DVPET_STARTED: return c.started;
    case DVPET_STOPPED: return c.stopped;
    case DVPET_STREAMCHANGE: return c.streamChange;
    case DVPET_FATALERROR: return c.fatalError;
    case DVPET_FRAMEDECODED: return c.frameDecoded;
    case DVPET_FRAMEDISPLAYED: return c.frameDisplayed;
    case DVPET_DATAEXHAUSTED: return c.dataExhausted;
    case DVPET_DATALOW: return c.dataLow;
    case DVPET_DATAHIGH: return c.dataHigh;
    case DVPET_BUFFERTIMELOW: return c.bufferTimeLow;
    case DVPET_BUFFERTIMEHIGH: return c.bufferTimeHigh;
    case platform::DVPET_FRAMEDROPPED: return c.frameDropped;
    case platform::DVPET_FRAMEREPEATED: return c.frameRepeated;
    default: return 0;
  }
}

const char* gfx_videoEventTypeName(unsigned type) {
  static const struct {
    unsigned value;
    const char* name;
  } kNames[] = {{0x1, "STARTED"},          {0x2, "STOPPED"},         {0x4, "SPEEDCHANGE"},
                {0x8, "STREAMCHANGE"},     {0x10, "FATALERROR"},     {0x20, "FINISHED"},
                {0x40, "SURFACECHANGE"},   {0x80, "FRAMEDECODED"},   {0x100, "FRAMEDISPLAYED"},
                {0x200, "DATAEXHAUSTED"},  {0x400, "VIDEOACTION"},   {0x800, "DATALOW"},
                {0x1000, "DATAHIGH"},      {0x2000, "BUFFERTIMELOW"}, {0x4000, "BUFFERTIMEHIGH"},
                {0x8000, "FRAMEDROPPED"},  {0x10000, "FRAMEREPEATED"}};
  if (type == 0 || type == 1) return "STARTED";
  // Each entry holds a single bit, so a combination such as 0x3 matches none and gives "Unknown".
  for (const auto& n : kNames)
    if ((n.value & type) == type) return n.name;
  return "Unknown";
}

// Also 0 after a new provider is created, until a size has been recorded.
int gfx_videoGetStreamWidth(int row) { return validRow(row) ? gfx_videoProvider[row].stream.video.width : 0; }
int gfx_videoGetStreamHeight(int row) { return validRow(row) ? gfx_videoProvider[row].stream.video.height : 0; }

void gfx_videoUpdateBufferStats(int) {
  // The argument is ignored: the figures shared through statsInfo are those of row 0, and they
  // keep their last values when it has no provider.
  if (!gfx_videoProvider[0].instance) return;
  GFX_CHECK(kModule, gfx_videoProvider[0].instance->GetBufferOccupancy(gfx_videoProvider[0].instance, &appControlInfo.statsInfo.buffOccupancy));
  GFX_CHECK(kModule, gfx_videoProvider[0].instance->GetBufferThresholds(gfx_videoProvider[0].instance, &appControlInfo.statsInfo.buffThresholds));
}
