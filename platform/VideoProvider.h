// The platform's video providers on this machine, in the C shape of its
// extension of DirectFB's IDirectFBVideoProvider (operations in the
// platform's order; the slots the box never uses answer
// DFB_UNIMPLEMENTED). A provider serves the decoder's devices
// ("/dev/dvb/adapter2/demux0", "/dev/demux/asf", "/dev/demux/real"), playing
// what the simulated decoder (MediaDecoder.h) receives, or a media file named
// directly (a box path), played by the clock; other names fail. It reports
// position (continuing from a SeekTo), length and buffer occupancy from the
// stream and raises the provider events through its event buffers: STARTED,
// STREAMCHANGE, FRAMEDISPLAYED (25 frames a second), DATAEXHAUSTED when a
// decoder stream has run dry after its sink closed, STOPPED at a file's end.
// Calls are logged in provider.log.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/DirectFb.h"

namespace platform {

inline constexpr const char* kProviderLog = "/var/log/provider.log";
inline constexpr unsigned DVPET_FRAMEDROPPED = 0x8000;
inline constexpr unsigned DVPET_FRAMEREPEATED = 0x10000;
inline constexpr unsigned kAllProviderEvents = 0x3ffff;

// Attribute words: 6 the flags, 8 the maximum smooth speed.
struct VideoProviderAttributes {
  uint32_t words[11];
};
struct VideoStreamAttributes {
  int selection;  // 1 video, 2 audio, 3 both
  char videoEncoding[32];
  char audioEncoding[32];
  int aacFormat;  // 1 ADTS, 2 ADIF, 4 LATM
};

struct VideoEventBuffer;
struct VideoEventBuffer {
  DFBResult (*Release)(VideoEventBuffer* thiz);
  DFBResult (*WaitForEventWithTimeout)(VideoEventBuffer* thiz, unsigned seconds, unsigned milliseconds);
  DFBResult (*HasEvent)(VideoEventBuffer* thiz);
  DFBResult (*GetEvent)(VideoEventBuffer* thiz, DFBEvent* event);
};

struct VideoProvider;
typedef DFBResult (*ProviderUnused)(VideoProvider* thiz);
struct VideoProvider {
  DFBResult (*Release)(VideoProvider* thiz);
  DFBResult (*GetCapabilities)(VideoProvider* thiz, DFBVideoProviderCapabilities* caps);
  DFBResult (*GetSurfaceDescription)(VideoProvider* thiz, DFBSurfaceDescription* desc);
  DFBResult (*GetStreamDescription)(VideoProvider* thiz, DFBStreamDescription* desc);
  DFBResult (*GetAttributes)(VideoProvider* thiz, VideoProviderAttributes* attr);
  DFBResult (*PlayTo)(VideoProvider* thiz, IDirectFBSurface* dest, const DFBRectangle* destRect,
                      DVFrameCallback callback, void* context);
  DFBResult (*Stop)(VideoProvider* thiz);
  DFBResult (*Flush)(VideoProvider* thiz, int mode);
  DFBResult (*GetStatus)(VideoProvider* thiz, DFBVideoProviderStatus* status);
  DFBResult (*SeekTo)(VideoProvider* thiz, double seconds);
  DFBResult (*GetPos)(VideoProvider* thiz, double* seconds);
  DFBResult (*GetLength)(VideoProvider* thiz, double* seconds);
  ProviderUnused Unused1;
  ProviderUnused Unused2;
  DFBResult (*SendEvent)(VideoProvider* thiz, const DFBEvent* event);
  ProviderUnused Unused3;
  DFBResult (*SetSpeed)(VideoProvider* thiz, double multiplier);
  ProviderUnused Unused4;
  ProviderUnused Unused5;
  ProviderUnused Unused6;
  DFBResult (*SetAttributes)(VideoProvider* thiz, VideoProviderAttributes attr);
  DFBResult (*SetStreamAttributes)(VideoProvider* thiz, VideoStreamAttributes attr);
  DFBResult (*SetAudioOutputs)(VideoProvider* thiz, const DFBVideoProviderAudioUnits* units);
  DFBResult (*GetAudioOutputs)(VideoProvider* thiz, DFBVideoProviderAudioUnits* units);
  DFBResult (*SetAudioDelay)(VideoProvider* thiz, int delay);
  DFBResult (*CreateEventBuffer)(VideoProvider* thiz, VideoEventBuffer** buffer);
  ProviderUnused Unused7;
  DFBResult (*EnableEvents)(VideoProvider* thiz, unsigned mask);
  DFBResult (*DisableEvents)(VideoProvider* thiz, unsigned mask);
  ProviderUnused Unused8;
  DFBResult (*GetBufferOccupancy)(VideoProvider* thiz, DFBBufferOccupancy* occupancy);
  DFBResult (*SetBufferThresholds)(VideoProvider* thiz, DFBBufferThresholds thresholds);
  DFBResult (*GetBufferThresholds)(VideoProvider* thiz, DFBBufferThresholds* thresholds);
};

// The platform's event types go beyond DirectFB's enumeration (FRAMEDROPPED,
// FRAMEREPEATED), so the type field is read and written as a plain word.
static_assert(sizeof(DFBVideoProviderEventType) == sizeof(unsigned), "event type is one word");
inline unsigned videoEventType(const DFBVideoProviderEvent& e) {
  unsigned type;
  std::memcpy(&type, &e.type, sizeof type);
  return type;
}
inline void setVideoEventType(DFBVideoProviderEvent& e, unsigned type) { std::memcpy(&e.type, &type, sizeof type); }

// A provider for a device or a media file; DFB_UNSUPPORTED for a name no
// provider serves.
DFBResult createVideoProvider(const char* name, VideoProvider** provider);

// Test knob of the running box: the file $QJNBOX_ROOT/dev/provider.inject,
// one event per line ("FRAMEDROPPED video", "FRAMEREPEATED audio",
// "FATALERROR video"), is taken whole by the next playing provider, which
// raises its events and removes the file.
inline constexpr const char* kProviderInjectFile = "/dev/provider.inject";
// Reads such lines: type bits and data type; false for a line that names none.
bool parseInjectLine(const std::string& line, unsigned* type, int* dataType);

// Test knob: raises one event (type bits, data type 1 audio / 2 video, four
// data words) on every live provider, as its decoder would.
void injectVideoProviderEvent(unsigned type, int dataType, const unsigned data[4]);

}  // namespace platform
