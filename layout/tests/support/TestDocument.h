// The page object for layout tests: a root node, the z-index set, the image
// registrations, tree removal that takes elements off the document's lists,
// and a tree builder that knows a few fixed markups.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "layout/tests/support/BrowserDouble.h"
#include "layout/tests/support/TreeBuilder.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/ViewSlots.h"
#include "layout/paint/DrawInfor.h"
#include "webbase/image/Image.h"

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
  void addToImgResSet(_TagBeh* element) override;
  // Makes the shared missing-image placeholder once.
  void createImgLogo() override;
  _HTMLParser* newParser() override;
  bool isTrusted() const override { return trusted; }
  // Counts as the top page would, for a document viewDepth deep.
  bool takeViewSlot() override { return viewSlots.take(viewDepth); }
  void giveBackViewSlot() override { viewSlots.giveBack(); }

  void read(const char* sheet) { parseStyleSheet(String(sheet), m_styleChain, m_strBaseURL, this, MediaView{1280, 720}); }
  // Lays the root out as the page: a state at (0, 0) of the given width.
  void layoutPage(long width);
  // Paints the whole page into port as the document does: the page fill,
  // the BODY picture, the root's drawing, then the root's children in
  // z-index passes.
  void drawPaintport(PaintPort* port, long width, long height);
  // The view-port context of focus outlines and the pressed highlight for
  // the shown part visible (page coordinates); clip receives the visible
  // part cut to the page. False when that is empty.
  bool viewContext(const zelRect& visible, zelHVIEWPORT vp, PaintPort* port, zelRect& clip, _DrawInfor& info);
  // Draws (on) or erases the focus outline of element on the screen: an
  // anchor outlines what lies between its node and its closing node, an
  // element inside a link with an href outlines itself.
  int drawFocus(_TagBeh* element, const zelRect& visible, zelHVIEWPORT vp, PaintPort* port, bool on);
  // The pressed state of an element inside a link with an href.
  void highLightTarget(_TagBeh* element, const zelRect& visible, zelHVIEWPORT vp);
  // The picture of a registered URL (resolved like the page's) arrives:
  // decoded into the resource, marked new for the next layout. False when
  // no resource has the URL or the bytes do not decode.
  bool deliverImage(const char* url, const std::string& bytes);
  _ImageRes* imageResource(const char* url) const;
  // Depth of a node in containers.
  static int depthOf(const _Tag* node);

  // Before the root: the elements give their slots back as the tree goes.
  _ViewSlots viewSlots;
  int viewDepth = 0;
  _Tag root;  // the BODY container
  TestView view;
  std::vector<long> zindex;
  struct ImageRegistration {
    _Style* rule;
    std::string url;
    std::string base;
  };
  std::vector<ImageRegistration> images;
  long xct = 1;
  bool dying = false;
  // A test page is untrusted (it comes over http://) unless a test says so.
  bool trusted = false;
  long pageHeight = 0;
  long pageWidth = 0;
  // Decoded pictures of the page's resources (freed with the document).
  std::vector<std::unique_ptr<_Image>> pictures;
  // Frame bottoms read from the page state before it was deleted.
  std::vector<long> leftFrameBottoms;
};
