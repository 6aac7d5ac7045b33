/*
 * Runs small applications that print the keys and widget messages they receive. runInputTestApp
 * picks one by kind: runForm builds a view of its own with four widgets, runBroadcast puts a list
 * box in the given view and sends a key itself, the key kinds just focus the given view, and the
 * saver waits for the exit message before it works. printKeys is the loop shared by the broadcast
 * and key kinds. Where a focus is needed it is set before "ready" is printed, so a test can send
 * keys once it has read that line.
 */
#include "app/testapps/InputTestApps.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/CommandRunner.h"
#include "toolkit/core/Event.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/widgets/WidgetApi.h"
#include "toolkit/winsys/WinSys.h"

namespace {

void say(int index, const char* kind, const char* what) {
  printf("testapp %d %s %s\n", index, kind, what);
  fflush(stdout);
}

// Tests a whole range of ids, so it relies on the key messages lying between zelMSG_KEYCTRL and
// zelMSG_KEYOTHER.
bool isKey(int id) { return id == zelMSG_KEY || (id >= zelMSG_KEYCTRL && id <= zelMSG_KEYOTHER); }

// Keeps the GUI thread busy: 2 s, or, when the test names a gate file in
// QJNBOX_SLOWKEYS_GATE, until that file exists (at most 20 s), so the keys
// the test sends meanwhile surely arrive while the thread is busy.
void slowKeyHandler(const Event& e) {
  printf("slow handler msg %d p1 %ld\n", e.msg(), static_cast<long>(e[0]));
  fflush(stdout);
  const char* gate = getenv("QJNBOX_SLOWKEYS_GATE");
  if (!gate) {
    usleep(2000 * 1000);
    return;
  }
  // 2000 waits of 10 ms make the 20 s limit. The file is looked for before each wait, so one that
  // exists already causes no delay.
  for (int i = 0; i < 2000 && access(gate, F_OK) != 0; ++i) usleep(10 * 1000);
}

void printKeys(int index, const char* kind, zelHPORT port) {
  tagMessage m;
  for (;;) {
    zelMsgPort_Get(port, &m);
    if (m.id == zelMSG_EXIT) return;
    if (!isKey(m.id)) continue;
    printf("testapp %d %s msg %d p1 %ld p2 0x%lx\n", index, kind, m.id, static_cast<long>(m.p1),
           static_cast<unsigned long>(m.p2));
    fflush(stdout);
  }
}

// The widgets get the ids 1 to 4 in this order, and the focus chain in runForm depends on it.
struct Form {
  zelHVIEW field, button, list, combo;
};

Form makeForm(zelHVIEW view) {
  Form f;
  f.field = zelWidget_Create(2, view, 20, 20, 219, 39, 0, 0, 1, -1, -1, nullptr);
  f.button = zelWidget_Create(1, view, 20, 60, 119, 84, 0, 0, 2, -1, -1, nullptr);
  zelWidget_SetText(f.button, "OK");
  f.list = zelWidget_Create(4, view, 20, 100, 219, 179, 0, 0, 3, -1, -1, nullptr);
  f.combo = zelWidget_Create(5, view, 20, 200, 219, 219, 0, 0, 4, -1, -1, nullptr);
  for (const char* item : {"alpha", "beta", "gamma"}) {
    zelWidget_AddText(f.list, item);
    zelWidget_AddText(f.combo, item);
  }
  // Value 12 is the one runForm prints as the selection; it starts at 0.
  zelView_SetValue(f.combo, 12, 0);
  return f;
}

void runForm(int index, zelHPORT port) {
  zelHVIEW view = zelView_Create(reinterpret_cast<zelHVIEW>(Desktop::theDesktop()), 0, 0,
                                 WinSys::theWinSys()->ScreenWidth() - 1, WinSys::theWinSys()->ScreenHeight() - 1, port);
  Form f = makeForm(view);
  const zelHVIEW chain[] = {f.field, f.button, f.list, f.combo};
  // Takes a widget id, which is one more than the index: focus(3) reaches chain[2], the list. The
  // key step at the loop's end computes id % 4 + 1, so 1 leads to 2 and 4 wraps back to 1.
  auto focus = [&](int id) {
    zelWidget_SetFocus(chain[id - 1]);
    printf("testapp %d form focus %d\n", index, id);
    fflush(stdout);
  };
  focus(1);
  say(index, "form", "ready");
  tagMessage m;
  for (;;) {
    zelMsgPort_Get(port, &m);
    if (m.id == zelMSG_EXIT) break;
    if (m.id == zelMSG_PAINT && m.view == view) {
      // The view's own background, black, so a closed drop-down leaves nothing.
      zelHVIEWPORT vp = zelViewPort_CreateFromMessage(view, &m);
      zelViewPort_FillBackground(vp, 0);
      zelViewPort_Destroy(vp);
      continue;
    }
    if (m.id == zelMSG_PAINT || m.id == zelMSG_CREATE || m.id == zelMSG_TIMER || m.id == 0) continue;
    printf("testapp %d form msg %d p1 %ld\n", index, m.id, static_cast<long>(m.p1));
    // The text is read and printed before the field is emptied, so the next entry starts from
    // nothing.
    if (m.id == zelMSG_TEXTENTER) {
      char text[64];
      zelWidget_GetText(f.field, text, sizeof text);
      printf("testapp %d form text [%s]\n", index, text);
      zelWidget_SetText(f.field, "");
    }
    if (m.id == zelMSG_COMBOSELCHANGE)
      printf("testapp %d form selection %ld\n", index, static_cast<long>(zelView_GetValue(f.combo, 12)));
    fflush(stdout);
    // Tab (and the combo box's pass-on keys) move the focus to the next widget.
    if (m.id == zelMSG_KEY && m.p1 == 9 && m.p3 >= 1 && m.p3 <= 4) focus(static_cast<int>(m.p3 % 4 + 1));
  }
  // This view was created here, unlike the one runBroadcast is given, so it is destroyed here.
  zelView_Destroy(view);
}

void runBroadcast(int index, zelHPORT port, zelHVIEW view) {
  zelView_NewPosition(view, 0, 0, 239, 199);
  zelHVIEW list = zelWidget_Create(4, view, 20, 20, 219, 179, 0, 0, 3, -1, -1, nullptr);
  for (const char* item : {"alpha", "beta", "gamma"}) zelWidget_AddText(list, item);
  zelView_SetFocus(view);
  say(index, "broadcast", "ready");
  // The list box redraws its rows as it takes the key.
  tagMessage down{0, zelMSG_KEY, 2, 0xE050, 0, 0, 0};
  zelMsgPort_Send(&down);
  // Printed only after the send has returned; if the line is missing, the call has not come back.
  say(index, "broadcast", "sent");
  printKeys(index, "broadcast", port);
}

}  // namespace

bool runInputTestApp(const std::string& kind, int index, zelHPORT port, zelHVIEW view) {
  if (kind == "saver") {
    say(index, "saver", "ready");
    tagMessage m;
    do zelMsgPort_Get(port, &m);
    while (m.id != zelMSG_EXIT);
    // The pause and the sync put off the end on purpose: "saved" appears only if the process is
    // still running by then.
    usleep(500 * 1000);
    platform::runCommand("sync");
    say(index, "saver", "saved");
    return true;
  }
  if (kind == "form") {
    runForm(index, port);
    return true;
  }
  if (kind == "broadcast") {
    runBroadcast(index, port, view);
    return true;
  }
  if (kind != "keys" && kind != "slowkeys") return false;
  // Set before the focus and the "ready" line, so the first key a test sends already meets the
  // slow handler.
  if (kind == "slowkeys") WinSys::theWinSys()->SetKeyEvtHandler(slowKeyHandler);
  zelView_SetFocus(view);
  say(index, kind.c_str(), "ready");
  printKeys(index, kind.c_str(), port);
  return true;
}
