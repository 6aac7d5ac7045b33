#include "toolkit/winsys/VeltroConfig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/core/HexDigit.h"

int32_t _VeltroConfig::nScreenWidth = 800;
int32_t _VeltroConfig::nScreenHeight = 600;
int32_t _VeltroConfig::nScreenMode = 100;
int32_t _VeltroConfig::nVisible = 1;
int32_t _VeltroConfig::nRasterLeft = 0;
int32_t _VeltroConfig::nRasterTop = 0;
// Computed once from the built-in size before main runs.
int32_t _VeltroConfig::nRasterRight = _VeltroConfig::nScreenWidth - 1;
int32_t _VeltroConfig::nRasterBottom = _VeltroConfig::nScreenHeight - 1;

int32_t g_nZelEnableColorKey = 0;
uint32_t g_nZelColorKey = 0xFFFFFFFF;

namespace {

constexpr uint32_t kNoColorKey = 0xFFFFFFFF;

// "RRGGBB" in double quotes after the key; the first pair lands in the low
// byte, so the digits become 0x00BBGGRR. A pair that is no hexadecimal number
// reads as 0xFF; a pair cut short by the quote or the line's end means no key.
uint32_t readColorKey(const char* afterKey) {
  const char* q = strchr(afterKey, '"');
  if (!q) return kNoColorKey;
  const char* p = q + 1;
  uint32_t key = 0;
  for (int i = 0; i < 3; ++i, p += 2) {
    if (p[0] == '\0' || p[0] == '"' || p[1] == '\0' || p[1] == '"') return kNoColorKey;
    int hi = hexDigit(p[0]);
    int lo = hexDigit(p[1]);
    uint32_t byte = (hi < 0 || lo < 0) ? 0xFF : static_cast<uint32_t>(hi * 16 + lo);
    key |= byte << (8 * i);
  }
  return key;
}

void readScreenLine(const char* line) {
  const char* p;
  if ((p = strstr(line, "width="))) {
    _VeltroConfig::nScreenWidth = static_cast<int32_t>(strtol(p + 6, nullptr, 10));
  } else if ((p = strstr(line, "height="))) {
    _VeltroConfig::nScreenHeight = static_cast<int32_t>(strtol(p + 7, nullptr, 10));
  } else if ((p = strstr(line, "visible="))) {
    _VeltroConfig::nVisible = static_cast<int32_t>(strtol(p + 8, nullptr, 10));
  } else if ((p = strstr(line, "color_key="))) {
    g_nZelEnableColorKey = 1;
    g_nZelColorKey = readColorKey(p + 10);
  }
}

}  // namespace

void VeltroWztCfgInit() {
  FILE* f = fopen("config.ini", "r");
  if (!f) return;
  char line[80];
  bool inSection = false;
  // A line longer than 79 characters is read in chunks, each taken as a line.
  while (fgets(line, sizeof line, f)) {
    if (line[0] == ';') continue;
    if (!inSection) {
      inSection = strstr(line, "[screen]") != nullptr;
      continue;
    }
    if (line[0] == '[') {
      inSection = false;
      continue;
    }
    readScreenLine(line);
  }
  fclose(f);
}

void VeltroWztCfgNop() {}
