// A document view of the browser window showing a page built from markup,
// with the script engine started: scripts run in the page's global, and
// what they post to the view's window is read back (location.href carries
// values out, as a page sends them to a server).
#pragma once

#include <string>
#include <vector>

#include "browser/script/ScriptEngine.h"
#include "browser/tests/support/BrowserWindowKit.h"
#include "browser/view/HtmlDocView.h"
#include "browser/window/BrowserMessages.h"
#include "document/page/HTMLPage.h"
#include "toolkit/winsys/Timer.h"
#include "webbase/markup/TagNames.h"

namespace scriptkit {

inline uint32_t& clock() {
  static uint32_t now = 1000;
  return now;
}
inline uint32_t testClock() { return clock(); }

struct Posted {
  long id;
  std::string text;  // the URL of a location message
  long p1, p2;
};

}  // namespace scriptkit

class ScriptPageKit : public BrowserWindowKit {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BrowserWindowKit::SetUp());
    _Timer::SetClockForTest(scriptkit::testClock);
    ASSERT_EQ(brjs_init(), 0);
    initPaser();
    view = new _HtmlDocView;
    view->create(reinterpret_cast<void*>(win->m_hView), nullptr, String(""), String(""), 0, 0, 1279, 719,
                 reinterpret_cast<void*>(win->m_hPort), kHtmlViewMain);
  }
  void TearDown() override {
    delete view;
    view = nullptr;
    drainPosted();
    brjs_uninit();
    _Timer::SetClockForTest(nullptr);
    BrowserWindowKit::TearDown();
  }

  // Shows a new page of markup in the view (the old one and its timers go).
  _HTMLPage* load(const std::string& markup, const char* url = "http://127.0.0.1/page.htm") {
    view->destoryDocument();
    view->m_szURL = url;
    auto* page = new _HTMLPage(view, String(markup.c_str()), String(url), String("text/html"));
    page->setXctID(win->getXctID());
    view->m_pDocument = page;
    page->parse();
    page->layout();
    page->createHtmlOBJ();
    return page;
  }
  _HTMLPage* page() const { return view->document(); }

  int run(const std::string& script) {
    return zel_jsProcess(page() ? page()->m_pJSContext : nullptr, script.data(), static_cast<long>(script.size()));
  }
  // The value of an expression as the page would send it: through
  // location.href; "<none>" when the script sent nothing.
  std::string value(const std::string& expression) {
    drainPosted();
    run("location.href = String(" + expression + ")");
    for (const scriptkit::Posted& p : drainPosted())
      if (p.id == BROWSER_LOCATION_NOTIFY) return p.text;
    return "<none>";
  }
  // What waits on the window's port; timer messages are handed to the view
  // (their scripts run), the rest only recorded.
  std::vector<scriptkit::Posted> drainPosted() {
    std::vector<scriptkit::Posted> out;
    tagMessage msg;
    while (zelMsgPort_Peek(win->m_hPort, &msg, 1)) {
      if (msg.id == zelMSG_TIMER && view && msg.view == view->m_hView) {
        view->msgProc(&msg);
        continue;
      }
      scriptkit::Posted p{msg.id, "", static_cast<long>(msg.p1), static_cast<long>(msg.p2)};
      if (msg.id == BROWSER_LOCATION_NOTIFY && msg.p1) {
        p.text = reinterpret_cast<const char*>(msg.p1);
        std::free(reinterpret_cast<void*>(msg.p1));
      }
      out.push_back(p);
    }
    return out;
  }
  // Moves the timer clock on and fires what is due.
  std::vector<scriptkit::Posted> advance(uint32_t ms) {
    scriptkit::clock() += ms;
    _Timer::Kick();
    return drainPosted();
  }
  std::vector<std::string> locations(const std::vector<scriptkit::Posted>& posted) {
    std::vector<std::string> out;
    for (const scriptkit::Posted& p : posted)
      if (p.id == BROWSER_LOCATION_NOTIFY) out.push_back(p.text);
    return out;
  }

  _HtmlDocView* view = nullptr;
};
