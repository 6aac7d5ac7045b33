// SELECT and TEXTAREA from arbitrary bytes: their attribute readers over
// random attribute texts, option parsing of random raw content (left to
// right and right to left), then forms of random SELECTs and TEXTAREAs
// submitted as queries and multipart bodies and laid out. Every option must
// be numbered in order and no text may be longer than the longest counted;
// the multipart body must be exactly what its size pass reserved, and
// nothing may leak. No window system runs, so the fields have no controls.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layout/forms/TagFORM.h"
#include "layout/fuzz/FuzzReader.h"
#include "layout/forms/TagOPTION.h"
#include "layout/forms/TagSELECT.h"
#include "layout/forms/TagTEXTAREA.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

using Reader = FuzzReader;

const char kContentChars[] = "ab <>/=\"'\r\n\t&;#!-xoption OPTION selected value amp";
const char* const kNames[] = {"name", "multiple", "size", "onchange", "value", "onclick", "wrap", "cols", "rows",
                              "readonly", "NAME", "Size"};
const char* const kValues[] = {"soft", "hard", "OFF", "true", "FALSE", "0", "-3", "4", "99999999999", "s&amp;t", ""};

std::string attribute(Reader& r) {
  std::string a;
  const int n = r.byte() % 5;
  for (int i = 0; i < n; ++i) {
    a += ' ';
    a += kNames[r.byte() % (sizeof(kNames) / sizeof(*kNames))];
    if (r.byte() & 1) a += "=\"" + std::string(kValues[r.byte() % (sizeof(kValues) / sizeof(*kValues))]) + "\"";
  }
  return a;
}

void check(bool ok) {
  if (!ok) std::abort();
}

void checkOptions(const std::string& raw, bool rtl) {
  _ObList list;
  const _OptionsRead read = readSelectOptions(String(raw.data(), 0, static_cast<long>(raw.size())), rtl, nullptr, list);
  long index = 0;
  void* pos = list.m_pFirst;
  while (pos) {
    auto* o = static_cast<_TagOPTION*>(list.getNext(pos));
    check(o->m_lIndex == index++);
    check(o->m_strContent.length() <= read.maxText);
    if (o->m_fSelected) check(read.anySelected);
  }
  while (_Object* o = list.removeHead()) delete o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r(data, size);
  const std::string raw = r.raw();
  checkOptions(raw, false);
  checkOptions(raw, true);
  PageTest page;
  // The readers over raw bytes.
  const std::string selectAttr = r.raw(), areaAttr = r.raw();
  page.build.open(TAG_FORM);
  page.build.rawField(TAG_SELECT, raw.c_str(), selectAttr.c_str());
  page.build.rawField(TAG_TEXTAREA, raw.c_str(), areaAttr.c_str());
  page.build.close(TAG_FORM);
  while (r.more()) {
    auto* form = static_cast<_TagFORM*>(page.build.open(TAG_FORM, (r.byte() & 1) ? " method=post" : ""));
    form->m_nEnctype = r.byte() & 1;
    const int fields = r.byte() % 6;
    for (int i = 0; i < fields; ++i) {
      const std::string content = r.word(kContentChars, sizeof(kContentChars) - 1, 40);
      page.build.rawField((r.byte() & 1) ? TAG_SELECT : TAG_TEXTAREA, content.c_str(), attribute(r).c_str(), "x");
    }
    page.build.close(TAG_FORM);
    form->m_nMethod = kFormPost;
    if (form->submit(nullptr) && form->m_nEnctype == kEncMultipart) {
      check(form->m_pBuffer != nullptr);
      check(form->m_pBuffer->m_lSize == form->m_pBuffer->m_lCapacity);
    }
    form->releaseBuffer();
    form->reset();
  }
  page.build.finish();
  // The boxes in lines, once per input.
  page.doc.layoutPage(1 + (size % 256) * 3);
  return 0;
}
