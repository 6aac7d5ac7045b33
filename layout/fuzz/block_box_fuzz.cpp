// Block boxes and DIVs built from arbitrary bytes: attribute texts of the
// sizes, alignments and spacings their readers know, style rules that float,
// size, frame and position them, DIVs nested up to and past the depth limit
// with texts and breaks between; laid out at arbitrary widths, measured,
// drawn and moved. Every walk must end, and nothing may leak.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "layout/flow/GetWidthStatus.h"
#include "layout/flow/TagBlockBeh.h"
#include "layout/fuzz/FuzzAttributes.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/markup/TagNames.h"

namespace {

// Names carry their leading blank and "=", while quotes, blanks and values are separate pieces, so
// joining them yields well-formed attributes as well as unclosed quotes and names without a value.
// The numbers include negative ones and ones past 32 bits.
const char* const kParts[] = {
    " width=",  " height=", " align=", " hspace=", " vspace=", " style=", " title=", "'", "\"", "=", " ",
    "left",     "right",    "middle",  "center",   "top",      "texttop", "abscenter", "absbottom", "bottom",
    "50%",      "100%",     "0",       "7",        "-5",       "99999999999", "2147483647", "5000%",
    "'float:left'", "'float:right;width:30%'", "'position:absolute;right:10px'", "'height:50%;margin:-4px'",
    "'padding:9px;border:3px solid'", "'display:none'", "'z-index:4'", "'text-align:center;font-size:30px'",
};

// One sheet is chosen per input. The rules address div and applet, the two kinds of block box the
// tree below is built from.
const char* const kSheets[] = {
    "",
    "div{float:left}",
    "div{float:right;width:40%;padding:5px;border:2px solid;margin:-3px}",
    "div{position:absolute;right:10px;bottom:5%;width:120px}",
    "div{position:absolute;left:50%;top:99999999999px;height:-20px}",
    "div{height:50%;border:1px solid red} applet{float:left;height:50%}",
    "applet{float:right;width:2147483647px} div{z-index:3}",
    "div{float:none;width:0}",
};

std::string textOf(FuzzedDataProvider& in) {
  static const char kAlphabet[] = "aaab  \n\t";
  std::string t;
  const int n = in.ConsumeIntegralInRange(0, 16);
  // The upper index is inclusive: sizeof counts 8 characters and the terminator, so 9 - 2 = 7 is
  // the last real character.
  for (int i = 0; i < n; ++i) t += kAlphabet[in.ConsumeIntegralInRange<size_t>(0, sizeof(kAlphabet) - 2)];
  return t;
}

}  // namespace

// Each input picks a sheet, then drives the tree builder with a series of operations, and the
// finished tree goes through layout, width measuring, drawing and moving. The document is local,
// so it is destroyed at the end of every run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Created on the first input and kept for the process; the static pointer keeps it reachable, so
  // it does not count as a leak.
  static CellFontScope* fonts = new CellFontScope(false);
  (void)fonts;
  static PaintPort* port = zelPaintPort_Create(64, 48);
  // Clears what the previous input left in the shared double, so that a failing input can be
  // replayed alone.
  browserDouble().reset();
  FuzzedDataProvider in(data, size);
  TestDocument doc;
  doc.read(kSheets[in.ConsumeIntegralInRange<size_t>(0, sizeof(kSheets) / sizeof(*kSheets) - 1)]);
  {
    TreeBuilder build(&doc, &doc.root);
    // Applets become bare _TagBlockBeh objects, which exercises the base class without the
    // behaviour of a DIV. For other ids the factory returns null.
    build.setFactory([](int id, _Tag* node, _HTMLDocument* d) -> _TagBeh* {
      return id == TAG_APPLET ? new _TagBlockBeh(node, d) : nullptr;
    });
    // The cap bounds the time one input can take, since a single operation may use very few bytes.
    for (int ops = 0; in.remaining_bytes() > 0 && ops < 300; ++ops) {
      const int op = in.ConsumeIntegralInRange(0, 6);
      // Only the DIV and applet operations take attribute text, so the others spend no input on
      // it.
      const std::string attr = op <= 1 ? fuzzAttributeText(in, kParts) : std::string();
      const std::string text = textOf(in);
      switch (op) {
        case 0: build.openContainer(TAG_DIV, attr.c_str(), text.c_str()); break;
        case 1: build.single(TAG_APPLET, attr.c_str(), text.c_str()); break;
        case 2: build.close(TAG_DIV, text.c_str()); break;
        case 3: build.open(TAG_SPAN, "", text.c_str()); break;
        case 4: build.close(TAG_SPAN, text.c_str()); break;
        case 5: build.single(TAG_BR, "", text.c_str()); break;
        default:
          // One operation can open up to 40 DIVs, which lets a short input reach great depth.
          for (int i = in.ConsumeIntegralInRange(0, 40); i > 0; --i) build.openContainer(TAG_DIV, "", "a ");
          break;
      }
    }
    build.finish();
  }
  // The same tree is laid out repeatedly, so later passes start from the boxes and state of the
  // earlier ones.
  for (int pass = 0; pass < 3; ++pass) doc.layoutPage(in.ConsumeIntegralInRange(-20, 2000));
  _GetWidthStatus w;
  doc.root.getBeh()->computeWidthOfTree(&w);
  doc.drawPaintport(port, 64, 48);
  doc.root.getBeh()->move(Point(3, -2));
  return 0;
}
