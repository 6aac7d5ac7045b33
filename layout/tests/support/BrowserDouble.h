// Recording double of the browser's upward calls for the layout tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layout/embed/PlugView.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/HtmlView.h"
#include "toolkit/core/Geometry.h"

// The document view of the tests: a 640 x 480 view showing the page from
// its top; it records the image loads it is asked for and answers them with
// loadResult.
class TestView : public _HtmlView {
 public:
  TestView() {
    m_rcView = zelRect(0, 0, 639, 479);
    m_rcPage = zelRect(0, 0, 639, 479);
    m_hWindow = reinterpret_cast<void*>(0x1234);
  }
  int loadTagImage(_TagBeh* element) override {
    loads.push_back(element);
    return loadResult;
  }
  std::vector<_TagBeh*> loads;
  int loadResult = 1;
};

// The calls a recording view took, one text each ("move 60 20").
using ViewCalls = std::vector<std::string>;

// A child document view that records create, link, m_fxnRePosSize and move.
class RecordingHtmlView : public TestView {
 public:
  int create(void* window, _HtmlView* parent, String name, String name2, long left, long top, long right, long bottom,
             void* port, long kind) override;
  void link(long xct, String url) override;
  int m_fxnRePosSize(long left, long top, long right, long bottom) override;
  void move(long x, long y) override;
  void setFocus() override;
  void redraw() override;
  ViewCalls calls;
};

// A plug-in view that records its six operations and move.
class RecordingPlugView : public _PlugView {
 public:
  int createWindow(void* window, _HtmlView* view, long left, long top, long right, long bottom, void* port) override;
  void setActiveFocus(int how) override;
  void load(long xct, String& url) override;
  void load(long xct) override;
  void setAttribute(_TagBeh* element) override;
  void updateWindow(int left, int top, int right, int bottom) override;
  void move(long x, long y) override;
  ViewCalls calls;
};

struct PostedMessage {
  void* handle;
  long id, p1, p2, p3, p4;
};

struct MessageDialog {
  zelRect rect;
  std::string title, text;
  int kind;
};

struct BrowserDouble {
  std::vector<PostedMessage> posted;
  // brMessageDlg calls and Update() runs.
  std::vector<MessageDialog> dialogs;
  int updates = 0;
  // The browser window: its view, shown flag and toolbar panel (0: none).
  intptr_t winView = 0;
  int winShown = 1;
  intptr_t toolbarPanel = 0;
  std::vector<void*> releasedScriptObjects;
  // Script texts run through zel_jsProcess with a context, and what a
  // test lets such a script do.
  std::vector<std::string> scripts;
  std::function<void(const std::string&)> onScript;
  long xct = 1;
  // The factories: the kinds asked of createPlugin, the child views asked
  // of newHtmlView; with makeViews false both answer null as the program's
  // stand-ins do.
  std::vector<int> pluginKinds;
  int htmlViewsAsked = 0;
  bool makeViews = true;
  void reset() { *this = BrowserDouble(); }
};

BrowserDouble& browserDouble();
