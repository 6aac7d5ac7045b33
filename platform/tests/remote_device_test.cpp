#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/AudioDevice.h"
#include "platform/DirectFbSystem.h"
#include "platform/LogWriter.h"
#include "platform/RcProtocolDevice.h"
#include "platform/RemoteFifo.h"
#include "platform/TempBoxRoot.h"
#include "toolkit/tests/support/LoadWait.h"

using namespace platform;

TEST(RemoteLine, ParsesEveryLineForm) {
  struct Case {
    const char* line;
    DFBInputEventType type;
    int flags;
    unsigned symbol;
    unsigned id;
  } cases[] = {
      {"sym 0xF00F", DIET_KEYPRESS, DIEF_KEYSYMBOL, 0xF00F, 0},
      {"id 0xF66B", DIET_KEYPRESS, DIEF_KEYID, 0, 0xF66B},
      {"id 0xF66B sym 0xF052", DIET_KEYPRESS, DIEF_KEYID | DIEF_KEYSYMBOL, 0xF052, 0xF66B},
      {"  sym 61455 \r", DIET_KEYPRESS, DIEF_KEYSYMBOL, 0xF00F, 0},
      {"OK", DIET_KEYPRESS, DIEF_KEYSYMBOL, DIKS_OK, 0},
      {"power", DIET_KEYPRESS, DIEF_KEYSYMBOL, DIKS_POWER, 0},
      {"MENU", DIET_KEYPRESS, DIEF_KEYSYMBOL, DIKS_MENU, 0},
      {"7", DIET_KEYPRESS, DIEF_KEYSYMBOL, '7', 0},
      {"release OK", DIET_KEYRELEASE, DIEF_KEYSYMBOL, DIKS_OK, 0},
      {"release id 0xF66E", DIET_KEYRELEASE, DIEF_KEYID, 0, 0xF66E},
      {"button", DIET_BUTTONPRESS, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DFBInputEvent e;
    ASSERT_TRUE(parseRemoteLine(c.line, &e));
    EXPECT_EQ(e.clazz, DFEC_INPUT);
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(static_cast<int>(e.flags), c.flags);
    if (c.flags & DIEF_KEYSYMBOL) {
      EXPECT_EQ(static_cast<unsigned>(e.key_symbol), c.symbol);
    }
    if (c.flags & DIEF_KEYID) {
      EXPECT_EQ(static_cast<unsigned>(e.key_id), c.id);
    }
  }
}

TEST(RemoteLine, RefusesLinesThatNameNoEvent) {
  for (const char* line : {"", "   ", "NO_SUCH_KEY", "sym", "sym 0xZZ", "sym 0x1 id", "key 5", "sym 0x100000000",
                           "button 2", "release", "OK OK"}) {
    DFBInputEvent e;
    EXPECT_FALSE(parseRemoteLine(line, &e)) << line;
  }
}

TEST(RcProtocolDevice, SelectingTheProtocolIsRecorded) {
  TempBoxRoot root;
  EXPECT_EQ(rcProtocolOpen(), -1);  // no driver
  ASSERT_TRUE(makeParentDirs(root.host(kRcProtocolDevice)));
  close(open(root.host(kRcProtocolDevice).c_str(), O_CREAT | O_WRONLY, 0644));
  int fd = rcProtocolOpen();
  ASSERT_GE(fd, 0);
  uint32_t value = 0x00E60842;
  EXPECT_EQ(rcProtocolIoctl(fd, kRcSelectProtocol, &value), 0);
  EXPECT_EQ(rcProtocolIoctl(fd, 0x80041C01UL, &value), -1);
  rcProtocolClose(fd);
  EXPECT_EQ(rcProtocolIoctl(fd, kRcSelectProtocol, &value), -1);
  EXPECT_EQ(readLogLines(kDeviceLog), std::vector<std::string>{"rc-protocol 0x00e60842"});
}

TEST(AudioDevice, KeyClickIsRecorded) {
  TempBoxRoot root;
  int handle = 0;
  ASSERT_EQ(tmdlAudioIO_OpenM(&handle, 0), 0);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(tmdlAudioIO_AudioBeep(handle, 12), 0);
  EXPECT_EQ(readLogLines(kDeviceLog), std::vector<std::string>{"beep 12"});
}

namespace {

// One DirectFB for the whole program, as the box has.
IDirectFB* directFb() {
  static IDirectFB* dfb = [] {
    int argc = 1;
    char name[] = "remote_device_test";
    char* args[] = {name, nullptr};
    char** argv = args;
    IDirectFB* made = nullptr;
    if (DirectFBInit(&argc, &argv) != DFB_OK || setDirectFbSystemOptions() != DFB_OK ||
        DirectFBCreate(&made) != DFB_OK)
      return static_cast<IDirectFB*>(nullptr);
    return made;
  }();
  return dfb;
}

// A key press the test makes right after the next key wait of the buffer
// made through lateKeyDirectFb() has ended, before that wait returns.
typedef DFBResult (*WaitFn)(IDirectFBEventBuffer*, unsigned int, unsigned int);
WaitFn g_realWait = nullptr;
std::function<void()> g_afterNextKeyWait;

DFBResult waitThenPress(IDirectFBEventBuffer* thiz, unsigned int seconds, unsigned int ms) {
  DFBResult result = g_realWait(thiz, seconds, ms);
  if (seconds > 0 && g_afterNextKeyWait) {
    std::function<void()> press = std::move(g_afterNextKeyWait);
    g_afterNextKeyWait = nullptr;
    press();
  }
  return result;
}

DFBResult createLateKeyBuffer(IDirectFB*, IDirectFBEventBuffer** buffer) {
  DFBResult result = directFb()->CreateEventBuffer(directFb(), buffer);
  if (result == DFB_OK) {
    g_realWait = (*buffer)->WaitForEventWithTimeout;
    (*buffer)->WaitForEventWithTimeout = waitThenPress;
  }
  return result;
}

// DirectFB whose event buffers come with the waiting hook above.
IDirectFB* lateKeyDirectFb() {
  static IDirectFB hooked = [] {
    IDirectFB copy = *directFb();
    copy.CreateEventBuffer = createLateKeyBuffer;
    return copy;
  }();
  return &hooked;
}

class RemoteFeed : public ::testing::Test {
 protected:
  void TearDown() override {
    if (buffer_) buffer_->Release(buffer_);
    setRemoteRawMode(false);
    g_afterNextKeyWait = nullptr;
  }
  void Open(bool raw, IDirectFB* (*dfb)() = directFb) {
    ASSERT_TRUE(directFb());
    setRemoteRawMode(raw);
    ASSERT_EQ(createRemoteEventBuffer(dfb(), &buffer_), DFB_OK);
  }
  // Writes the lines and waits until the feed has read them.
  void Send(const std::string& lines) {
    const unsigned long before = remoteLinesTaken();
    int fd = open(root_.host(kRemoteFifo).c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    close(fd);
    // Wait (bounded, scaled by the machine's load) until the feed has taken
    // every line written.
    const unsigned long want = before + static_cast<unsigned long>(std::count(lines.begin(), lines.end(), '\n'));
    loadwait::eventually([&] { return remoteLinesTaken() >= want; }, std::chrono::seconds(5));
    ASSERT_GE(remoteLinesTaken(), want);
  }
  // The symbol of the event a wait of `seconds`/`ms` gives, or -1 for none.
  int Take(unsigned seconds, unsigned ms) {
    buffer_->WaitForEventWithTimeout(buffer_, seconds, ms);
    if (buffer_->HasEvent(buffer_) != DFB_OK) return -1;
    DFBEvent e;
    buffer_->GetEvent(buffer_, &e);
    return e.input.key_symbol;
  }

  TempBoxRoot root_;
  IDirectFBEventBuffer* buffer_ = nullptr;
};

}  // namespace

TEST_F(RemoteFeed, ReleasesOneQueuedKeyPerKeyWaitAndNoneOnDrainWaits) {
  Open(false);
  Send("sym 0x31\nnot a key\nsym 0x32\n");
  EXPECT_EQ(Take(0, 1), -1);
  EXPECT_EQ(Take(1, 0), 0x31);
  EXPECT_EQ(Take(0, 1), -1);
  EXPECT_EQ(Take(1, 0), 0x32);
  EXPECT_EQ(Take(1, 0), -1);  // a second's wait with nothing pressed
}

TEST_F(RemoteFeed, KeyPressedDuringTheWaitEndsIt) {
  Open(false);
  std::thread press([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Send("OK\n");
  });
  // A wait of a second, as many times longer as the machine is busy (the
  // press may come that much later); the press ends it well before its end.
  const auto wait = loadwait::scaled(std::chrono::seconds(1));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Take(static_cast<unsigned>(wait.count() / 1000), static_cast<unsigned>(wait.count() % 1000)), DIKS_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, wait * 9 / 10);
  press.join();
}

TEST_F(RemoteFeed, RawModeQueuesEverythingAtOnce) {
  Open(true);
  Send("sym 0x31\nsym 0x32\n");
  EXPECT_EQ(Take(0, 1), 0x31);
  EXPECT_EQ(Take(0, 1), 0x32);
  EXPECT_EQ(Take(0, 1), -1);
}

TEST_F(RemoteFeed, ReleasingTheBufferStopsTheFeed) {
  Open(false);
  buffer_->Release(buffer_);
  buffer_ = nullptr;
  // Nobody reads the FIFO any more.
  EXPECT_LT(open(root_.host(kRemoteFifo).c_str(), O_WRONLY | O_NONBLOCK), 0);
}

// A line longer than 4 KiB is dropped whole, up to its line feed, however the
// reads cut it: nothing of its tail is read as a line of its own. A line of
// exactly 4096 bytes still counts.
TEST_F(RemoteFeed, OverLongLinesAreDroppedWhole) {
  struct Case {
    const char* name;
    std::string line;
    int key;  // what the next key wait gives, -1 none
  } cases[] = {
      {"4096 bytes", std::string(4094, ' ') + "OK", DIKS_OK},
      {"a key behind 4097 bytes", std::string(4097, 'x') + std::string(1000, ' ') + "OK", -1},
      {"a key behind 20000 bytes", std::string(20000, 'x') + " sym 0x31", -1},
  };
  Open(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Send(c.line + "\nsym 0x32\n");
    if (c.key != -1) {
      EXPECT_EQ(Take(1, 0), c.key);
    }
    EXPECT_EQ(Take(1, 0), 0x32);
    EXPECT_EQ(Take(0, 1), -1);
  }
}

// A key that arrives after a key wait has timed out, but before that wait has
// returned, is not left in the buffer for the reader's next drain (which
// throws away what it finds): the next key wait gets it.
TEST_F(RemoteFeed, KeyArrivingAsTheWaitEndsGoesToTheNextWait) {
  Open(false, lateKeyDirectFb);
  g_afterNextKeyWait = [this] { Send("OK\n"); };
  EXPECT_NE(buffer_->WaitForEventWithTimeout(buffer_, 1, 0), DFB_OK);
  EXPECT_EQ(Take(0, 1), -1);
  EXPECT_EQ(Take(1, 0), DIKS_OK);
  EXPECT_EQ(Take(0, 1), -1);
}
