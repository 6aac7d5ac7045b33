/*
 * Cuts the screen into integer fractions, places the OSD windows from them, then cuts the volume
 * bar into blocks counted from the bar's own corner.
 */
#include "signage/osd/OsdGeometry.h"

#include <algorithm>

OsdGeometry osdGeometry(int w, int h) {
  OsdGeometry geo;
  geo.width = w;
  geo.height = h;
  geo.d = w >> 3;
  geo.f = h >> 3;
  // 26 places of one block and one gap make 52 units: a width of 1280 gives (1280 - 320) / 52 =
  // 18, and the remainder stays unused.
  geo.e = (w - 2 * geo.d) / 52;
  geo.m = w / 16;
  geo.sh = h / 16;
  geo.s = std::min(geo.m, geo.sh);
  // The shorter side sets the square and the longer one centres it: 1280 x 720 gives m = 80, sh =
  // 45 and x0 = 17.
  if (geo.sh < geo.m) {
    geo.x0 = (geo.m - geo.sh) / 2;
    geo.y0 = 0;
  } else {
    geo.x0 = 0;
    geo.y0 = (geo.sh - geo.m) / 2;
  }
  geo.g = w / 25;
  geo.symbol = {w - geo.d - geo.m, geo.f, w - geo.d - 1, geo.f + geo.sh - 1};
  geo.volumeBar = {geo.d, h - 2 * geo.f, geo.d + 52 * geo.e - 1, h - geo.f - 1};
  geo.bitrate = {100, h - geo.g - 52, 100 + 10 * geo.g, h - 50};
  return geo;
}

OsdRect OsdGeometry::mute(int tw) const {
  return {width - d - m - tw - 5, f, width - d - m - 6, f + m / 2};
}

OsdRect fullVolumeBlock(const OsdGeometry& geo, int i) {
  const int x = i * 2 * geo.e;
  return {x, 0, x + geo.e - 1, geo.f - 1};
}

OsdRect smallVolumeBlock(const OsdGeometry& geo, int i) {
  const int x = i * 2 * geo.e;
  const int third = geo.f / 3;
  // Centres two thirds of the height: f = 90 gives rows 15 to 74.
  const int t = (geo.f - 2 * third) / 2;
  return {x + geo.e / 4, t, x + geo.e - geo.e / 4 - 1, t + 2 * third - 1};
}

OsdRect volumeBlockPlaces(const OsdGeometry& geo) { return {0, 0, 26 * 2 * geo.e - 1, geo.f - 1}; }
