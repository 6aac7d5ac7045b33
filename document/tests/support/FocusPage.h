// A page for the focus tests: layout's test document with the page focus,
// its root as the tree and its laid-out size as the page.
#pragma once

#include <string>

#include "document/focus/PageFocus.h"
#include "layout/elements/TagA.h"
#include "layout/tests/support/CellFont.h"
#include "layout/tests/support/TestDocument.h"
#include "layout/tests/support/TreeBuilder.h"
#include "webbase/markup/TagNames.h"

class FocusDoc : public TestDocument, public _PageFocus {
 public:
  FocusDoc() : _PageFocus(this) {}
  using _PageFocus::highLightTarget;
  _Tag* focusRoot() const override { return const_cast<_Tag*>(&root); }
  bool isBodyPage() const override { return bodyPage; }
  long focusPageWidth() const override { return pageWidth; }
  long focusPageHeight() const override { return pageHeight; }
  _Tag*& foundTag() override { return found; }
  _Tag* found = nullptr;
  bool bodyPage = true;
};

// Builds links where the tests want them: each an absolutely placed anchor
// of its text.
struct FocusBuilder {
  explicit FocusBuilder(FocusDoc& d) : doc(d), build(&d, &d.root) {}
  _TagBeh* linkAt(int x, int y, const char* text, const char* extra = "") {
    const std::string attr = "href=x" + std::to_string(++links) + " style='position:absolute;left:" +
                             std::to_string(x) + "px;top:" + std::to_string(y) + "px" + extra + "'";
    _TagBeh* a = build.open(TAG_A, attr.c_str(), text);
    build.close(TAG_A);
    return a;
  }
  _TagBeh* link(const char* text, const char* attr = "href=x") {
    _TagBeh* a = build.open(TAG_A, attr, text);
    build.close(TAG_A, " ");
    return a;
  }
  FocusDoc& doc;
  TreeBuilder build;
  int links = 0;
};
