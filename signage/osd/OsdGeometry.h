// Where the "volume" application's windows go on a screen of a given size,
// computed once when the application starts.
#pragma once

struct OsdRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const OsdRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

struct OsdGeometry {
  int width = 0;   // W
  int height = 0;  // H
  int d = 0;       // W / 8: the bar's left margin and the symbol's right one
  int f = 0;       // H / 8: the bar's height and the symbol's top
  int e = 0;       // width of one volume block and of the gap after it
  int m = 0;       // symbol size
  int sh = 0;      // symbol window height
  int s = 0;       // side of the symbol square
  int x0 = 0;      // the square's place in the symbol window
  int y0 = 0;
  int g = 0;       // bit-rate glyph size
  OsdRect symbol;
  OsdRect volumeBar;
  OsdRect bitrate;

  // The mute window, for "Mute" that many pixels wide.
  OsdRect mute(int textWidth) const;
  // Where the channel-number window ends on the right and its middle.
  int channelRight(int textWidth) const { return mute(textWidth).left; }
  int channelMiddle() const { return f + m / 4; }
};

OsdGeometry osdGeometry(int screenWidth, int screenHeight);

// Volume block i: full height, or the small one centred in it.
OsdRect fullVolumeBlock(const OsdGeometry& geo, int i);
OsdRect smallVolumeBlock(const OsdGeometry& geo, int i);
// The 26 block places the bar clears.
OsdRect volumeBlockPlaces(const OsdGeometry& geo);
