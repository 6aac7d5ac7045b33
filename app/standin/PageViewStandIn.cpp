// The browser's main page view until the document view is built: a blank
// view that says which page it was asked to load, so the system tests can
// follow the browser's loads; and the page's script context and picture
// loads, which it never starts.
#include <cstdio>

#include "browser/window/Dlg.h"
#include "browser/window/PageViewServices.h"
#include "browser/window/XPanel.h"
#include "document/images/ImageResPara.h"
#include "document/page/PageServices.h"
#include "layout/tree/ImageLoadServices.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/net/FileJob.h"
#include "webbase/net/HTTPPackage.h"

namespace {

class StandInView : public _HtmlView {
 public:
  int loadTagImage(_TagBeh*) override { return 0; }
  int create(void* window, _HtmlView*, String, String, long left, long top, long right, long bottom, void* port,
             long) override {
    const int made = _xView::create(reinterpret_cast<zelHVIEW>(window), left, top, right, bottom,
                                    reinterpret_cast<zelHPORT>(port));
    bindBrowserObject(this);
    m_hWindow = reinterpret_cast<void*>(m_hView);
    return made;
  }
  void link(long xct, String url) override {
    printf("view stand-in: link %ld %.*s\n", xct, static_cast<int>(url.length()), url.data() ? url.data() : "");
    m_strURL = url;
  }
  int msgProc(tagMessage* msg) override {
    if (msg->id == zelMSG_PAINT) {
      const zelHVIEWPORT vp = zelViewPort_Create(m_hView);
      if (vp) {
        zelViewPort_FillBackground(vp, 0xFFFFFF);
        zelViewPort_Flush(vp);
        zelViewPort_Destroy(vp);
      }
      return 1;
    }
    // A load result the view will never show: its package goes back.
    releaseMessageLoad(*msg);
    return 0;
  }

  String m_strURL;
};

}  // namespace

_HtmlView* newMainHtmlView() { return new StandInView; }
void htmlViewStopGO(_HtmlView*) {}
int htmlViewHasFrame(_HtmlView*) { return 0; }
zelHVIEW htmlViewTargetHandle(_HtmlView*, const String&) { return 0; }
long htmlViewLinkTarget(_HtmlView*, long, const String&, const String&) { return 0; }
char* htmlViewFocusURL(_HtmlView*) { return nullptr; }
String htmlViewURL(_HtmlView* view) {
  auto* standIn = dynamic_cast<StandInView*>(view);
  return standIn ? standIn->m_strURL : String("");
}
String htmlViewTitle(_HtmlView*) { return String(""); }
void htmlViewReleaseImageRequest(void* request) { delete static_cast<_ImageResPara*>(request); }

void* brjs_createDocumentObject(_HtmlView*, _HTMLDocument*) { return nullptr; }
void brjs_removeDocumentObject(void*) {}

_Loader* browserLoader() { return nullptr; }
void browserShowMessage(const char*) {}

void loadImgHTTPCallBack(void* user, _HTTPPackage* package) {
  if (package && package->m_nEvent != HTTP_EVT_DONE && package->m_nEvent != HTTP_EVT_FAILED) return;
  delete static_cast<_ImageResPara*>(user);
}

void loadImgFileCallBack(void* user, _FilePackage*) { delete static_cast<_ImageResPara*>(user); }
