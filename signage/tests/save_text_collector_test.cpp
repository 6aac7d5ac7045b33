// A settings text that arrives in segments is collected whole until the
// sender pauses, and refused once it grows too long.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "signage/control/ControlPauses.h"
#include "signage/control/SaveTextCollector.h"
#include "toolkit/tests/support/LoadWait.h"

namespace {

using control::Collected;

class SaveTextCollector : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  void TearDown() override {
    if (writer_.joinable()) writer_.join();
    if (fds_[0] >= 0) close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  // Sends the segments from another thread, `gapMs` apart; closes after
  // them when `closeAfter`.
  void sendLater(std::vector<std::string> segments, int gapMs, bool closeAfter = false) {
    writer_ = std::thread([this, segments, gapMs, closeAfter] {
      for (const std::string& s : segments) {
        usleep(gapMs * 1000);
        ASSERT_EQ(write(fds_[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
      }
      if (closeAfter) {
        close(fds_[1]);
        fds_[1] = -1;
      }
    });
  }
  int reader() const { return fds_[0]; }
  // A fresh connection for the next case of a table.
  void reset() {
    TearDown();
    SetUp();
  }

  int fds_[2] = {-1, -1};
  std::thread writer_;
};

TEST_F(SaveTextCollector, SegmentsWithinThePauseMakeOneText) {
  std::string block = "SAVE_MACID_SETTING [netw";
  // Gaps far below the pause (as many times longer as the machine is busy),
  // so that a loaded machine cannot stretch one past it.
  sendLater({"ork]\nnetmode=\"3\"\n", "[group]\nplayername=\"x\"\n"}, 20);
  EXPECT_EQ(control::collectSaveText(reader(), &block, loadwait::scaledMs(2000)), Collected::kWhole);
  EXPECT_EQ(block, "SAVE_MACID_SETTING [network]\nnetmode=\"3\"\n[group]\nplayername=\"x\"\n");
}

TEST_F(SaveTextCollector, APauseEndsTheText) {
  // The sender stays connected and silent: only the pause can end it. What
  // comes afterwards is left for the next receive.
  std::string block = "SAVE_MACID_SETTING [network]\n";
  EXPECT_EQ(control::collectSaveText(reader(), &block, 50), Collected::kWhole);
  EXPECT_EQ(block, "SAVE_MACID_SETTING [network]\n");
  ASSERT_EQ(write(fds_[1], "QUERY", 5), 5);
  char buf[8];
  EXPECT_EQ(read(reader(), buf, sizeof buf), 5);  // left for the next receive
}

// After the sender's orderly close nothing more comes, as after its pause:
// whether what came is the whole text is the caller's to tell (a settings
// text by its rows), so the close is told apart from a failure.
TEST_F(SaveTextCollector, TheSendersCloseEndsTheText) {
  std::string block = "SAVE_MACID_SETTING ";
  sendLater({"[network]\n"}, 10, true);
  EXPECT_EQ(control::collectSaveText(reader(), &block, loadwait::scaledMs(5000)), Collected::kClosed);
  EXPECT_EQ(block, "SAVE_MACID_SETTING [network]\n");
}

// A settings text runs on while its rest keeps coming within the quiet
// time, wherever the sender paused; an end found in what came (here a NUL
// or a line "QUIT") stops it at once, and what follows the end was received
// but is left to the caller.
TEST_F(SaveTextCollector, TheTextRunsOnUntilQuietOrItsEnd) {
  const size_t npos = std::string::npos;
  const struct {
    const char* what;
    std::vector<std::string> segments;
    int gapMs;
    std::string block;
    size_t end;
  } cases[] = {
      {"pauses shorter than the quiet time", {"[server]\n", "[ftp]\n", "; the end\n"}, 400,
       "S [network]\n[server]\n[ftp]\n; the end\n", npos},
      {"a command at a line start", {"[server]\n", "QUIT\n"}, 20, "S [network]\n[server]\nQUIT\n", 21},
      {"a NUL", {std::string("[ftp]\n\0QUERY", 12)}, 20, std::string("S [network]\n[ftp]\n\0QUERY", 24), 18},
  };
  for (const auto& c : cases) {
    reset();
    std::string block = "S [network]\n";
    sendLater(c.segments, c.gapMs);
    size_t end = 0;
    control::TextEndScan scan(control::kUnknownTextStart);
    // A quiet time far beyond the gaps, however busy the machine.
    EXPECT_EQ(control::collectSaveText(reader(), &block, loadwait::scaledMs(3000), 1000, &scan, &end), Collected::kWhole) << c.what;
    EXPECT_EQ(block, c.block) << c.what;
    EXPECT_EQ(end, c.end) << c.what;
  }
  // An end already there when the collecting starts: nothing is waited for.
  reset();
  std::string block = "S [network]\nQUIT\n";
  size_t end = 0;
  control::TextEndScan scan(control::kUnknownTextStart);
  EXPECT_EQ(control::collectSaveText(reader(), &block, 60000, 1000, &scan, &end), Collected::kWhole);
  EXPECT_EQ(end, 12u);
}

// The server's text split in two at every byte, with its NUL and a STAT
// after it, and without either: the first part is what came before the
// collecting, the rest waits on the connection. Every split ends where the
// whole text does; rows that begin with command words never end it.
TEST_F(SaveTextCollector, ATextSplitAnywhereEndsWhereTheWholeTextEnds) {
  const std::string text =
      "SAVE_MACID_SETTING [network]\nnetmode=\"3\"\n[group]\nplayername=\"lobby\"\nSTATUS_URL=\"s\"\n"
      "RETRIES=\"3\"\nQUERYLOG=\"1\"\n[update]\nRESTART_AT=\"03:00\"\nupdateurl=\"http://u/\"\n";
  const struct {
    std::string sent;
    size_t end;
  } cases[] = {
      {text + std::string(1, '\0') + "STAT 2012,1,1,0,0,0,", text.size()},
      {text + "STAT 2012,1,1,0,0,0,", text.size()},
      {text, std::string::npos},
  };
  for (const auto& c : cases) {
    for (size_t at = 0; at <= c.sent.size(); ++at) {
      reset();
      std::string block = c.sent.substr(0, at);
      const std::string rest = c.sent.substr(at);
      ASSERT_EQ(write(fds_[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
      control::TextEndScan scan(control::kSaveTextStart);
      size_t end = 0;
      // The rest is already there: only its end or the quiet after it ends the collecting.
      ASSERT_EQ(control::collectSaveText(reader(), &block, 20, 1000, &scan, &end), Collected::kWhole) << at;
      ASSERT_EQ(end, c.end) << "split at " << at << " of " << c.sent;
      if (end == std::string::npos) EXPECT_EQ(scan.atPause(), std::string::npos) << at;
      EXPECT_EQ(block.substr(0, text.size()), text) << at;
    }
  }
}

// The client ending (its run flag cleared) stops the collecting even while
// the server keeps sending: the text is cut, not saved.
TEST_F(SaveTextCollector, AStopEndsTheCollectingWhileTheServerKeepsSending) {
  std::atomic<bool> stop{false};
  writer_ = std::thread([this, &stop] {
    for (int i = 0; i < 20; ++i) {
      usleep(50 * 1000);
      ASSERT_EQ(write(fds_[1], "x=\"1\"\n", 6), 6);
      if (i == 4) stop = true;
    }
  });
  std::string block = "S [network]\n";
  EXPECT_EQ(control::collectSaveText(reader(), &block, 60000, 1000, nullptr, nullptr, [&stop] { return stop.load(); }),
            Collected::kCut);
}

// A text that reaches the limit is refused at once, before its rest is
// read; its rest is then read and dropped up to its end, so that nothing of
// it is left to be read as commands.
TEST_F(SaveTextCollector, ATextOfTheLimitIsRefusedAndTheRestDrained) {
  const struct {
    size_t arriving;
    Collected result;
  } cases[] = {
      {1000 - 1, Collected::kWhole},
      {1000, Collected::kTooLong},
      {5000, Collected::kTooLong},
  };
  for (const auto& c : cases) {
    reset();
    std::string block = "S";
    // Already waiting when the collecting starts, so no pause can come
    // before it however slow the machine.
    const std::string rest(c.arriving - 1, 'x');
    ASSERT_EQ(write(fds_[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    control::TextEndScan scan(control::kUnknownTextStart);
    size_t end = 0;
    EXPECT_EQ(control::collectSaveText(reader(), &block, 100, 1000, &scan, &end), c.result) << c.arriving;
    if (c.result == Collected::kWhole) {
      EXPECT_EQ(block.size(), c.arriving);
    } else {
      EXPECT_EQ(control::skipTextRest(reader(), &block, 100, &scan, &end), Collected::kWhole) << c.arriving;
      EXPECT_EQ(end, std::string::npos) << c.arriving;
    }
    // Nothing of a refused text is left to be read as commands.
    char buf[8];
    EXPECT_EQ(recv(reader(), buf, sizeof buf, MSG_DONTWAIT), -1) << c.arriving;
  }
}

// The rest of a text too long is dropped up to its end, not up to a pause:
// a command after it (on its own line, or after a NUL) is the caller's at
// once, whatever the text held, and only what the end scan still looks at
// is kept, however long the text runs.
TEST_F(SaveTextCollector, TheRestOfATooLongTextEndsAtItsEndAndIsNotKept) {
  const std::string row = "RESTART_AT=\"03:00\"\nSTATUS_URL=\"s\"\n\n";
  std::string rows;
  while (rows.size() < 200 * 1000) rows += row;
  const struct {
    std::string after;
    std::string next;
  } cases[] = {
      {"STAT 2012,1,1,0,0,0,", "STAT 2012,1,1,0,0,0,"},
      {std::string("RETRIES=1\0QUERY", 15), std::string("\0QUERY", 6)},
      {"REST\r\n", "REST\r\n"},
  };
  for (const auto& c : cases) {
    reset();
    std::string block = "SAVE_MACID_SETTING [network]\n";
    writer_ = std::thread([this, &rows, &c] {
      const std::string sent = rows + c.after;
      for (size_t at = 0; at < sent.size(); at += 1000) {
        const size_t n = std::min<size_t>(1000, sent.size() - at);
        ASSERT_EQ(write(fds_[1], sent.data() + at, n), static_cast<ssize_t>(n));
      }
    });
    control::TextEndScan scan(control::kSaveTextStart);
    size_t end = 0;
    // A quiet time no loaded machine reaches: only the end can end it.
    ASSERT_EQ(control::collectSaveText(reader(), &block, 60000, 64 * 1024, &scan, &end), Collected::kTooLong);
    EXPECT_EQ(end, std::string::npos);
    EXPECT_EQ(control::skipTextRest(reader(), &block, 60000, &scan, &end), Collected::kWhole) << c.next;
    ASSERT_NE(end, std::string::npos) << c.next;
    EXPECT_LT(block.size(), 16u * 1024) << c.next;
    // The caller's: what came after the end, and what is still to be read.
    writer_.join();
    std::string next = block.substr(end);
    char buf[64];
    for (ssize_t got; (got = recv(reader(), buf, sizeof buf, MSG_DONTWAIT)) > 0;) next.append(buf, got);
    EXPECT_EQ(next, c.next);
  }
}

// The rest window (and the reconnect pause) is the box's 5 s unless a test's
// box names a shorter one: nothing else in the environment changes it.
TEST(ControlPause, FiveSecondsUnlessATestNamesAShorterOne) {
  const struct {
    const char* value;  // nullptr: unset
    int ms;
  } cases[] = {{nullptr, 5000}, {"", 5000}, {"2000", 2000}, {"1", 1}, {"5000", 5000}, {"5001", 5000},
               {"60000", 5000}, {"0", 5000}, {"-1", 5000}, {"2s", 5000}, {"x", 5000}};
  for (const auto& c : cases) {
    if (c.value)
      setenv("QJNBOX_CONTROL_PAUSE_MS", c.value, 1);
    else
      unsetenv("QJNBOX_CONTROL_PAUSE_MS");
    EXPECT_EQ(control::controlPauseMs(), c.ms) << (c.value ? c.value : "unset");
  }
  unsetenv("QJNBOX_CONTROL_PAUSE_MS");
}

}  // namespace
