// Running texts: the conversion of fetched bytes, the canvas size with its
// cap, and the rendered canvas on a real font.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <algorithm>

#include "platform/TempBoxRoot.h"
#include "signage/content/MarqueeCanvas.h"
#include "signage/content/MarqueeText.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/Display.h"
#include "toolkit/draw/Graphic.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/RemoteDepute.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/tests/support/CoreWinSys.h"

namespace {

// Builds a string that may hold zero bytes, which a plain literal would end at. The cast lets
// values above 127, such as 0xFF, be written as ints.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

struct ConversionCase {
  const char* name;
  std::string input;
  std::string expected;
  int style;
};

// A byte order mark counts only when at least one byte follows it: FF FE alone stays 8-bit text,
// while FE FF 'x' is big-endian, loses its mark and then its odd byte, and ends empty. Each break
// character becomes one blank, so CR LF gives two.
TEST(MarqueeConversion, BytesBecomeTheDrawnText) {
  const ConversionCase cases[] = {
      {"plain 8-bit", "Hello", "Hello", kMarqueeStyle8Bit},
      {"breaks and tabs are blanks", "A\r\nB\tC", "A  B C", kMarqueeStyle8Bit},
      {"two bytes are 8-bit even as a mark", bytes({0xFF, 0xFE}), bytes({0xFF, 0xFE}), kMarqueeStyle8Bit},
      {"little-endian", bytes({0xFF, 0xFE, 'A', 0, 0x2D, 0x4E}), bytes({'A', 0, 0x2D, 0x4E}), kMarqueeStyleUtf16LE},
      {"big-endian", bytes({0xFE, 0xFF, 0, 'A', 0x4E, 0x2D}), bytes({0, 'A', 0x4E, 0x2D}), kMarqueeStyleUtf16BE},
      {"odd last byte dropped", bytes({0xFF, 0xFE, 'A', 0, 'B'}), bytes({'A', 0}), kMarqueeStyleUtf16LE},
      {"mark and one byte leave nothing", bytes({0xFE, 0xFF, 'x'}), "", kMarqueeStyleUtf16BE},
      {"LE breaks and tab are blanks", bytes({0xFF, 0xFE, '\r', 0, '\n', 0, '\t', 0}), bytes({' ', 0, ' ', 0, ' ', 0}),
       kMarqueeStyleUtf16LE},
      {"BE breaks and tab are blanks", bytes({0xFE, 0xFF, 0, '\r', 0, '\n', 0, '\t'}), bytes({0, ' ', 0, ' ', 0, ' '}),
       kMarqueeStyleUtf16BE},
      // A unit whose high byte is not 0 keeps its low byte 0x0A.
      {"LE 0x010A is no break", bytes({0xFF, 0xFE, 0x0A, 0x01}), bytes({0x0A, 0x01}), kMarqueeStyleUtf16LE},
      {"BE 0x010D is no break", bytes({0xFE, 0xFF, 0x01, 0x0D}), bytes({0x01, 0x0D}), kMarqueeStyleUtf16BE},
  };
  for (const auto& c : cases) {
    // The length is passed along because the 16-bit inputs contain zero bytes and cannot be
    // measured as C strings.
    MarqueeText text = convertMarqueeText(c.input.data(), static_cast<int>(c.input.size()));
    EXPECT_EQ(text.bytes, c.expected) << c.name;
    EXPECT_EQ(text.style, c.style) << c.name;
  }
}

TEST(MarqueeConversion, SameBytesInAnotherEncodingAreAnotherText) {
  // "A" then NUL as 8-bit, and "A" as little-endian 16-bit: the same bytes
  // drawn differently, so a change between them must render again.
  std::string eight = bytes({'A', 0});
  std::string sixteen = bytes({0xFF, 0xFE, 'A', 0});
  // Both texts end up holding the two bytes 'A' and 0, so only the style can tell them apart in
  // the comparison.
  EXPECT_FALSE(convertMarqueeText(eight.data(), 2) == convertMarqueeText(sixteen.data(), 4));
}

TEST(MarqueeCanvasPlan, FontSizeIsCappedAtTheScreenHeight) {
  EXPECT_EQ(capMarqueeFontSize(40, 720), 40);
  EXPECT_EQ(capMarqueeFontSize(5000, 720), 720);
  EXPECT_EQ(capMarqueeFontSize(5000, 0), 5000);  // screen not known
}

// Fixed advance per character.
std::function<int(int)> fixedWidth(int perChar, int charSize) {
  // Lengths are in bytes. Dividing first drops half a character: with 2-byte characters 20 pixels
  // wide, 5 bytes measure 2 x 20 = 40.
  return [=](int n) { return n / charSize * perChar; };
}

// Directions 1 and 2 lay the text out as a line, 3 and 4 as a column. Both length and kept count
// bytes, not characters, so a cut 16-bit text must keep an even number.
struct PlanCase {
  const char* name;
  int direction, fontSize, lineHeight, charSize, length, perChar;
  int width, height, kept;
};

// A line is as wide as its measured text and one line high; a column is 45 wide at font size 40
// and one line high per character. The cut line keeps 91180 / 20 = 4559 characters, which is 9118
// bytes in 16 bits. Where not even one character fits or can be measured, the plan is all zeros.
TEST(MarqueeCanvasPlan, SizeAndCut) {
  const int mb = 1 << 20;
  // 16 MiB / (46 x 4) = 91180 pixels across at most.
  const PlanCase cases[] = {
      {"short line", 1, 40, 46, 1, 5, 20, 100, 46, 5},
      {"right is a line too", 2, 40, 46, 1, 5, 20, 100, 46, 5},
      {"1 MB line cut at a whole character", 1, 40, 46, 1, mb, 20, 91180, 46, 4559},
      {"1 MB 16-bit line keeps pairs", 1, 40, 46, 2, mb, 20, 91180, 46, 4559 * 2},
      {"column of 10 16-bit characters", 4, 40, 46, 2, 20, 20, 45, 460, 20},
      {"down is a column too", 3, 40, 46, 1, 3, 20, 45, 138, 3},
      // 16 MiB / (45 x 46 x 4) = 2026 lines at most.
      {"1 MB column cut", 4, 40, 46, 1, mb, 20, 45, 2026 * 46, 2026},
      {"empty text", 1, 40, 46, 1, 0, 20, 0, 0, 0},
      {"half a 16-bit character", 1, 40, 46, 2, 1, 20, 0, 0, 0},
      {"no font height", 1, 40, 0, 1, 5, 20, 0, 0, 0},
      {"no glyph widths", 1, 40, 46, 1, 5, 0, 0, 0, 0},
      {"one line taller than the cap", 1, 40, 5 << 20, 1, 5, 20, 0, 0, 0},
  };
  for (const auto& c : cases) {
    MarqueeCanvasPlan plan =
        planMarqueeCanvas(c.direction, c.fontSize, c.lineHeight, c.charSize, c.length, fixedWidth(c.perChar, c.charSize));
    EXPECT_EQ(plan.width, c.width) << c.name;
    EXPECT_EQ(plan.height, c.height) << c.name;
    EXPECT_EQ(plan.length, c.kept) << c.name;
    // The product is widened before multiplying, so a plan far too large fails here instead of
    // wrapping round to a small number.
    EXPECT_LE(int64_t{plan.width} * plan.height * 4, kMarqueeCanvasMaxBytes) << c.name;
  }
}

TEST(MarqueeCanvasPlan, CutIsTheLastCharacterThatFitsWithUnevenWidths) {
  // Widths 10 and 31 in turn: the cut must find the exact last fit, not a
  // multiple of an average.
  auto measure = [](int n) { return (n / 2) * 41 + (n % 2) * 10; };
  const int lineHeight = 100;
  const int64_t maxWidth = kMarqueeCanvasMaxBytes / (4 * lineHeight);  // 41943
  MarqueeCanvasPlan plan = planMarqueeCanvas(1, 80, lineHeight, 1, 1 << 20, measure);
  ASSERT_GT(plan.length, 0);
  EXPECT_LE(measure(plan.length), maxWidth);
  EXPECT_GT(measure(plan.length + 1), maxWidth);
  EXPECT_EQ(plan.width, measure(plan.length));
}

TEST(MarqueeCanvasPlan, LongTextIsNeverMeasuredWhole) {
  // The font sums advances in an int: 16 MiB of characters at a large size
  // would overflow it. Only prefixes near the cut may be measured.
  const int length = 16 << 20;
  int longest = 0;
  // Records the longest prefix asked for, and stops at INT32_MAX where the true sum would not fit
  // an int: the whole text would be 5,033,164,800 pixels wide.
  auto measure = [&](int n) {
    longest = std::max(longest, n);
    return static_cast<int>(std::min<int64_t>(int64_t{n} * 300, INT32_MAX));
  };
  MarqueeCanvasPlan plan = planMarqueeCanvas(1, 720, 800, 1, length, measure);
  ASSERT_GT(plan.length, 0);
  EXPECT_LE(int64_t{plan.width} * plan.height * 4, kMarqueeCanvasMaxBytes);
  // At line height 800 the cap allows 5242 pixels, which is 17 characters of 300. The search may
  // thus look at no more than 2 x 17 + 256 = 290 of the 16 million.
  EXPECT_LE(longest, 2 * plan.length + 256);
}

// The canvas drawn with Liberation Sans as the system font, on a window
// system whose screen is 800 x 600.
class MarqueeCanvasFont : public CoreWinSys {
 protected:
  void SetUp() override {
    // A fatal failure inside the base SetUp returns only from that function; without this check
    // the font would be set up on a window system that is not ready.
    ASSERT_NO_FATAL_FAILURE(CoreWinSys::SetUp());
    Start();
    const char* kSans = "/fonts/sans.ttf";
    // The copy needs the host's path to the file and an existing folder, while the font driver
    // below is given the path as the box sees it.
    platform::makeParentDirs(root_.host(kSans));
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", root_.host(kSans));
    FNT_SysFont = new Font;
    ASSERT_NE(zelGUI_AddFont(zeldrv_freetype_CreateFont(kSans, 16, 16), "sans"), nullptr);
    ASSERT_NE(zelFont_SetSysFont("sans"), nullptr);
  }
  // The system font is a global that this fixture owns. It is deleted and set to null before the
  // base is torn down, so no later test finds a pointer to a font that is gone.
  void TearDown() override {
    delete FNT_SysFont;
    FNT_SysFont = nullptr;
    CoreWinSys::TearDown();
  }

