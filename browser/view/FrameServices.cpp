// What the frame tree asks of the document views and the browser window.
#include "document/frames/FrameServices.h"

#include "browser/entry/BrowserApp.h"
#include "browser/view/HtmlDocView.h"
#include "browser/window/BrowserWin.h"
#include "browser/window/PageViewServices.h"
#include "document/page/HTMLPage.h"

namespace {

// A null view or one of another class gives nullptr here, so each caller below tests the result
// first.
_HtmlDocView* docView(_HtmlView* view) { return dynamic_cast<_HtmlDocView*>(view); }

}  // namespace

_HTMLPage* frameViewPage(_HtmlView* view) {
  _HtmlDocView* v = docView(view);
  return v ? v->document() : nullptr;
}
void frameViewStop(_HtmlView* view) {
  _HtmlDocView* v = docView(view);
  if (!v) return;
  // stopGO() redraws if image loads are still counted and stops a frameset page's own loads;
  // stop() only zeroes the count.
  if (htmlViewHasFrame(view)) v->stopGO();
  else v->stop();
}
void frameViewLoadImage(_HtmlView* view, long xct) {
  if (_HtmlDocView* v = docView(view)) v->loadImage(xct);
}
void frameViewReLayout(_HtmlView* view) {
  _HtmlDocView* v = docView(view);
  if (!v || !v->document()) return;
  // Set before refresh(), which runs layout() first, then drops the canvas and redraws.
  v->document()->m_fNeedLayout = 1;
  v->refresh();
}
void frameBrowserAddFrame(_FrameInfo* node) {
  // With no browser window the node is not kept for later.
  if (_BrowserApp::m_pBrowserWin) _BrowserApp::m_pBrowserWin->addFrame(node);
}
void frameBrowserRemoveFrame(zelHVIEW handle) {
  if (_BrowserApp::m_pBrowserWin) _BrowserApp::m_pBrowserWin->removeFrame(handle);
}

