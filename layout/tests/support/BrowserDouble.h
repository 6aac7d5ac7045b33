// Recording double of the browser's upward calls for the layout tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
  void reset() { *this = BrowserDouble(); }
};

BrowserDouble& browserDouble();
