// A page object built from markup by its own tree builder, in the cell font
// and with the view double.
#pragma once

#include <string>

#include "document/page/HTMLPage.h"
#include "layout/tests/support/BrowserDouble.h"
#include "layout/tests/support/CellFont.h"
#include "layout/tree/Tag.h"
#include "webbase/markup/TagNames.h"

struct MarkupPage {
  // parseNow false: the caller parses (scripts inside the parse may need
  // to know the page first).
  explicit MarkupPage(const std::string& markup, const char* url = "http://box/page.htm", bool parseNow = true)
      : page(&view, String((initPaser(), markup.c_str())), String(url), String("text/html")) {
    if (parseNow) page.parse();
  }
  // The nodes under the root (null: none, or no root).
  _Tag* first() const { return page.m_pRootTag ? page.m_pRootTag->m_pChild : nullptr; }
  CellFontScope fonts;
  TestView view;
  _HTMLPage page;
};
