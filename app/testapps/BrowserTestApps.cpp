#include "app/testapps/BrowserTestApps.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "browser/load/PageLoad.h"
#include "browser/window/BrowserMessages.h"
#include "signage/messages/AppMessage.h"
#include "signage/startup/PrepareApps.h"
#include "webbase/net/Loader.h"

int startBrowserApps() {
  zelShell_AutoStart(zelAppNetworkLoader, 0, 0, 0, 0);
  return zelShell_ManualStartWithName(QTW, 0, 0, 0, 0, "QTW");
}

namespace {

// The test applications start beside the browser: on a loaded machine the
// browser may not have made its view within the shell's own wait (0.3 s),
// so the first message is tried again for up to about 40 s.
bool sendToBrowser(long id, intptr_t text) {
  constexpr int kTries = 100;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (sendAppMessage("QTW", id, text, -1, 1, 1)) return true;
    // The shell answers at once while no application has the name yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Hands the browser the URL to show and itself as the window to come back
// to, in the signage player's order.
void invokeBrowser(int index, zelHVIEW view, const std::string& url) {
  // Whoever times the page from here sees this line before the browser
  // answers; when tracing, with the moment on the box's clock, as the
  // page's "trace <xct> shown <µs>" lines give theirs.
  if (loadTraceOn())
    printf("testapp %d invoke sending %s at %lld\n", index, url.c_str(), traceClock());
  else
    printf("testapp %d invoke sending %s\n", index, url.c_str());
  fflush(stdout);
  char* copy = new char[url.size() + 1];
  memcpy(copy, url.c_str(), url.size() + 1);
  if (!sendToBrowser(BROWSER_LINK_NOTIFY, reinterpret_cast<intptr_t>(copy))) {
    delete[] copy;
    printf("testapp %d invoke: no browser\n", index);
    return;
  }
  sendAppMessage("QTW", BROWSER_INVOKE_NOTIFY, view, 0, 0, 0);
  printf("testapp %d invoke sent %s\n", index, url.c_str());
}

// A text a page script handed over, taken and freed: "(null)" when none.
std::string takeExecText(intptr_t p) {
  char* text = reinterpret_cast<char*>(p);
  std::string out = text ? text : "(null)";
  delete[] text;
  return out;
}

// Prints each BROWSER_EXEC_NOTIFY a page script sends it.
void execReceiver(int index, zelHPORT port) {
  tagMessage m;
  for (;;) {
    zelMsgPort_Get(port, &m);
    if (m.id == zelMSG_EXIT) return;
    if (m.id != BROWSER_EXEC_NOTIFY) continue;
    const std::string texts =
        takeExecText(m.p1) + "|" + takeExecText(m.p2) + "|" + takeExecText(m.p3) + "|" + takeExecText(m.p4);
    printf("testapp %d exec msg %d %s\n", index, m.id, texts.c_str());
    fflush(stdout);
  }
}

std::vector<std::string> urlsOf(const std::string& text) {
  std::vector<std::string> urls;
  std::istringstream in(text);
  for (std::string url; in >> url;) urls.push_back(url);
  return urls;
}

// Shows the browser again (message 20003) once the file `trigger` exists,
// looked for ten times a second: a test makes the file at the moment it
// wants another application to send it.
void showOnTrigger(int index, zelHPORT port, zelHVIEW view, const std::string& trigger) {
  const int timer = zelView_GetTimer(view, 10);
  tagMessage m;
  for (;;) {
    zelMsgPort_Get(port, &m);
    if (m.id == zelMSG_EXIT) return;
    if (m.id != zelMSG_TIMER || m.p1 != timer || access(trigger.c_str(), F_OK) != 0) continue;
    zelView_ReleaseTimer(view, timer);
    sendAppMessage("QTW", BROWSER_SHOW_NOTIFY, -1, -1, -1, -1);
    printf("testapp %d showon sent\n", index);
    fflush(stdout);
  }
}

}  // namespace

bool runBrowserTestApp(const std::string& kind, int index, zelHPORT port, zelHVIEW view, const std::string& text) {
  if (kind == "exec") {
    execReceiver(index, port);
    return true;
  }
  if (kind == "showon") {
    showOnTrigger(index, port, view, text);
    return true;
  }
  if (kind != "invoke") return false;
  // Several URLs: the next one goes out each time the browser hands back;
  // the word "show" in their place shows the browser again with no page
  // asked for (message 20003), as another application may.
  const std::vector<std::string> urls = urlsOf(text);
  size_t next = 0;
  const auto handOn = [&] {
    if (urls[next] != "show") {
      invokeBrowser(index, view, urls[next++]);
      return;
    }
    ++next;
    printf("testapp %d invoke sending show\n", index);
    fflush(stdout);
    sendAppMessage("QTW", BROWSER_SHOW_NOTIFY, -1, -1, -1, -1);
  };
  if (!urls.empty()) handOn();
  tagMessage m;
  for (;;) {
    zelMsgPort_Get(port, &m);
    if (m.id == zelMSG_EXIT) return true;
    if (m.id != BROWSER_RETURN_NOTIFY) continue;
    // A URL handed back is the receiver's to free.
    char* url = reinterpret_cast<char*>(m.p1);
    printf("testapp %d invoke msg %d %s %ld %ld %ld\n", index, m.id, url ? url : "0", static_cast<long>(m.p2),
           static_cast<long>(m.p3), static_cast<long>(m.p4));
    delete[] url;
    if (next < urls.size()) handOn();
  }
}
