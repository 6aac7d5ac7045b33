// The player's one state record, shared by every media module. Flags polled
// across threads are plain bytes and words, as the modules read them in
// fixed sleeps; the fields of the display and provider modules are here with
// those the player main sets.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/DisplayScreen.h"
#include "platform/DirectFb.h"

struct HTTPChannelList;

struct OutputInfo {
  int32_t currentMode;
  int32_t startMode;
  int32_t numberOfEncoders;
  int32_t aspectRatio;  // 1 16:9, 0 4:3
  int32_t scaleMode;    // 1 fit to the aspect ratio, 3 own size centred, other whole screen
  int32_t rescaleOnStreamChange;
  DFBSurfacePixelFormat osdPixelFormat;
  int32_t osdMode;
  uint8_t fbSizeFromDevice;
  platform::EncoderDataServices dataServices;
};

struct SoundInfo {
  int32_t volume;
  uint8_t muted;
  int32_t audioDelay;
};

// What `ip_saveStreamInfo` keeps of the stream last set up, as texts.
struct IpStreamInfo {
  char address[16];
  char name[1024];
  char port[5];  // "%4d": at most 4 characters
};

struct IpInfo {
  uint8_t active;
  int32_t repeat;
  int32_t channelNumber;
  int32_t baseChannel;
  char multicastUrl[16];
  int32_t port;
  char mac[13];
  char id[16];
  char password[16];
  int32_t read_endOfFile;
  int32_t packSize;
  int32_t groupOctets[4];
  char httpHost[256];
  HTTPChannelList* channelList;
  int32_t totalSeconds;
  int32_t lVODSeekToSec;
  int32_t seekState;
  uint8_t resyncOnError;
  // The network reader thread has ended (or could not open its stream).
  uint8_t endOfFile;
  // Chunks of the IP engine's input ring.
  int32_t chunkCount;
  // The channel selected with `ip_setChannelNumber` and the limit above
  // which it is refused (stored as 0).
  uint32_t selectedChannel;
  uint32_t channelLimit;
  IpStreamInfo streamInfo;
};

struct MediaInfo {
  uint8_t active;
  uint8_t paused;
  char filename[1024];
  uint8_t trickModeActive;
  uint8_t feederHold;
  int32_t trickModeSpeed;
  int32_t trickDirection;
  int64_t dataPosition;
  int32_t byteRate;
  uint8_t preRoll;
  uint8_t preRollStrict;
  uint8_t videoEnded;
  uint8_t audioEnded;
  uint8_t audioStarted;
  uint8_t videoStarted;
  uint8_t audioBufferTimeHigh;
  uint8_t videoBufferTimeHigh;
  uint8_t waitingForStart;
  uint8_t preRollReached;
  int32_t preRollTime;
  int32_t maxSmoothSpeed;
  int32_t displayedFramesTrick;
  int32_t displayedFrames;
  uint8_t limitAudioOutputs;
  uint8_t videoAttrBit13;
};

struct StatsInfo {
  DFBBufferOccupancy buffOccupancy;
  DFBBufferThresholds buffThresholds;
};

struct VideoWindow {
  int32_t x, y, width, height;
};

struct AppControlInfo {
  uint8_t commandLoopRunning;
  int32_t soundEnabled;
  IpInfo ipInfo;
  SoundInfo soundInfo;
  uint8_t keyBeep;
  MediaInfo mediaInfo;
  char filename[1024];
  OutputInfo outputInfo;
  uint8_t pcrEnabled, audioEnabled, videoEnabled;
  FILE* seekFile;
  uint8_t endOfStreamReported;
  VideoWindow videoWindow;
  int32_t streamType;
  int32_t listStreamType;
  int32_t osdMessageShown;
  int32_t bufferingOsdEnabled;
  DFBRectangle captureRect;
  StatsInfo statsInfo;
};

extern AppControlInfo appControlInfo;

// Clears the record and sets its defaults.
void appInfo_init();
