#include "platform/AudioDevice.h"

#include <string>

#include "platform/LogWriter.h"

namespace {
// The one device there is; its handle is never 0, so 0 stays "not opened".
constexpr int kAudioHandle = 1;
}  // namespace

int tmdlAudioIO_OpenM(int* handle, int) {
  if (!handle) return -1;
  *handle = kAudioHandle;
  return 0;
}

int tmdlAudioIO_SelectBeep(int, int, int) { return 0; }

int tmdlAudioIO_AudioBeep(int, int value) {
  return platform::appendLogLine(platform::kDeviceLog, "beep " + std::to_string(value)) ? 0 : -1;
}

int tmdlAudioIO_Close(int) { return 0; }
