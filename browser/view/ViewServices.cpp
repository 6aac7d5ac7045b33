// What the browser window and the page model ask of the document views.
#include <cstring>

#include "browser/view/HtmlDocView.h"
#include "browser/window/PageViewServices.h"
#include "document/images/ImageResPara.h"
#include "document/page/HTMLPage.h"
#include "layout/tree/BrowserServices.h"

namespace {

// A null view, or one of another class, gives null here, and the functions that call this then do
// nothing or return 0, null or an empty text.
_HtmlDocView* docView(_HtmlView* view) { return dynamic_cast<_HtmlDocView*>(view); }

}  // namespace

_HtmlView* newMainHtmlView() { return new _HtmlDocView; }

_HtmlView* newHtmlView() { return new _HtmlDocView; }

void htmlViewEndPageOutOfMemory(_HtmlView* view) {
  if (_HtmlDocView* v = docView(view)) v->endPageOutOfMemory();
}

void htmlViewStopGO(_HtmlView* view) {
  if (_HtmlDocView* v = docView(view)) v->stopGO();
}

void htmlViewDropPage(_HtmlView* view, long xct) {
  if (_HtmlDocView* v = docView(view)) v->iniEmptyDocument(xct);
}

namespace {

_HTMLPage* framesetPage(_HtmlView* view) {
  _HtmlDocView* v = docView(view);
  _HTMLPage* page = v ? v->document() : nullptr;
  // The root is tested as well as the kind, so a caller that gets a page may use its frames at
  // once; a frameset page without a root counts as no frameset.
  return page && page->m_nContentKind == _HTMLPage::kKindFrameset && page->m_pFrameRoot ? page : nullptr;
}

}  // namespace

int htmlViewHasFrame(_HtmlView* view) { return framesetPage(view) ? 1 : 0; }

int htmlViewShowsFocusStop(_HtmlView* view) {
  _HtmlDocView* v = docView(view);
  return v && v->showsFocusStop() ? 1 : 0;
}
zelHVIEW htmlViewTargetHandle(_HtmlView* view, const String& name) {
  _HTMLPage* page = framesetPage(view);
  return page ? page->getTargetHandle(name) : 0;
}
long htmlViewLinkTarget(_HtmlView* view, long xct, const String& target, const String& url) {
  _HTMLPage* page = framesetPage(view);
  return page ? page->linkTarget(xct, target, url) : 0;
}

// The text is passed on as getCurFocusURL returns it, and the caller has to release it:
// runPluginCommand does so with delete[] when it cannot hand it to an application.
char* htmlViewFocusURL(_HtmlView* view) {
  _HtmlDocView* v = docView(view);
  return v ? v->getCurFocusURL() : nullptr;
}

String htmlViewURL(_HtmlView* view) {
  _HtmlDocView* v = docView(view);
  return v ? String(v->url().c_str()) : String("");
}

String htmlViewTitle(_HtmlView* view) {
  _HtmlDocView* v = docView(view);
  return v && v->document() ? v->document()->m_strTitle : String("");
}

// The cast checks nothing, so the pointer must be an _ImageResPara made with new; null is allowed,
// as delete ignores it.
void htmlViewReleaseImageRequest(void* request) { delete static_cast<_ImageResPara*>(request); }
