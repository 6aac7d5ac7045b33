// Video providers on the two video layers (row 0 main, row 1 picture in
// picture): start, stop, flush, seek, speed, length, position, buffer
// occupancy, and one "EventMonitor" thread per started provider that turns
// the provider's events into the player state's flags.
#pragma once
#include <pthread.h>

#include <mutex>
#include <string>

#include "platform/VideoProvider.h"
#include "player/state/SharedWord.h"

// Counted by the event thread, read by the player's threads.
struct GfxVideoEventCounters {
  SharedWord<int> started, stopped, streamChange, fatalError, frameDecoded, frameDisplayed, dataExhausted, dataLow,
      dataHigh, bufferTimeLow, bufferTimeHigh, frameDropped, frameRepeated;
};

struct GfxVideoProvider {
  std::string name;  // the device or file; empty when none
  platform::VideoProvider* instance;
  SharedWord<bool> active;
  // Set by the player's threads (trick modes, pre-roll) and cleared by the
  // event thread on a start; pauseLock orders the two (see pauseHeld).
  SharedWord<bool> paused;
  // A pause the player made since its last play: a start event delivered
  // after it leaves the provider paused. Under pauseLock.
  bool pauseHeld;
  std::mutex pauseLock;
  SharedWord<bool> videoShown;
  unsigned events;
  pthread_t eventThread;
  SharedWord<int> eventThreadState;  // 0 none, 2 running, 1 asked to stop
  platform::VideoEventBuffer* pEventBuffer;
  DFBStreamDescription stream;
  GfxVideoEventCounters counters;
  unsigned lastFrameData[4];
  bool havePts;
  unsigned ptsDiff;
  double frameRate;  // 0 = unknown
  int speedIndex;
  int direction;
  long startSeconds, startMicros;
};

void gfx_videoInit();
void gfx_videoTerm();
void gfx_videoStartVideoProvider(const char* name, int row, bool restart, const char* videoEncoding,
                                 const char* audioEncoding, int syncMode);
void gfx_videoStopVideoProvider(int row, bool hideLayer, bool release);
void gfx_videoSetupTrickMode(int row, int direction, int speedIndex, bool force);
DFBResult gfx_videoFlushVideoProvider(int row);
void gfx_videoSetVideoProviderPosition(int row, long seconds);
int gfx_videoGetVideoProviderLength(int row);
int gfx_videoGetVideoProviderPosition(int row);
void gfx_videoGetVideoProviderBufferOccupancy(int row, unsigned* videoSize, unsigned* videoFill, unsigned* audioSize,
                                              unsigned* audioFill);
DFBResult gfx_videoGetVideoProviderStatus(int row, DFBVideoProviderStatus* status);
GfxVideoProvider* gfx_videoGetVideoProvider(int row);
void gfx_videoSetAudioDelay(int row, int delay);
DFBResult gfx_videoSendEvent(int row, const DFBEvent* event);
void gfx_videoCloseVideo();
bool gfx_videoIsTrickModeSupported(int row);
DFBResult gfx_videoSetMaxSmoothSpeed(int row, int speedIndex);
DFBResult gfx_videoSwitchAudioEncoding(int row, const char* audioEncoding);
void gfx_videoSetPausedFlag(int row, bool value);
bool gfx_videoEventsEnabled(unsigned mask);
int gfx_videoGetEventCount(unsigned type);
const char* gfx_videoEventTypeName(unsigned type);
int gfx_videoGetStreamWidth(int row);
int gfx_videoGetStreamHeight(int row);
void gfx_videoUpdateBufferStats(int row);
// The speed of a trick index: 2^(i - 5) for 0..12, 0 for 13.
double gfx_videoSpeedOf(int speedIndex);

// The event monitor (GfxVideoEvents.cpp).
void* gfx_videoEventThread(void* row);
void gfx_videoHandleEvent(int row, const DFBVideoProviderEvent& event);
