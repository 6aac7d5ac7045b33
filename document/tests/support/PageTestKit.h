// A page object for tests: parsed to its root, the root made the BODY
// container as the test builder expects, a body page, built with layout's
// tree builder in the cell font.
#pragma once

#include <memory>

#include "document/page/HTMLPage.h"
#include "layout/elements/BodyElements.h"
#include "layout/tests/support/BrowserDouble.h"
#include "layout/tests/support/CellFont.h"
#include "layout/tests/support/TreeBuilder.h"
#include "layout/tree/Tag.h"

inline void makeBodyPage(_HTMLPage& page) {
  page.parse();
  _Tag* root = page.m_pRootTag;
  page.m_pBody = new _TagBODY(root, &page);
  root->setBeh(page.m_pBody);
  page.m_nContentKind = _HTMLPage::kKindBody;
}

struct TestPage {
  explicit TestPage(const char* url = "http://box/page.htm")
      : page(&view, String(""), String(url), String("text/html")), build((makeBodyPage(page), &page), page.m_pRootTag, 1) {}
  CellFontScope fonts;
  TestView view;
  _HTMLPage page;
  TreeBuilder build;
};
