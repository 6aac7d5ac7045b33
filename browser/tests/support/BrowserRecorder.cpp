// Recording stand-ins of what the browser calls that is not built yet.
#include "browser/tests/support/BrowserRecorder.h"

#include <cstring>
#include <string>

#include "browser/view/MediaServices.h"
#include "browser/window/Dlg.h"
#include "browser/window/HistoryServices.h"
#include "browser/window/PageViewServices.h"
#include "browser/window/PluginServices.h"
#include "browser/window/XPanel.h"
#include "document/images/ImageResPara.h"
#include "document/page/PageServices.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/ImageLoadServices.h"

namespace recorder {

std::vector<std::string>& calls() {
  static std::vector<std::string> list;
  return list;
}
// Set by the caller; while it is empty, htmlViewFocusURL answers null.
std::string& focusURL() {
  static std::string url;
  return url;
}
// Written by link and htmlViewDropPage, read back through htmlViewURL.
std::string& pageURL() {
  static std::string url;
  return url;
}
std::vector<std::string>& viewMessages() {
  static std::vector<std::string> list;
  return list;
}

}  // namespace recorder

namespace {

// A std::string must not be built from a null pointer, so a String without data becomes "".
std::string text(const String& s) { return std::string(s.data() ? s.data() : "", static_cast<size_t>(s.length())); }

class RecordingMainView : public _HtmlView {
 public:
  int loadTagImage(_TagBeh*) override { return 0; }
  int create(void* window, _HtmlView*, String, String, long left, long top, long right, long bottom, void* port,
             long) override {
    // The qualified call makes the plain view only and passes over any create nearer to _HtmlView;
    // the parent view, both strings and the last number are dropped.
    const int made = _xView::create(reinterpret_cast<zelHVIEW>(window), left, top, right, bottom,
                                    reinterpret_cast<zelHPORT>(port));
    bindBrowserObject(this);
    return made;
  }
  void link(long xct, String url) override {
    recorder::calls().push_back("link " + std::to_string(xct) + " " + text(url));
    // No load happens: htmlViewURL answers with the new address as soon as link returns.
    recorder::pageURL() = text(url);
  }
  int m_fxnRePosSize(long left, long top, long right, long bottom) override {
    recorder::calls().push_back("resize " + std::to_string(left) + " " + std::to_string(top) + " " +
                                std::to_string(right) + " " + std::to_string(bottom));
    return 1;
  }
  int msgProc(tagMessage* msg) override {
    // One entry is the id and the four parameters with spaces between, as in "5 1 2 0 0". It is
    // written before the message's load is released.
    recorder::viewMessages().push_back(std::to_string(msg->id) + " " + std::to_string(msg->p1) + " " +
                                       std::to_string(msg->p2) + " " + std::to_string(msg->p3) + " " +
                                       std::to_string(msg->p4));
    releaseMessageLoad(*msg);
    return 1;
  }
};

}  // namespace

_HtmlView* newMainHtmlView() { return new RecordingMainView; }
void htmlViewStopGO(_HtmlView*) { recorder::calls().push_back("stopGO"); }
void htmlViewDropPage(_HtmlView*, long) {
  recorder::calls().push_back("dropPage");
  // The address becomes a single space, not an empty string, so a check for emptiness does not
  // find a dropped page.
  recorder::pageURL() = " ";
}
void htmlViewEndPageOutOfMemory(_HtmlView*) { recorder::calls().push_back("endPageOutOfMemory"); }
int htmlViewHasFrame(_HtmlView*) { return 0; }
int htmlViewShowsFocusStop(_HtmlView*) { return 1; }
zelHVIEW htmlViewTargetHandle(_HtmlView*, const String&) { return 0; }
long htmlViewLinkTarget(_HtmlView*, long, const String&, const String&) { return 0; }
char* htmlViewFocusURL(_HtmlView*) {
  const std::string& url = recorder::focusURL();
  if (url.empty()) return nullptr;
  // The caller gets its own copy, to be freed with delete[]; the extra byte holds the terminating
  // zero.
  char* copy = new char[url.size() + 1];
  memcpy(copy, url.c_str(), url.size() + 1);
  return copy;
}
String htmlViewURL(_HtmlView*) { return String(recorder::pageURL().c_str()); }
String htmlViewTitle(_HtmlView*) { return String(""); }
// The cast gives delete the real type, so the destructor runs; the request must come from new.
void htmlViewReleaseImageRequest(void* request) { delete static_cast<_ImageResPara*>(request); }

void Plugin_Allinit() { recorder::calls().push_back("Plugin_Allinit"); }
void Plugin_AllUninit() { recorder::calls().push_back("Plugin_AllUninit"); }
void WMPPlugin_PauseRegister() { recorder::calls().push_back("pause"); }
void WMPPlugin_RewindRegister() { recorder::calls().push_back("rewind"); }
_xView* Plugin_getKeyHandler() { return nullptr; }
void WMPPlugin_PlayProcess(long id, long a, long) {
  recorder::calls().push_back("play " + std::to_string(id) + " " + std::to_string(a));
}

_PlugView* createPlugin(int) { return nullptr; }
_HtmlView* newHtmlView() { return nullptr; }

// The media side of the document view.
void playMediaLink(const char* url, long code, bool sendLogin) {
  // Shares the "play" prefix with WMPPlugin_PlayProcess. Code 2 with a null url and a login gives
  // "play 2  login", with two spaces.
  recorder::calls().push_back("play " + std::to_string(code) + " " + (url ? url : "") + (sendLogin ? " login" : ""));
}
