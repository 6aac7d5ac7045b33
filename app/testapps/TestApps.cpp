// The test applications of the system tests, started in place of the box's
// own applications when the environment variable QJNBOX_TEST_APPS is set: a
// comma-separated list, each item KIND or KIND:NUMBER, each started with
// zelShell_AutoStart in list order (KIND:TEXT items keep the text after the
// first colon as well):
//   box         the box's own applications, as without the variable
//   browser     the network loader "LOADER" and the browser "QTW" (started
//               when first called)
//   idle        port and hidden view, registers, waits for zelMSG_EXIT
//   quit:MS     as idle, and calls zelShell_Exit MS milliseconds after it
//               registered (a timer of the view)
//   timer:TICKS a timer of TICKS x 10 ms; counts its messages for 3 s,
//               releases it and counts 1 s more, then waits for zelMSG_EXIT
//   worker      a worker thread that returns 7; waits for zelMSG_THREADEND
//               and releases the thread
//   deaf        registers a view, then never takes a message again
//   (and the remote-input applications of InputTestApps.h, the
//   control-server client with its partners of SignageTestApps.h, and the
//   player's job driver "jobs" of JobTestApps.h, and the browser's invoker
//   "invoke:URL", the receiver "exec" and "showon:PATH" of BrowserTestApps.h)
// Each application prints "testapp <index> <kind> ..." lines, the last one
// "testapp <index> <kind> ended" as its entry returns; <index> is the item's
// place in the list.
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/core/Message.h"
#include "app/testapps/BrowserTestApps.h"
#include "app/testapps/DrawTestApps.h"
#include "app/testapps/InputTestApps.h"
#include "app/testapps/JobTestApps.h"
#include "app/testapps/SignageTestApps.h"
#include "app/testapps/TestApps.h"
#include "signage/startup/PrepareApps.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

struct TestApp {
  std::string kind;
  long number = 0;
  std::string text;  // what follows the first colon
};

std::vector<TestApp>& apps() {
  static std::vector<TestApp> list;
  return list;
}

// What the timer application's clock thread sends it.
constexpr int kMsgMeasured = 30001;
constexpr int kMsgAfterRelease = 30002;

