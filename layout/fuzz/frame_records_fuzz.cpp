// FRAMESET and FRAME records from arbitrary attribute texts and rows or
// cols values: every list keeps its ten slots and a count of at most ten,
// and the records die with their nodes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layout/frames/FrameElements.h"
#include "layout/fuzz/FuzzAttributes.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

// Each input yields two attribute texts, a flag and a rows or cols value, which become one
// FRAMESET record holding one FRAME. The set is checked twice, once after its attributes are read
// and again after a direct parse into the same record. The document outlives the builder, and both
// go at the end of the run.
const char* const kParts[] = {
    " rows=",   " cols=",   " border=", " framespacing=", " frameborder=", " bordercolor=", " src=", " name=",
    " target=", " scrolling=", " noresize", " marginwidth=", " marginheight=", " title=", "'", "\"", "=", " ",
    "*",        "2*",       "0*",       "%",              "50%",           "1000%",         "99999999999", ",",
    ";",        "\t",       "yes",      "NO",             "auto",          "30%,*",         "2147483647*", "-5",
    "100,200",  "abc",      "1,2,3,4,5,6,7,8,9,10,11,12",
};

// Zero is allowed, as a set may have neither attribute; kFrameSizeSlots itself is the highest
// valid count.
void check(const _TagFrameSet& set) {
  if (set.m_nRowCount < 0 || set.m_nRowCount > kFrameSizeSlots) abort();
  if (set.m_nColCount < 0 || set.m_nColCount > kFrameSizeSlots) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string setAttr = fuzzAttributeText(in, kParts, 16);
  const std::string frameAttr = fuzzAttributeText(in, kParts, 16);
  const bool rows = in.ConsumeBool();
  const std::string value = in.ConsumeRandomLengthString(64);
  TestDocument doc;
  {
    TreeBuilder build(&doc, &doc.root);
    auto* set = static_cast<_TagFrameSet*>(build.frameRecord(TAG_FRAMESET, setAttr.c_str()));
    check(*set);
    // The set may already hold sizes from its attributes, so this parse also covers replacing an
    // earlier list. The length is passed along, so a NUL inside the value does not end it.
    set->parseROWCOL(rows, String(value.c_str(), 0, static_cast<long>(value.size())));
    check(*set);
    auto* frame = static_cast<_TagFrame*>(build.frameRecord(TAG_FRAME, frameAttr.c_str()));
    (void)frame->getSRC();
    build.endFrameset();
  }
  return 0;
}
