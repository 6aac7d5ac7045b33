// Marquees built from arbitrary bytes: attribute texts of the behaviours,
// directions, amounts, delays, loops, colours and box sizes their readers
// know, contents of text and breaks, some nested in DIVs or in one another;
// laid out at arbitrary widths, drawn, stepped by the timer on a test clock
// and drawn again. Every step must stay in its ports, and nothing may leak.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "layout/elements/MarqueeTimer.h"
#include "layout/fuzz/FuzzAttributes.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/winsys/Timer.h"
#include "webbase/markup/TagNames.h"

namespace {

const char* const kParts[] = {
    " behavior=", " direction=", " scrollamount=", " scrolldelay=", " loop=", " bgcolor=", " width=",
    " height=",   " hspace=",    " vspace=",       " align=",       " style=", "'", "\"", "=", " ",
    "scroll",     "alternate",   "slide",          "left",          "right",  "up", "down", "LEFT", "Slide",
    "0",          "1",           "-1",             "7",             "-8",     "19", "20", "85", "1000",
    "50%",        "100%",        "-5%",            "99999999999",   "2147483647", "-2147483648", "4294967295",
    "#ff0000",    "red",         "zz",             "'background-color:#00ff00'", "'display:none'", "'float:left'",
};

uint32_t g_now = 0;
uint32_t fuzzClock() { return g_now; }

std::string textOf(FuzzedDataProvider& in) {
  static const char kAlphabet[] = "aaab  \n\t";
  std::string t;
  const int n = in.ConsumeIntegralInRange(0, 16);
  for (int i = 0; i < n; ++i) t += kAlphabet[in.ConsumeIntegralInRange<size_t>(0, sizeof(kAlphabet) - 2)];
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CellFontScope* fonts = new CellFontScope(false);
  (void)fonts;
  static PaintPort* port = zelPaintPort_Create(64, 48);
  _Timer::SetClockForTest(fuzzClock);
  browserDouble().reset();
  FuzzedDataProvider in(data, size);
  TestDocument doc;
  // A small view keeps the saved pages small, so the runs stay fast.
  doc.view.m_rcView = doc.view.m_rcPage = zelRect(0, 0, 63, 47);
  doc.view.m_pPaintPort = port;
  {
    TreeBuilder build(&doc, &doc.root);
    for (int ops = 0; in.remaining_bytes() > 0 && ops < 60; ++ops) {
      const int op = in.ConsumeIntegralInRange(0, 5);
      const std::string attr = op == 0 ? fuzzAttributeText(in, kParts) : std::string();
      const std::string text = textOf(in);
      switch (op) {
        case 0: build.openContainer(TAG_MARQUEE, attr.c_str(), text.c_str()); break;
        case 1: build.close(TAG_MARQUEE, text.c_str()); break;
        case 2: build.openContainer(TAG_DIV, "", text.c_str()); break;
        case 3: build.close(TAG_DIV, text.c_str()); break;
        case 4: build.single(TAG_BR, "", text.c_str()); break;
        default: build.open(TAG_B, "", text.c_str()); break;
      }
    }
    build.finish();
  }
  for (int pass = 0; pass < 2; ++pass) {
    doc.layoutPage(in.ConsumeIntegralInRange(-20, 300));
    doc.drawPaintport(port, 64, 48);
    for (int tick = in.ConsumeIntegralInRange(0, 40); tick > 0; --tick) {
      g_now += in.ConsumeIntegralInRange<uint32_t>(0, 0xFFFFFFFFu);
      const int x = in.ConsumeIntegralInRange(-10, 70), y = in.ConsumeIntegralInRange(-10, 50);
      drawMarquee(&doc, zelRect(x, y, x + 63, y + 47), 0);
    }
  }
  _Timer::SetClockForTest(nullptr);
  return 0;
}
