// The player's one state record, shared by every media module. The flags
// and counters that the IP reader, the command loop and the provider's event
// thread write while other threads poll them are SharedWords; the fields of
// the display and provider modules are here with those the player main sets.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/DisplayScreen.h"
#include "platform/DirectFb.h"
#include "player/state/SharedWord.h"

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
  SharedWord<uint8_t> active;
  int32_t repeat;
  int32_t channelNumber;
  int32_t baseChannel;
  char multicastUrl[16];
  int32_t port;
  char mac[13];
  char id[16];
  char password[16];
  SharedWord<int32_t> read_endOfFile;
  int32_t packSize;
  int32_t groupOctets[4];
  char httpHost[256];
  HTTPChannelList* channelList;
  SharedWord<int32_t> totalSeconds;
  SharedWord<int32_t> lVODSeekToSec;
  SharedWord<int32_t> seekState;
  SharedWord<uint8_t> resyncOnError;
  // The network reader thread has ended (or could not open its stream).
  SharedWord<uint8_t> endOfFile;
  // Chunks of the IP engine's input ring.
  int32_t chunkCount;
  // The channel selected with `ip_setChannelNumber` and the limit above
  // which it is refused (stored as 0).
  uint32_t selectedChannel;
  uint32_t channelLimit;
  IpStreamInfo streamInfo;
};

struct MediaInfo {
  SharedWord<uint8_t> active;
  SharedWord<uint8_t> paused;
  char filename[1024];
  SharedWord<uint8_t> trickModeActive;
  SharedWord<uint8_t> feederHold;
  SharedWord<int32_t> trickModeSpeed;
  SharedWord<int32_t> trickDirection;
  SharedWord<int64_t> dataPosition;
  SharedWord<int32_t> byteRate;
  SharedWord<uint8_t> preRoll;
  SharedWord<uint8_t> preRollStrict;
  SharedWord<uint8_t> videoEnded;
  SharedWord<uint8_t> audioEnded;
  SharedWord<uint8_t> audioStarted;
  SharedWord<uint8_t> videoStarted;
  SharedWord<uint8_t> audioBufferTimeHigh;
  SharedWord<uint8_t> videoBufferTimeHigh;
  SharedWord<uint8_t> waitingForStart;
  SharedWord<uint8_t> preRollReached;
  int32_t preRollTime;
  int32_t maxSmoothSpeed;
  SharedWord<int32_t> displayedFramesTrick;
  SharedWord<int32_t> displayedFrames;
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
  SharedWord<uint8_t> commandLoopRunning;
  int32_t soundEnabled;
  IpInfo ipInfo;
  SoundInfo soundInfo;
  uint8_t keyBeep;
  MediaInfo mediaInfo;
  char filename[1024];
  OutputInfo outputInfo;
  uint8_t pcrEnabled, audioEnabled, videoEnabled;
  FILE* seekFile;
  SharedWord<uint8_t> endOfStreamReported;
  VideoWindow videoWindow;
  SharedWord<int32_t> streamType;
  int32_t listStreamType;
  int32_t osdMessageShown;
  int32_t bufferingOsdEnabled;
  DFBRectangle captureRect;
  StatsInfo statsInfo;
};

extern AppControlInfo appControlInfo;

// Clears the record and sets its defaults.
void appInfo_init();
