/*
 * Simulates the box's video output without drawing anything. A caller takes the luma and chroma
 * buffers, fills them, gets a layer handle and submits a frame, which is accepted from those two
 * buffers alone and reduced to a log line. Refused calls return -1 before logging, so the log
 * lists accepted calls only.
 */
#include "platform/VideoRenderer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/DisplayScreen.h"
#include "platform/LogWriter.h"

namespace {

constexpr size_t kLumaBytes = 720 * 576;
constexpr size_t kChromaBytes = kLumaBytes / 2;
constexpr int kLumaBuffer = 5;
constexpr int kChromaBuffer = 6;
// Layers 0 and 1 become handles 0x100 and 0x101; subtracting the base gives the layer back for the
// log.
constexpr uintptr_t kLayerHandleBase = 0x100;

// The vectors are never resized, so addresses handed out stay valid across calls. Any id but 5
// yields chroma, so callers must check ids first.
std::vector<uint8_t>& buffer(int id) {
  static std::vector<uint8_t> luma(kLumaBytes), chroma(kChromaBytes);
  return id == kLumaBuffer ? luma : chroma;
}

void logLine(const std::string& line) { platform::appendLogLine(platform::kLayersLog, "renderer " + line); }

bool holds(uintptr_t address, size_t size, uint8_t value) {
  const auto* p = reinterpret_cast<const uint8_t*>(address);
  return std::all_of(p, p + size, [value](uint8_t b) { return b == value; });
}

}  // namespace

int phStbVideoRenderer_GetOutputResolution(int output, int* width, int* height) {
  if (!width || !height) return -1;
  *width = 720;
  *height = 576;
  logLine("GetOutputResolution " + std::to_string(output));
  return 0;
}

int phStbKBufMgr_GetBuffer(int id, uintptr_t* address, size_t* length) {
  if (!address || !length || (id != kLumaBuffer && id != kChromaBuffer)) return -1;
  *address = reinterpret_cast<uintptr_t>(buffer(id).data());
  *length = buffer(id).size();
  logLine("GetBuffer " + std::to_string(id));
  return 0;
}

// Frees nothing: the memory and its contents remain, and the address is ignored.
int phStbKBufMgr_ReleaseBuffer(int id, uintptr_t) {
  if (id != kLumaBuffer && id != kChromaBuffer) return -1;
  logLine("ReleaseBuffer " + std::to_string(id));
  return 0;
}

int phStbVideoRenderer_GetVideoLayer(int layer, uintptr_t* handle, uintptr_t* other) {
  if (!handle || layer < 0 || layer > 1) return -1;
  *handle = kLayerHandleBase + static_cast<uintptr_t>(layer);
  if (other) *other = 0;
  logLine("GetVideoLayer " + std::to_string(layer));
  return 0;
}

int phStbVideoRenderer_Layer_SubmitVideoFrame(uintptr_t handle, uintptr_t luma, uintptr_t chroma, int width,
                                              int height, int) {
  if (handle < kLayerHandleBase || handle > kLayerHandleBase + 1 || width <= 0 || height <= 0) return -1;
  const size_t lumaSize = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Must precede the reads below, which dereference these raw addresses; the size limit keeps them
  // inside both buffers.
  const bool known = luma == reinterpret_cast<uintptr_t>(buffer(kLumaBuffer).data()) &&
                     chroma == reinterpret_cast<uintptr_t>(buffer(kChromaBuffer).data()) && lumaSize <= kLumaBytes;
  if (!known) return -1;
  // For 720x576 this checks 414,720 luma and 207,360 chroma bytes. Buffers start zeroed, so an
  // unfilled frame logs as "picture".
  const bool black = holds(luma, lumaSize, 16) && holds(chroma, lumaSize / 2, 128);
  logLine("SubmitVideoFrame " + std::to_string(handle - kLayerHandleBase) + " " + std::to_string(width) + "x" +
          std::to_string(height) + (black ? " black" : " picture"));
  return 0;
}

int phStbVideoRenderer_Layer_BlankOutput(uintptr_t handle, int blank, int) {
  if (handle < kLayerHandleBase || handle > kLayerHandleBase + 1) return -1;
  logLine("BlankOutput " + std::to_string(handle - kLayerHandleBase) + " " + std::to_string(blank));
  return 0;
}