std::vector<TestApp> parse(const char* text) {
  std::vector<TestApp> out;
  std::string all(text);
  size_t pos = 0;
  while (pos <= all.size()) {
    size_t comma = all.find(',', pos);
    std::string item = all.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    if (!item.empty()) {
      TestApp app;
      size_t colon = item.find(':');
      app.kind = item.substr(0, colon);
      if (colon != std::string::npos) {
        app.number = strtol(item.c_str() + colon + 1, nullptr, 10);
        app.text = item.substr(colon + 1);
      }
      out.push_back(app);
    }
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return out;
}

int workerBody(void*) {
  usleep(50 * 1000);
  return 7;
}

// Tells the timer application when its 3 s are over and 1 s after that.
int timerClock(void* view) {
  usleep(3000 * 1000);
  tagMessage msg{reinterpret_cast<zelHVIEW>(view), kMsgMeasured, 0, 0, 0, 0, 0};
  zelMsgPort_Send(&msg);
  usleep(1000 * 1000);
  msg.id = kMsgAfterRelease;
  zelMsgPort_Send(&msg);
  return 0;
}

// Takes messages until zelMSG_EXIT; `onMessage` sees every other one.
template <class F>
void messageLoop(zelHPORT port, F onMessage) {
  tagMessage msg;
  for (;;) {
    zelMsgPort_Get(port, &msg);
    if (msg.id == zelMSG_EXIT) return;
    onMessage(msg);
  }
}

void runApp(int index) {
  if (index < 0 || index >= static_cast<int>(apps().size())) return;
  const TestApp& app = apps()[index];
  const char* kind = app.kind.c_str();
  zelHPORT port = zelMsgPort_Create();
  zelHVIEW view = zelView_Create(0, 0, 0, 10, 10, port);
  std::string name = signageAppName(app.kind);
  if (name.empty()) name = "testapp" + std::to_string(index);
  int id = zelShell_RegApp(view, name.c_str());
  printf("testapp %d %s registered id %d\n", index, kind, id);
  fflush(stdout);

  if (app.kind == "deaf") {
    for (;;) pause();
  }
  if (runInputTestApp(app.kind, index, port, view) || runDrawTestApp(app.kind, index, port, view) ||
      runSignageTestApp(app.kind, index, port) ||
      runJobTestApp(app.kind, index, port, view, boxOwnsPlayer()) ||
      runBrowserTestApp(app.kind, index, port, view, app.text)) {
    // ran until zelMSG_EXIT
  } else if (app.kind == "quit") {
    int timer = zelView_GetTimer(view, static_cast<int>(app.number / 10));
    messageLoop(port, [&](const tagMessage& m) {
      if (m.id == zelMSG_TIMER && m.p1 == timer) {
        zelView_ReleaseTimer(view, timer);
        printf("testapp %d %s calls zelShell_Exit\n", index, kind);
        fflush(stdout);
        zelShell_Exit();
      }
    });
  } else if (app.kind == "timer") {
    int timer = zelView_GetTimer(view, static_cast<int>(app.number));
    zelHTHREAD clock = zelThread_Create(0, timerClock, 0x4000, reinterpret_cast<void*>(view));
    int fired = 0;
    int afterRelease = 0;
    bool released = false;
    messageLoop(port, [&](const tagMessage& m) {
      if (m.id == zelMSG_TIMER && m.p1 == timer) {
        (released ? afterRelease : fired)++;
      } else if (m.id == kMsgMeasured) {
        zelView_ReleaseTimer(view, timer);
        released = true;
        printf("testapp %d %s fired %d in 3 s\n", index, kind, fired);
        fflush(stdout);
      } else if (m.id == kMsgAfterRelease) {
        printf("testapp %d %s fired %d after release\n", index, kind, afterRelease);
        fflush(stdout);
      }
    });
    while (clock && !zelThread_Release(clock)) usleep(10 * 1000);
  } else if (app.kind == "worker") {
    zelHTHREAD thread = zelThread_Create(view, workerBody, 0x4000, nullptr);
    printf("testapp %d %s created 0x%lx\n", index, kind, static_cast<unsigned long>(thread));
    fflush(stdout);
    messageLoop(port, [&](const tagMessage& m) {
      if (m.id != zelMSG_THREADEND) return;
      int result = zelThread_GetResult(m.p1);
      while (!zelThread_Release(m.p1)) usleep(10 * 1000);
      printf("testapp %d %s threadend 0x%lx result %d released\n", index, kind,
             static_cast<unsigned long>(m.p1), result);
      fflush(stdout);
    });
  } else {
    messageLoop(port, [](const tagMessage&) {});
  }
  printf("testapp %d %s got zelMSG_EXIT %d\n", index, kind, zelMSG_EXIT);
  fflush(stdout);
  zelView_Destroy(view);
  zelMsgPort_Destroy(port);
  // Last, after the application let go of everything: a test that sees it
  // knows the entry returned instead of being abandoned at shut-down.
  printf("testapp %d %s ended\n", index, kind);
  fflush(stdout);
}

// Entries know their place in the list by their own address: the shell
// starts an entry without arguments, and the registry's ids also count the
// box's own applications when the list holds "box".
template <int I>
void entryAt() {
  runApp(I);
}

template <int... I>
constexpr std::array<zelAppEntry, sizeof...(I)> entryTable(std::integer_sequence<int, I...>) {
  return {entryAt<I>...};
}

constexpr auto kEntries = entryTable(std::make_integer_sequence<int, 32>());

}  // namespace

bool boxOwnsPlayer() {
  for (const TestApp& app : apps())
    if (app.kind == "box") return true;
  return false;
}

int startTestApps(const char* list) {
  apps() = parse(list);
  int result = 0;
  for (size_t i = 0; i < apps().size(); ++i) {
    const std::string& kind = apps()[i].kind;
    if (!signageAppWanted(kind)) {
      printf("testapp %zu %s not started\n", i, kind.c_str());
      continue;
    }
    printf("testapp %zu %s starting\n", i, kind.c_str());
    fflush(stdout);
    if (kind == "box") {
      result = zelShell_PrepareBoxApps();
      continue;
    }
    if (kind == "browser") {
      result = startBrowserApps();
      continue;
    }
    if (i >= kEntries.size()) {
      printf("testapp %zu %s: too many test applications\n", i, kind.c_str());
      continue;
    }
    zelAppEntry entry = signageEntry(kind);
    result = zelShell_AutoStart(entry ? entry : kEntries[i], 0, 0, 0, 0);
  }
  fflush(stdout);
  return result;
}