  // Takes raw bytes through the conversion and then the drawing, so a test can hand in a byte
  // order mark and get the canvas it leads to. The result is null when no text is left to draw.
  static std::unique_ptr<_MarqueeTextPaintPort> render(const std::string& data, int direction, int size = 40) {
    return renderMarqueeCanvas(convertMarqueeText(data.data(), static_cast<int>(data.size())), direction, size,
                               zelYELLOW);
  }

  // Copies width x height pixels as one block, row after row with no gap between rows, so that two
  // canvases can be compared as vectors.
  static std::vector<uint32_t> pixels(const _MarqueeTextPaintPort& c) {
    const uint32_t* p = c.m_pCanvas->pixels();
    return std::vector<uint32_t>(p, p + static_cast<size_t>(c.m_nWidth) * c.m_nHeight);
  }
};

TEST_F(MarqueeCanvasFont, EncodingsOfOneTextDrawTheSamePixels) {
  auto eight = render("Hi there", 1);
  // The blank is a line feed here and a carriage return in the big-endian text, so equal pixels
  // also show that both breaks were drawn as blanks.
  auto le = render(bytes({0xFF, 0xFE, 'H', 0, 'i', 0, '\n', 0, 't', 0, 'h', 0, 'e', 0, 'r', 0, 'e', 0}), 1);
  auto be = render(bytes({0xFE, 0xFF, 0, 'H', 0, 'i', 0, '\r', 0, 't', 0, 'h', 0, 'e', 0, 'r', 0, 'e'}), 1);
  ASSERT_TRUE(eight && le && be);
  EXPECT_GT(eight->m_nWidth, 0);
  EXPECT_EQ(pixels(*le), pixels(*eight));
  EXPECT_EQ(pixels(*be), pixels(*eight));
  // Text pixels in the colour on transparent black.
  auto px = pixels(*eight);
  EXPECT_NE(std::count(px.begin(), px.end(), zelYELLOW), 0);
  // The top byte FF stands for transparent in these colours, so this value is the empty background
  // and not solid black.
  EXPECT_NE(std::count(px.begin(), px.end(), 0xFF000000u), 0);
}

TEST_F(MarqueeCanvasFont, ColumnHasOneLinePerCharacter) {
  std::string ten = bytes({0xFF, 0xFE});
  for (int i = 0; i < 10; ++i) ten += bytes({'0' + i, 0});
  auto column = render(ten, 4);
  ASSERT_TRUE(column);
  // Asked with the 16-bit style the column is drawn in, so that the height is the one its lines
  // were laid out with.
  const int lineHeight = zelFont_GetHeight(nullptr, 40, 40, kMarqueeStyleUtf16LE);
  ASSERT_GT(lineHeight, 0);
  EXPECT_EQ(column->m_nWidth, 45);
  EXPECT_EQ(column->m_nHeight, 10 * lineHeight);
}

TEST_F(MarqueeCanvasFont, GlyphsNoTallerThanTheScreen) {
  auto canvas = render("A", 1, 100000);
  ASSERT_TRUE(canvas);
  // The size 100000 is cut to the screen height of 600. It is the font size that is capped, so the
  // canvas has the line height of a 600 font, which need not be 600 itself.
  EXPECT_EQ(canvas->m_nHeight, zelFont_GetHeight(nullptr, 600, 600, 0));
}

// The single byte after the mark is half a character and is dropped. The empty text that remains
// gives a null canvas, for a line and for a column, so callers have to check for null.
TEST_F(MarqueeCanvasFont, NoCanvasForAnEmptyText) {
  EXPECT_EQ(render(bytes({0xFF, 0xFE, 'x'}), 1), nullptr);
  EXPECT_EQ(render(bytes({0xFE, 0xFF, 'x'}), 4), nullptr);
}

TEST_F(MarqueeCanvasFont, MegabyteTextStaysWithinTheCap) {
  std::string big(1 << 20, 'W');
  auto canvas = render(big, 1);
  ASSERT_TRUE(canvas);
  const int64_t size = int64_t{canvas->m_nWidth} * canvas->m_nHeight * 4;
  EXPECT_LE(size, kMarqueeCanvasMaxBytes);
  // Nearly all of the cap is used: the cut is at the last whole character.
  const int advance = zelFont_GetTextWidth(nullptr, "W", 1, 40, 40, 0);
  // One more W of the same width would take the canvas over the cap.
  EXPECT_GT(size + int64_t{advance} * canvas->m_nHeight * 4, kMarqueeCanvasMaxBytes);
}

// One scroll step shows the canvas where it now is and clears the strip the
// text has just left behind it, for a line and for a column.
TEST_F(MarqueeCanvasFont, StepShowsTheCanvasAndClearsTheStripItLeft) {
  ::testing::internal::CaptureStdout();
  Graphic::Initial(0);  // the frame buffer of the 800 x 600 screen
  ::testing::internal::GetCapturedStdout();
  struct ScreenEnd {
    // Released in a destructor, because a failed ASSERT returns from the middle of the test and
    // would otherwise leave the frame buffer behind.
    ~ScreenEnd() { Graphic::Release(); }
  } screenEnd;
  ASSERT_NE(CP::base, nullptr);
  struct Case {
    const char* name;
    int direction;
    bool column;
  };
  const Case cases[] = {{"line", 1, false}, {"column", 4, true}};
  RemoteDepute depute;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto canvas = render("Hi", c.direction);
    ASSERT_TRUE(canvas);
    const int tw = canvas->m_nWidth, th = canvas->m_nHeight;
    // The window is 20 pixels longer than the text. With pos 5 and amount 2 the cleared strip ends
    // inside it, and untouched background remains beyond to be checked.
    const int extent = (c.column ? th : tw) + 20;
    const int left = 100, top = 50;
    // The right and bottom edges belong to the rectangle, hence the - 1.
    View* window = NewView(depute, zelRect(left, top, left + (c.column ? tw : extent) - 1,
                                           top + (c.column ? extent : th) - 1));
    zelHVIEWPORT port = zelViewPort_Create(reinterpret_cast<zelHVIEW>(window));
    ASSERT_NE(port, 0);
    // Blue is neither the text colour nor the cleared colour, so a pixel the step should have left
    // alone can be told from one it drew or cleared.
    zelViewPort_FillBackground(port, static_cast<int>(zelBLUE));
    const int pos = 5, amount = 2;
    drawMarqueeStep(port, *canvas, c.column, pos, amount, extent);
    const uint32_t* colours = canvas->m_pCanvas->pixels();
    // Reads the screen by position along the text's movement and across it: along is x for a line
    // and y for a column, so one loop checks both. The stride counts pixels, not bytes.
    auto screenAt = [&](int along, int across) {
      const int x = left + (c.column ? across : along), y = top + (c.column ? along : across);
      return CP::base[static_cast<size_t>(y) * static_cast<size_t>(CP::stride) + static_cast<size_t>(x)];
    };
    const int length = c.column ? th : tw;
    const int breadth = c.column ? tw : th;
    for (int across = 0; across < breadth; ++across) {
      for (int along = 0; along < extent; ++along) {
        // For a text 30 long the window is 50 long: 0 to 4 stay blue, 5 to 34 show the canvas, 35
        // and 36 are cleared, 37 is not checked, and 38 to 49 stay blue.
        uint32_t want = zelColorToPixel(zelBLUE);
        if (along >= pos && along < pos + length) {
          const int cx = c.column ? across : along - pos, cy = c.column ? along - pos : across;
          // The canvas holds colours and the screen holds pixels, so the expected value is
          // converted first. Canvas rows are tw wide in both directions; only the meaning of along
          // and across changes.
          want = zelColorToPixel(colours[static_cast<size_t>(cy) * static_cast<size_t>(tw) + static_cast<size_t>(cx)]);
        } else if (along >= pos + length && along < pos + length + amount) {
          want = zelColorToPixel(0xFF000000u);
        } else if (along == pos + length + amount) {
          continue;  // the strip's far edge may go either way
        }
        // ASSERT ends the test at the first wrong pixel, where EXPECT could print a message for
        // thousands of them.
        ASSERT_EQ(screenAt(along, across), want) << along << "," << across;
      }
    }
    // The port goes before the window it was made from, and both go before the next case opens its
    // own window at the same corner.
    zelViewPort_Destroy(port);
    zelView_Destroy(reinterpret_cast<zelHVIEW>(window));
  }
}

}  // namespace
