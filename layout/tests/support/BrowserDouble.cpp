/*
 * Answers the browser-level calls of the layout code from one shared record, so a test can read
 * back what was asked and set some of the answers beforehand. The free functions append to that
 * record or return its fields, while the recording views log calls as text in their own list. The
 * two factories tie these together: they note each request in the shared record and hand out
 * recording views while makeViews is on. State lasts across tests until reset() is called.
 */
#include "layout/tests/support/BrowserDouble.h"

BrowserDouble& browserDouble() {
  static BrowserDouble d;
  return d;
}

// A null handle drops the message unrecorded, so posted holds only messages that had a target.
void sendNotifyMessage(void* handle, long id, long p1, long p2, long p3, long p4) {
  if (!handle) return;
  browserDouble().posted.push_back({handle, id, p1, p2, p3, p4});
}
void postPageNotice(void* handle, long id, long p1) { sendNotifyMessage(handle, id, p1, 0, 0, 0); }
long getXctID() { return browserDouble().xct; }
// Missing context, missing text or a length below 1 gives 0 and leaves no record. The script is
// recorded before onScript runs, and the callback gets the local copy, which stays valid if a
// nested call makes the scripts vector grow.
int zel_jsProcess(void* context, const char* text, long length) {
  if (!context || !text || length <= 0) return 0;
  const std::string script(text, static_cast<size_t>(length));
  browserDouble().scripts.push_back(script);
  if (browserDouble().onScript) browserDouble().onScript(script);
  return 1;
}
void brjs_removeDocElementObject(void* handle) { browserDouble().releasedScriptObjects.push_back(handle); }
intptr_t g_nBrowserINVOKE_NOTIFY_AP = 0;
int brMessageDlg(zelRect rect, const char* title, const char* text, int kind, char*, char*) {
  browserDouble().dialogs.push_back({rect, title ? title : "", text ? text : "", kind});
  return 1;
}
int Update() { return ++browserDouble().updates; }
intptr_t browserWinView() { return browserDouble().winView; }
void browserWinSetShown(int shown) { browserDouble().winShown = shown; }
intptr_t browserToolbarPanel() { return browserDouble().toolbarPanel; }
bool browserViewsInBackground() { return false; }

namespace {

// Joins the name and numbers with single spaces: "move" with {60, 20} gives "move 60 20". An empty
// tail adds no trailing space, so load(1, "") and load(1) both read "load 1".
std::string callText(const char* op, std::initializer_list<long> values, const std::string& tail = "") {
  std::string text = op;
  for (long v : values) text += " " + std::to_string(v);
  if (!tail.empty()) text += " " + tail;
  return text;
}

std::string text(const String& s) { return std::string(s.data() ? s.data() : "", static_cast<size_t>(s.length())); }

}  // namespace

// Logged first, then passed to the base so the view really takes its geometry; the answer is 1
// whatever the base does. link, setFocus and redraw only log.
int RecordingHtmlView::create(void* window, _HtmlView* parent, String name, String name2, long left, long top,
                              long right, long bottom, void* port, long kind) {
  calls.push_back(callText("create", {left, top, right, bottom, kind}));
  _HtmlView::create(window, parent, name, name2, left, top, right, bottom, port, kind);
  return 1;
}
void RecordingHtmlView::link(long xct, String url) { calls.push_back(callText("link", {xct}, text(url))); }
int RecordingHtmlView::m_fxnRePosSize(long left, long top, long right, long bottom) {
  calls.push_back(callText("m_fxnRePosSize", {left, top, right, bottom}));
  return _HtmlView::m_fxnRePosSize(left, top, right, bottom);
}
void RecordingHtmlView::move(long x, long y) {
  calls.push_back(callText("move", {x, y}));
  _HtmlView::move(x, y);
}

void RecordingHtmlView::setFocus() { calls.push_back("setFocus"); }
void RecordingHtmlView::redraw() { calls.push_back("redraw"); }

int RecordingPlugView::createWindow(void*, _HtmlView*, long left, long top, long right, long bottom, void*) {
  calls.push_back(callText("createWindow", {left, top, right, bottom}));
  return 1;
}
void RecordingPlugView::setActiveFocus(int how) { calls.push_back(callText("setActiveFocus", {how})); }
void RecordingPlugView::load(long xct, String& url) { calls.push_back(callText("load", {xct}, text(url))); }
void RecordingPlugView::load(long xct) { calls.push_back(callText("load", {xct})); }
void RecordingPlugView::setAttribute(_TagBeh*) { calls.push_back("setAttribute"); }
void RecordingPlugView::updateWindow(int left, int top, int right, int bottom) {
  calls.push_back(callText("updateWindow", {left, top, right, bottom}));
}
void RecordingPlugView::move(long x, long y) { calls.push_back(callText("move", {x, y})); }

// The kind is recorded even when the answer is null, so a test can see refused requests too. The
// new view is not kept here.
_PlugView* createPlugin(int kind) {
  browserDouble().pluginKinds.push_back(kind);
  if (!browserDouble().makeViews || (kind != kPluginMediaPlayer && kind != kPluginRss)) return nullptr;
  return new RecordingPlugView;
}

_HtmlView* newHtmlView() {
  ++browserDouble().htmlViewsAsked;
  return browserDouble().makeViews ? new RecordingHtmlView : nullptr;
}
