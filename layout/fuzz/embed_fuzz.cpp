// Embedded content and inline frames from arbitrary attribute texts and
// OBJECT contents: the elements are read, laid out at a random width, get
// their views (recording doubles, or none), are moved, drawn and removed;
// an OBJECT keeps at most one parameter per PARAM start tag and shows none
// of its content, a BGSOUND loop is never 0, and every view slot comes back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layout/embed/EmbedElements.h"
#include "layout/frames/TagIFRAME.h"
#include "layout/fuzz/FuzzAttributes.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "layout/tree/PageViews.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/markup/TagNames.h"

namespace {

// Each input builds a small page: one to four embedded elements go into a DIV, then the page is
// linked, laid out, given its views, moved, drawn and emptied. The checks run at two moments: on
// each element as soon as it is built, and on the document's lists and view slots once the DIV has
// been emptied. The browser double is shared between runs, so it is reset at both ends.
const char* const kParts[] = {
    " src=",  " type=",   " hidden=",  " width=",  " height=",  " hspace=", " vspace=", " align=",
    " classid=", " poster=", " controls=", " loop=", " LOOP=",     " name=",   " scrolling=", " frameborder=",
    " longdesc=", " marginwidth=", "'", "\"", "=", " ", "TRUE", "true", "INFINITE", "+3", "-2", "0",
    "50%", "1000%", "99999999999", "-2147483648", "application/x-mplayer2", "APPLICATION/RSS+XML",
    "clsid:6BF52A52-394A-11d3-B153-00C04F79FAA6", "clsid:22D6F312-B0F6-11D0-94AB-0080C74C7E95", "a.htm",
    "../x?y#z", "yes", "1", "left", "right",
};

const char* const kContent[] = {
    "<param", "<PARAM", "</param>", "<param>", " name=", " value=", "url", "Filename", "'", "\"", "=", ">", "<",
    "<!--", "-->", "<b>", "</object>", "text", " ", "&amp;", "&#0;", "<param name=a value=b>",
};

// The draw in the build loop uses the literal range 0 to 5, so a tag added here is not picked
// until that range grows too.
const int kTags[] = {TAG_EMBED, TAG_OBJECT, TAG_VIDEO, TAG_APPLET, TAG_BGSOUND, TAG_IFRAME};

// Joins up to 24 pieces without separators, each a listed fragment or at most 8 arbitrary bytes,
// so tags come out whole, cut short or run together.
std::string contentText(FuzzedDataProvider& in) {
  std::string t;
  const int n = in.ConsumeIntegralInRange(0, 24);
  for (int i = 0; i < n; ++i) {
    if (in.ConsumeBool())
      t += kContent[in.ConsumeIntegralInRange<size_t>(0, sizeof(kContent) / sizeof(kContent[0]) - 1)];
    else
      t += in.ConsumeRandomLengthString(8);
  }
  return t;
}

// Counts matches at each position, ignoring case. Setting bit 0x20 turns 'P' (0x50) into 'p'
// (0x70), so `what` must be given in lower case. Comparing p + what.size() with the text size
// avoids an unsigned wrap when the text is shorter than `what`.
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = 0; p + what.size() <= text.size(); ++p) {
    bool same = true;
    for (size_t i = 0; i < what.size() && same; ++i) same = (text[p + i] | 0x20) == what[i];
    n += same;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  static CellFontScope* fonts = new CellFontScope(false);
  (void)fonts;
  browserDouble().reset();
  browserDouble().makeViews = in.ConsumeBool();
  browserDouble().xct = in.ConsumeIntegralInRange(1, 2);
  TestDocument doc;
  doc.viewDepth = in.ConsumeIntegralInRange(0, 9);
  auto* div = TreeBuilder(&doc, &doc.root).openContainer(TAG_DIV);
  {
    TreeBuilder build(&doc, div->m_pTag);
    const int n = in.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < n; ++i) {
      const int id = kTags[in.ConsumeIntegralInRange<size_t>(0, 5)];
      const std::string attr = fuzzAttributeText(in, kParts, 12);
      const std::string raw = id == TAG_OBJECT ? contentText(in) : std::string();
      _TagBeh* b = build.embedded(id, attr.c_str(), raw.c_str(), "after");
      if (auto* o = dynamic_cast<_TagOBJECT*>(b)) {
        // This is an upper bound, not an equality. The element gets raw as a C string, which ends
        // at a first NUL, while count() searches all of it and so can only find more.
        if (static_cast<size_t>(o->m_paramList.m_nCount) > count(raw, "<param")) abort();
        if (!o->m_pTag->m_text.isEmpty()) abort();
      }
      if (auto* s = dynamic_cast<_TagBgSound*>(b))
        if (s->m_lLoop == 0) abort();
    }
    build.finish();
  }
  linkInlineFrames(&doc, nullptr);
  const long width = in.ConsumeIntegralInRange<long>(0, 1000);
  doc.layoutPage(width);
  createPlugViews(&doc, nullptr);
  moveControls(&doc, in.ConsumeIntegralInRange<long>(-5000, 5000), in.ConsumeIntegralInRange<long>(-5000, 5000));
  static PaintPort* port = zelPaintPort_Create(120, 60);
  doc.drawPaintport(port, 120, 60);
  // Emptying the DIV while the document still lives lets the next check see what removal leaves
  // behind.
  div->setInnerHTML("");
  if (doc.viewSlots.used() != 0 || doc.m_embedList.m_nCount || doc.m_objectList.m_nCount || doc.m_iframeList.m_nCount)
    abort();
  // Moves once more with the three lists empty, so stale entries would show here.
  moveControls(&doc, 0, 0);
  browserDouble().reset();
  return 0;
}
