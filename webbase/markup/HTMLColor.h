// Colour values from HTML attributes and CSS, as 0x00BBGGRR (red in the low
// byte); 0xFFFFFE means no valid colour.
#pragma once

constexpr long kNoColor = 0xFFFFFE;

class _HTMLCOLOR {
 public:
  // An attribute colour: "#RRGGBB", "#RRGGBBAA" or a name/bare hex digits.
  static long colorString2Value(const char* text, long n);
  // A CSS colour: also "#rgb" and "rgb(r, g, b)".
  static long CSScolorString2Value(const char* text, long n);
  // The value of an "rgb(r, g, b)" text (numbers or percentages).
  static long RGBSet2Value(const char* text, long n);
};

// Up to four pairs of hexadecimal digits as bytes, the first pair lowest; a
// pair with a bad digit gives 0xFF.
int hexPairs2Value(const char* text, int pairs);
// A colour name of the table (any case), else bare hexadecimal digits.
int colorName2Value(const char* text, int n);
