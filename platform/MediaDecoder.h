// The simulated decoder behind the box's demultiplexer devices:
// "/dev/dvb/adapter2/demux0" (the PES filters), and the sinks
// "/dev/dvb/adapter2/dvr0" (transport streams), "/dev/demux/asf" and
// "/dev/demux/real" (passed through). Requests are logged in demux.log.
//
// Transport streams are checked for sync (0x47 every 188 bytes; a loss is
// logged once, then the stream is searched for sync again) and consumed at
// their own pace: the decoder plays them by their PCR, and a write blocks
// while what it holds runs more than kLeadSeconds ahead of the play clock, or
// while the consumer is paused. That back pressure is what a feeder sees of a
// real decoder. Each stream (a new open of the dvr sink, or a PCR that jumps
// back or far ahead) is paced from its own start, whatever time passed
// before it with nothing to play. Every open of a sink makes a new numbered capture file
// $QJNBOX_ROOT/var/capture/NNNN-<device> (numbers go on from those already
// there) holding every byte written, so a
// test can compare what reached the decoder with its source.
// While the box shows a screen, a copy of each transport stream also goes to
// the picture side (VideoDecodeTap.h), which never holds up the writer.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

inline constexpr const char* kDemuxLog = "/var/log/demux.log";
inline constexpr const char* kCaptureDir = "/var/capture";
inline constexpr const char* kDemuxDevice = "/dev/dvb/adapter2/demux0";
inline constexpr const char* kDvrDevice = "/dev/dvb/adapter2/dvr0";
inline constexpr const char* kAsfDevice = "/dev/demux/asf";
inline constexpr const char* kRealDevice = "/dev/demux/real";
// The platform's request selecting the transport-stream packet type (an
// int: 188 or 192 bytes).
inline constexpr unsigned long DMX_SET_TS_TYPE = 0x6f80;
// How far ahead of the play clock written data may run.
inline constexpr double kLeadSeconds = 0.5;

// POSIX-shaped device calls: a handle >= 0, or -1 with errno set (ENOENT for
// a name the decoder does not serve, EINVAL for bad requests).
int mediaDeviceOpen(const std::string& boxPath, int flags);
int mediaDeviceIoctl(int handle, unsigned long request, const void* arg);
ssize_t mediaDeviceWrite(int handle, const void* data, size_t size);
int mediaDeviceClose(int handle);

// What the provider sees of the decoder.
struct DecoderStatus {
  uint64_t bytesWritten = 0;    // by all sinks since the decoder was last reset
  uint64_t bytesBuffered = 0;   // written but not yet played
  double streamSeconds = 0;     // play clock: stream time played so far
  double writtenSeconds = 0;    // stream time of the last PCR written
  bool sinkOpen = false;        // a sink is open
  bool hadData = false;         // something was written since the last reset
  bool videoFilter = false;     // a video PES filter is set
  bool audioFilter = false;     // an audio PES filter is set
  unsigned syncErrors = 0;
};
DecoderStatus decoderStatus();

// The consumer (the video provider) pauses and resumes the play clock, and
// resets the decoder when it starts anew (play clock and counters to 0).
void decoderSetPaused(bool paused);
void decoderReset();
// A play that begins while the decoder is idle (no sink open, nothing left to
// play) waits for data of its own: what an earlier stream wrote no longer
// counts as data, or a provider restarted before its feeder opens the sink
// would take the earlier stream's end for its own.
void decoderBeginPlay();

// Pacing on (default) or off (benchmarks, tests of the capture).
void setDecoderPacing(bool on);

}  // namespace platform
