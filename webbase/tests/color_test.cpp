// Colours from attributes and CSS as 0x00BBGGRR; 0xFFFFFE for no colour.
#include <gtest/gtest.h>

#include <cstring>

#include "webbase/markup/HTMLColor.h"

namespace {

struct ColorCase {
  // Must not be null, because the test body runs strlen on it; null input is checked in
  // HexPairsAndNames.
  const char* text;
  long attribute;  // colorString2Value
  long css;        // CSScolorString2Value
};

// gtest finds this by argument-dependent lookup, so a failing row is shown by its quoted text
// instead of raw bytes.
void PrintTo(const ColorCase& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class ColorCases : public ::testing::TestWithParam<ColorCase> {};

// Both parsers get the same text, so a row also pins where they differ: #abc and rgb(1,2,3) are
// colours in CSS only.
TEST_P(ColorCases, AttributeAndCss) {
  const ColorCase& c = GetParam();
  const long n = static_cast<long>(strlen(c.text));
  EXPECT_EQ(_HTMLCOLOR::colorString2Value(c.text, n), c.attribute);
  EXPECT_EQ(_HTMLCOLOR::CSScolorString2Value(c.text, n), c.css);
}

// Red sits in the low byte, so #FF8000 gives 0x0080FF, and a fourth pair lands in the top byte.
// After a #, a pair with a non-hex digit counts as FF, while g1b2c3 without the # is no colour. In
// rgb(), 50% of 255 is cut to 127 (0x7F), larger values stop at 255, empty components are 0, and a
// missing closing bracket is tolerated.
INSTANTIATE_TEST_SUITE_P(
    Colors, ColorCases,
    ::testing::Values(
        ColorCase{"#FF8000", 0x0080FF, 0x0080FF}, ColorCase{"#abc", kNoColor, 0xCCBBAA},
        ColorCase{"#fff", kNoColor, 0xFFFFFF}, ColorCase{"#A1B2C3D4", 0xD4C3B2A1L, 0xD4C3B2A1L},
        ColorCase{"#gg0000", 0x0000FF, 0x0000FF}, ColorCase{"#12345", kNoColor, kNoColor},
        ColorCase{"#", kNoColor, kNoColor}, ColorCase{"Red", 0x0000FF, 0x0000FF}, ColorCase{"RED", 0x0000FF, 0x0000FF},
        ColorCase{"navy", 0x800000, 0x800000}, ColorCase{"lightGray", 0xD3D3D3, 0xD3D3D3},
        ColorCase{"yellow", 0x00FFFF, 0x00FFFF}, ColorCase{"aqua", 0xFFFF00, 0xFFFF00},
        ColorCase{"grey", kNoColor, kNoColor}, ColorCase{"lightgrey", kNoColor, kNoColor},
        ColorCase{"reddish", kNoColor, kNoColor}, ColorCase{"zebra", kNoColor, kNoColor},
        ColorCase{"a1b2c3", 0xC3B2A1, 0xC3B2A1}, ColorCase{"A1B2C3D4", 0xD4C3B2A1L, 0xD4C3B2A1L},
        ColorCase{"g1b2c3", kNoColor, kNoColor}, ColorCase{"ff0000", 0x0000FF, 0x0000FF},
        ColorCase{"123", 0x12, 0x12}, ColorCase{"abc", kNoColor, kNoColor}, ColorCase{"", kNoColor, kNoColor},
        ColorCase{"RGB(1,2,3)", kNoColor, 0x030201}, ColorCase{"rgb( 255 , 0 , 0 )", kNoColor, 0x0000FF},
        ColorCase{"rgb(100%,50%,0%)", kNoColor, 0x007FFF}, ColorCase{"rgb(1,2)", kNoColor, kNoColor},
        ColorCase{"rgba(1,2,3)", kNoColor, kNoColor}, ColorCase{"rgb(1,2,3", kNoColor, 0x030201},
        ColorCase{"rgb(300,200%,0)x", kNoColor, 0x00FFFF}, ColorCase{"rgb(,,)", kNoColor, 0},
        ColorCase{"rgb(-1,0,0)", kNoColor, kNoColor}, ColorCase{"rgb(1.5,0,0)", kNoColor, kNoColor},
        ColorCase{"rgb(1 2,0,0)", kNoColor, kNoColor}, ColorCase{"rgb(%,0,0)", kNoColor, kNoColor},
        ColorCase{"rgb(1,2,3,4)", kNoColor, kNoColor}, ColorCase{"rgb(1,2,3,)", kNoColor, kNoColor},
        ColorCase{"rgb(99999999999999999999,0,0)", kNoColor, 0x0000FF}, ColorCase{"rgb", kNoColor, kNoColor}));

TEST(Colors, HexPairsAndNames) {
  // The second argument counts pairs, not characters.
  EXPECT_EQ(hexPairs2Value("FF8000", 3), 0x0080FF);
  EXPECT_EQ(hexPairs2Value("0102030405", 5), 0x04030201);  // pairs past the fourth are not read
  EXPECT_EQ(hexPairs2Value("zz", 1), 0xFF);
  // One bad digit spoils the whole pair; the valid 1 is not kept.
  EXPECT_EQ(hexPairs2Value("1z", 1), 0xFF);
  // No pairs gives 0, which is black and not kNoColor.
  EXPECT_EQ(hexPairs2Value("12", 0), 0);
  // Only n characters of the text are looked at.
  EXPECT_EQ(colorName2Value("redxyz", 3), 0x0000FF);
  EXPECT_EQ(colorName2Value(nullptr, 3), kNoColor);
  EXPECT_EQ(_HTMLCOLOR::colorString2Value(nullptr, 3), kNoColor);
  // A zero length wins over readable text.
  EXPECT_EQ(_HTMLCOLOR::CSScolorString2Value("red", 0), kNoColor);
}

}  // namespace
