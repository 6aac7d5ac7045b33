// Forms from arbitrary bytes: the attribute readers of FORM and INPUT over
// random attribute texts, then forms of random fields submitted as queries
// and as multipart bodies. The multipart size pass must equal the bytes
// written, the query must hold no raw blank, CR or LF, and nothing may leak.
// No window system runs, so fields have no native controls.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layout/forms/TagFORM.h"
#include "layout/fuzz/FuzzReader.h"
#include "layout/forms/TagINPUT.h"
#include "layout/tests/support/LayoutTestKit.h"
#include "webbase/markup/TagNames.h"

namespace {

using Reader = FuzzReader;

const char kValueChars[] = "ab =&\"'\r\n\t%+~*\xe9\xb0;#<>";
const char* const kTypes[] = {"hidden", "file", "image", "checkbox", "radio", "submit", "reset", "button", "password",
                              "text", "TEXT", "bogus"};
const char* const kNames[] = {"name", "value", "type", "size", "maxlength", "readonly", "checked", "src", "onclick",
                              "action", "method", "enctype", "onsubmit", "onreset", "NAME"};

std::string attribute(Reader& r) {
  std::string a;
  const int n = r.byte() % 6;
  for (int i = 0; i < n; ++i) {
    a += ' ';
    a += kNames[r.byte() % (sizeof(kNames) / sizeof(*kNames))];
    switch (r.byte() % 4) {
      case 0: break;
      case 1: a += "=" + std::string(kTypes[r.byte() % (sizeof(kTypes) / sizeof(*kTypes))]); break;
      case 2: a += "=\"" + r.word(kValueChars, sizeof(kValueChars) - 1, 12) + "\""; break;
      default: a += "=" + std::to_string(static_cast<int8_t>(r.byte()) * 997);
    }
  }
  return a;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r(data, size);
  PageTest page;
  page.doc.trusted = (r.byte() & 1) != 0;
  // The readers over raw bytes.
  const std::string formAttr = r.raw(), inputAttr = r.raw();
  page.build.open(TAG_FORM, formAttr.c_str());
  page.build.single(TAG_INPUT, inputAttr.c_str());
  page.build.close(TAG_FORM);
  // Forms of random fields.
  while (r.more()) {
    auto* form = static_cast<_TagFORM*>(page.build.open(TAG_FORM, (r.byte() & 1) ? " method=post" : ""));
    form->m_nEnctype = r.byte() & 1;
    _TagBeh* pressed = nullptr;
    const int fields = r.byte() % 8;
    for (int i = 0; i < fields; ++i) {
      _TagBeh* in = page.build.single(TAG_INPUT, attribute(r).c_str(), "x");
      if (r.byte() % 4 == 0) pressed = in;
    }
    page.build.close(TAG_FORM);
    form->m_nMethod = kFormPost;
    form->setMethodGETString(pressed);
    const std::string query(form->m_strSubmit.data() ? form->m_strSubmit.data() : "",
                            static_cast<size_t>(form->m_strSubmit.length()));
    check(query.find_first_of(" \r\n\"") == std::string::npos);
    if (form->submit(pressed) && form->m_nEnctype == kEncMultipart) {
      check(form->m_pBuffer != nullptr);
      check(form->m_pBuffer->m_lSize == form->m_pBuffer->m_lCapacity);
    }
    form->releaseBuffer();
  }
  page.build.finish();
  // The boxes in lines, once per input.
  page.doc.layoutPage(1 + (size % 256) * 3);
  return 0;
}
