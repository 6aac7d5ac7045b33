#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/CommandRunner.h"
#include "platform/DirectFbSystem.h"
#include "platform/LogWriter.h"
#include "platform/RcProtocolDevice.h"
#include "platform/RemoteFifo.h"
#include "toolkit/core/Message.h"
#include "toolkit/input/RemoteControl.h"
#include "toolkit/input/RemoteInput.h"
#include "toolkit/winsys/Timer.h"
#include "toolkit/winsys/WinSysApi.h"
#include "toolkit/UpperServices.h"
#include "toolkit/tests/support/CoreWinSys.h"
#include "toolkit/tests/support/LoadWait.h"
#include "toolkit/tests/support/UpperServicesDouble.h"

namespace {

using Key = std::tuple<int, intptr_t, intptr_t>;  // message, p1, p2

std::vector<Key>& sent() {
  static std::vector<Key> keys;
  return keys;
}

void recordKey(const Event& e) { sent().emplace_back(e.msg(), e[0], e[1]); }

class RemoteKeys : public CoreWinSys {
 protected:
  void SetUp() override {
    CoreWinSys::SetUp();
    Start();
    winSys_->SetKeyEvtHandler(recordKey);
    sent().clear();
    remote::resetForTest();
  }
  void TearDown() override {
    remote::resetForTest();
    CoreWinSys::TearDown();
  }
};

}  // namespace

TEST_F(RemoteKeys, TableRowsBecomeTheirMessages) {
  struct Case {
    int scanCode;
    Key want;
  } cases[] = {
      {0xF012, {zelMSG_KEY, 6, 0x3B}},     {0xF043, {zelMSG_KEY, 6, 0x3E}},
      {0xF027, {zelMSG_KEY, 6, 0x41}},     {0xF014, {zelMSG_KEYCTRL, 6, 0x44}},
      {0xF052, {zelMSG_KEYCTRL, 6, 0x3C}}, {0xF046, {zelMSG_KEYCTRL, 6, 0x49}},
      {0xF047, {zelMSG_KEYCTRL, 6, 0x51}}, {0xF042, {zelMSG_KEYCTRL, 6, 0x57}},
      {0x08, {zelMSG_KEY, 8, 8}},          {0xF002, {zelMSG_KEY, 1, 0xE048}},
      {0xF001, {zelMSG_KEY, 3, 0xE04D}},   {0xF00B, {zelMSG_KEY, 13, 13}},
      {0x09, {zelMSG_KEY, 9, 9}},
  };
  for (const Case& c : cases) {
    sent().clear();
    EXPECT_EQ(remote::handleScanCode(c.scanCode, 0), 1);
    EXPECT_EQ(sent(), std::vector<Key>{c.want}) << std::hex << c.scanCode;
  }
}

// An application puts its key hook in and takes it out (a clip starts and
// ends on the browser's thread) while the main loop sends keys through
// whichever hook is in (ThreadSanitizer).
TEST_F(RemoteKeys, TheKeyHookChangesOnAnotherThreadWhileKeysArrive) {
  const KeyEvtHandler other = [](const Event&) {};
  std::atomic<bool> started{false};
  std::thread app([&] {
    while (!started.load()) std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) winSys_->SetKeyEvtHandler(i % 2 ? recordKey : other);
    winSys_->SetKeyEvtHandler(recordKey);
  });
  started = true;
  for (int i = 0; i < 2000; ++i) ir_sendMessage(zelMSG_KEY, 0, 0);
  app.join();
  sent().clear();
  ir_sendMessage(zelMSG_KEY, 13, 13);
  EXPECT_EQ(sent(), std::vector<Key>{Key(zelMSG_KEY, 13, 13)});
}

TEST_F(RemoteKeys, UnknownScanCodesAreNotHandled) {
  for (int code : {0x1234, 0xF66D, 0xF00C, 0x0A}) EXPECT_EQ(remote::handleScanCode(code, 0), 0) << code;
  EXPECT_TRUE(sent().empty());
}

