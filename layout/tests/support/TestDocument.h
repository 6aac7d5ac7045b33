// The page object for layout tests: a root node, the z-index set, the image
// registrations, tree removal that takes elements off the document's lists,
// and a tree builder that knows a few fixed markups.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "layout/tests/support/BrowserDouble.h"
#include "layout/tests/support/TreeBuilder.h"
#include "layout/tree/HTMLDocument.h"

class TestDocument : public _HTMLDocument {
 public:
  TestDocument();
  ~TestDocument() override;

  long getXctID() const override { return xct; }
  void removeTagTree(_Tag* first) override;
  void addToZindex(int z) override;
  const long* pZindex() const override { return zindex.data(); }
  int nZindex() const override { return static_cast<int>(zindex.size()); }
  void addToImgCSSResSet(_Style* style, const String& base) override;
  void addToImgResSet(_TagBeh*) override {}
  void createImgLogo() override {}
  _HTMLParser* newParser() override;

  void read(const char* sheet) { parseStyleSheet(String(sheet), m_styleChain, m_strBaseURL, this); }
  // Lays the root out as the page: a state at (0, 0) of the given width.
  void layoutPage(long width);
  // Depth of a node in containers.
  static int depthOf(const _Tag* node);

  _Tag root;  // the BODY container
  _HtmlView view;
  std::vector<long> zindex;
  struct ImageRegistration {
    _Style* rule;
    std::string url;
    std::string base;
  };
  std::vector<ImageRegistration> images;
  long xct = 1;
  bool dying = false;
  long pageHeight = 0;
  long pageWidth = 0;
  // Frame bottoms read from the page state before it was deleted.
  std::vector<long> leftFrameBottoms;
};