TEST_F(RemoteKeys, DigitsTypeLettersByRepeatedPresses) {
  // Each press: the digit, the time it arrives (ms) and the keys it sends,
  // '\b' standing for the backspace that removes the character the previous
  // press typed. `text` is what the focused field ends up holding.
  struct Press {
    char digit;
    uint32_t ms;
    const char* sends;
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
    std::string text;
  } cases[] = {
      {"2 2 2 within 1.2 s", {{'2', 5000, "2"}, {'2', 5500, "\ba"}, {'2', 6000, "\bb"}}, "b"},
      {"2 pause 2", {{'2', 5000, "2"}, {'2', 6300, "2"}}, "22"},
      {"pause of exactly 1200 ms", {{'2', 5000, "2"}, {'2', 6200, "2"}}, "22"},
      {"pause of 1199 ms", {{'2', 5000, "2"}, {'2', 6199, "\ba"}}, "a"},
      {"2 3", {{'2', 5000, "2"}, {'3', 5100, "3"}}, "23"},
      {"2 3 2 restarts", {{'2', 5000, "2"}, {'3', 5100, "3"}, {'2', 5200, "2"}}, "232"},
      {"2 eight times wraps",
       {{'2', 10, "2"},
        {'2', 20, "\ba"},
        {'2', 30, "\bb"},
        {'2', 40, "\bc"},
        {'2', 50, "\bA"},
        {'2', 60, "\bB"},
        {'2', 70, "\bC"},
        {'2', 80, "\b2"}},
       "2"},
      {"7 nine times", {}, "S"},
      {"7 ten times", {}, "7"},
      {"0 cycles blank", {{'0', 100, "0"}, {'0', 200, "\b "}}, " "},
      {"0 five times",
       {{'0', 100, "0"}, {'0', 200, "\b "}, {'0', 300, "\b_"}, {'0', 400, "\b-"}, {'0', 500, "\b\\"}},
       "\\"},
      {"1", {{'1', 100, "1"}, {'1', 200, "\b."}, {'1', 300, "\b/"}}, "/"},
      {"across the clock's wrap", {{'9', 0xFFFFFF00u, "9"}, {'9', 0x00000100u, "\bw"}}, "w"},
  };
  // "7" has nine characters: the tenth press comes back to the digit.
  static const char* const kSevens[] = {"7", "\bp", "\bq", "\br", "\bs", "\bP", "\bQ", "\bR", "\bS", "\b7"};
  for (int i = 0; i < 10; ++i) {
    const Press press{'7', static_cast<uint32_t>(1000 + 100 * i), kSevens[i]};
    if (i < 9) cases[7].presses.push_back(press);
    cases[8].presses.push_back(press);
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    remote::resetForTest();
    std::string text;
    for (size_t i = 0; i < c.presses.size(); ++i) {
      const Press& p = c.presses[i];
      SCOPED_TRACE("press " + std::to_string(i + 1));
      std::vector<Key> want;
      for (const char* ch = p.sends; *ch; ++ch) {
        if (*ch == '\b') {
          want.emplace_back(zelMSG_KEY, 8, 8);
          text.pop_back();
        } else {
          // The second code of a typed character is the digit's scan code.
          want.emplace_back(zelMSG_KEY, static_cast<signed char>(*ch), p.digit);
          text += *ch;
        }
      }
      sent().clear();
      EXPECT_EQ(remote::handleScanCode(p.digit, p.ms), 1);
      EXPECT_EQ(sent(), want);
    }
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(RemoteKeys, PowerKeyShutsDownAndRebootsOnlyAfterwards) {
  EXPECT_EQ(remote::handleScanCode(0xF00F, 0), 1);
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(shell_->Is_Exit());
  EXPECT_TRUE(ir_rebootPending());
  EXPECT_TRUE(platform::readLogLines(platform::kCommandLog).empty());
  ir_runPendingReboot();
  ir_runPendingReboot();
  EXPECT_EQ(platform::readLogLines(platform::kCommandLog), std::vector<std::string>{"reboot"});
}

namespace {

IDirectFB* startDirectFb() {
  static IDirectFB* dfb = [] {
    int argc = 1;
    char name[] = "remote_control_test";
    char* args[] = {name, nullptr};
    char** argv = args;
    IDirectFB* made = nullptr;
    if (DirectFBInit(&argc, &argv) != DFB_OK || platform::setDirectFbSystemOptions() != DFB_OK ||
        DirectFBCreate(&made) != DFB_OK)
      return static_cast<IDirectFB*>(nullptr);
    return made;
  }();
  return dfb;
}

// nxp_ir_read on a raw-mode remote, with what it printed.
class RemoteRead : public RemoteKeys {
 protected:
  void SetUp() override {
    RemoteKeys::SetUp();
    pgfx_dfb = startDirectFb();
    ASSERT_TRUE(pgfx_dfb);
    platform::setRemoteRawMode(true);
    ASSERT_EQ(nxp_ir_open(), 0);
    testdouble::upperCalls().clear();
  }
  void TearDown() override {
    testdouble::keyBeep = false;
    platform::setRemoteRawMode(false);
    RemoteKeys::TearDown();
    pgfx_dfb = nullptr;
  }
  void Send(const std::string& lines) {
    const unsigned long before = platform::remoteLinesTaken();
    int fd = open(root_.host(platform::kRemoteFifo).c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    close(fd);
    // Wait (bounded, longer on a busy machine) until the feed has taken
    // every line written.
    const unsigned long want = before + static_cast<unsigned long>(std::count(lines.begin(), lines.end(), '\n'));
    loadwait::eventually([want] { return platform::remoteLinesTaken() >= want; }, std::chrono::seconds(5),
                         std::chrono::milliseconds(10));
    ASSERT_GE(platform::remoteLinesTaken(), want);
  }
  int Read(std::string* out) {
    testing::internal::CaptureStdout();
    int code = nxp_ir_read();
    fflush(stdout);
    *out = testing::internal::GetCapturedStdout();
    return code;
  }
};

}  // namespace

TEST_F(RemoteRead, KeysQueuedBeforeTheWaitAreDropped) {
  Send("sym 0x31\nsym 0x32\n");
  std::string out;
  EXPECT_EQ(Read(&out), 0);
  EXPECT_EQ(out,
            "Removing additional command from queue\n"
            "Removing additional command from queue\n");
}

TEST_F(RemoteRead, EventsGiveScanCodesAndLines) {
  struct Case {
    const char* line;
    int code;
    const char* printed;
  } cases[] = {
      {"sym 0xF00B", 0xF00B, "g_event.input.flags&DIEF_KEYSYMBOL, key_symbol is 61451, input.key_id is 0\n"},
      {"id 0xF66B sym 0x41", 0xF052, " get Left= DIKI_KP_0--> 0xf052 STOP_SCANCODE DIKS_STOP \n"},
      {"id 0xF66D sym 0x41", 0x41, "g_event.input.flags&DIEF_KEYSYMBOL, key_symbol is 65, input.key_id is 63085\n"},
      {"id 0xF66D", 0xF66D, "g_event.input.flags&DIEF_KEYID, value is 63085\n"},
      {"release OK", 0, ""},
      {"button", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::thread press([&] {
      usleep(200 * 1000);
      Send(std::string(c.line) + "\n");
    });
    std::string out;
    EXPECT_EQ(Read(&out), c.code);
    press.join();
    EXPECT_EQ(out, c.printed);
  }
}

TEST_F(RemoteRead, KeyClickOnlyWhenTheFlagIsSet) {
  for (bool beep : {false, true}) {
    testdouble::keyBeep = beep;
    testdouble::upperCalls().clear();
    std::thread press([&] {
      usleep(200 * 1000);
      Send("OK\n");
    });
    std::string out;
    EXPECT_EQ(Read(&out), DIKS_OK);
    press.join();
    EXPECT_EQ(testdouble::upperCalls(), beep ? std::vector<std::string>{"beep 12"} : std::vector<std::string>{});
  }
}

TEST_F(RemoteRead, ReopeningReplacesTheBufferAndKeepsReading) {
  ASSERT_EQ(nxp_ir_open(), 0);
  std::thread press([&] {
    usleep(200 * 1000);
    Send("MENU\n");
  });
  std::string out;
  EXPECT_EQ(Read(&out), DIKS_MENU);
  press.join();
}

TEST_F(RemoteRead, WithoutDirectFbThereIsNoBufferAndReadsWaitEmpty) {
  pgfx_dfb = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_EQ(nxp_ir_open(), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("CreateInputEventBuffer() failed"), std::string::npos);
  std::string out;
  EXPECT_EQ(Read(&out), 0);
  EXPECT_EQ(out, "");
}

TEST_F(RemoteRead, AKeyPressedWhileTimersRanIsReadAndOneWhileAKeyWasHandledIsNot) {
  std::string out;
  EXPECT_EQ(Read(&out), 0);  // nothing pressed: the GUI thread goes on to its timers
  Send("sym 0x31\n");
  EXPECT_EQ(Read(&out), 0x31);
  EXPECT_EQ(out.find("Removing additional command from queue"), std::string::npos);
  // Pressed while the GUI thread handled that key: auto-repeat, dropped.
  Send("sym 0x32\n");
  EXPECT_EQ(Read(&out), 0);
  EXPECT_NE(out.find("Removing additional command from queue"), std::string::npos);
}

namespace {

std::atomic<size_t> g_keysSeen{0};

void recordAndCountKey(const Event& e) {
  recordKey(e);
  ++g_keysSeen;
}

struct TimerCount : Depute {
  std::atomic<int> fired{0};
  void Deliver(const Event& e) override {
    if (e.msg() == zelMSG_TIMER) ++fired;
  }
};

}  // namespace

// The real remote input in the main loop, keys released one per key wait as
// a person presses them.
TEST_F(RemoteRead, TheMainLoopFiresATimerAtItsPeriodAndStillReadsEveryKey) {
  platform::setRemoteRawMode(false);
  {
    std::ofstream protocol(root_.host(platform::kRcProtocolDevice));
  }
  remoteInputStart(*winSys_);
  winSys_->SetKeyEvtHandler(recordAndCountKey);
  g_keysSeen = 0;
  TimerCount timer;
  auto* view = new View(zelRect(0, 0, 9, 9), &timer);
  {
    WinSysLock lock;
    desktop_->Add(view);
    ASSERT_EQ(_Timer::GetTimer(view, 10), 0);  // every 100 ms
  }
  const std::vector<const char*> keys = {"sym 0xF002", "sym 0xF003", "sym 0xF00B"};
  std::thread person([&] {
    const auto start = std::chrono::steady_clock::now();
    for (const char* key : keys) {
      usleep(300 * 1000);
      Send(std::string(key) + "\n");
    }
    loadwait::eventually([&] { return g_keysSeen.load() >= keys.size(); }, std::chrono::seconds(30),
                         std::chrono::milliseconds(50));
    std::this_thread::sleep_until(start + std::chrono::seconds(3));
    zelWinSys_SetExit();
  });
  winSys_->HandleEvent();
  person.join();
  remoteInputStop();
  EXPECT_EQ(sent(), (std::vector<Key>{{zelMSG_KEY, 1, 0xE048}, {zelMSG_KEY, 2, 0xE050}, {zelMSG_KEY, 13, 13}}));
  // About 30 in 3 s; waits of a second between timer runs give about 3.
  EXPECT_GE(timer.fired.load(), 10);
}

namespace {

// Counts timer messages (delivered on the main loop's thread) for a thread
// that waits for them.
struct FireSignal : Depute {
  std::mutex mutex;
  std::condition_variable fired;
  int count = 0;
  void Deliver(const Event& e) override {
    if (e.msg() != zelMSG_TIMER) return;
    std::lock_guard<std::mutex> hold(mutex);
    ++count;
    fired.notify_all();
  }
  bool WaitFor(int n) {
    std::unique_lock<std::mutex> hold(mutex);
    return fired.wait_for(hold, loadwait::scaled(std::chrono::seconds(10)), [&] { return count >= n; });
  }
};

}  // namespace

// A page's timer chain: each timer fires once, the page's thread frees it,
// runs its script a while and takes the next one, when the main loop, which
// found no timer, has begun a key wait of a second. The new timer ends that
// wait and fires at its own time.
TEST_F(RemoteRead, ATimerTakenDuringAKeyWaitFiresAtItsTimeNotAtTheWaitsEnd) {
  platform::setRemoteRawMode(false);
  {
    std::ofstream protocol(root_.host(platform::kRcProtocolDevice));
  }
  remoteInputStart(*winSys_);
  FireSignal timer;
  auto* view = new View(zelRect(0, 0, 9, 9), &timer);
  {
    WinSysLock lock;
    desktop_->Add(view);
  }
  const zelHVIEW handle = reinterpret_cast<zelHVIEW>(static_cast<Pane*>(view));
  constexpr int kTimers = 5;
  std::atomic<long> lateMs{0};
  std::atomic<bool> allFired{true};
  std::thread page([&] {
    usleep(300 * 1000);  // the main loop waits for a key meanwhile
    for (int i = 1; i <= kTimers; ++i) {
      const auto taken = std::chrono::steady_clock::now();
      const int id = zelView_GetTimer(handle, 10);  // 100 ms
      if (id < 0 || !timer.WaitFor(i)) {
        allFired = false;
        break;
      }
      const auto late = std::chrono::steady_clock::now() - taken - std::chrono::milliseconds(100);
      lateMs += static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(late).count());
      zelView_ReleaseTimer(handle, id);
      usleep(150 * 1000);  // the script runs
    }
    zelWinSys_SetExit();
  });
  winSys_->HandleEvent();
  page.join();
  remoteInputStop();
  EXPECT_TRUE(allFired.load());
  // About 0 each; the end of a one-second wait would make it about 900 each.
  // A busy machine's main loop comes late to its cores, up to well below
  // what the waits' ends would make.
  EXPECT_LT(lateMs.load(), std::min(loadwait::scaledMs(1500), 3500));
}
