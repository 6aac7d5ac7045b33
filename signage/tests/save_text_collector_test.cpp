// A settings text that arrives in segments is collected whole until the
// sender pauses, and refused once it grows too long.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "signage/control/SaveTextCollector.h"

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
  // Gaps far below the pause, so that a loaded machine cannot stretch one
  // past it.
  sendLater({"ork]\nnetmode=\"3\"\n", "[group]\nplayername=\"x\"\n"}, 20);
  EXPECT_EQ(control::collectSaveText(reader(), &block, 2000), Collected::kWhole);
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

// A close before the pause cuts the text: what came is not the whole text
// and must not be saved as if it were.
TEST_F(SaveTextCollector, TheSendersCloseCutsTheText) {
  std::string block = "SAVE_MACID_SETTING ";
  sendLater({"[network]\n"}, 10, true);
  EXPECT_EQ(control::collectSaveText(reader(), &block, 5000), Collected::kCut);
  EXPECT_EQ(block, "SAVE_MACID_SETTING [network]\n");
}

// A settings text runs on while its rest keeps coming within the quiet
// time, wherever the sender paused; an end found in what came (here a NUL
// or a line "QUIT") stops it at once, and what follows the end was received
// but is left to the caller.
TEST_F(SaveTextCollector, TheTextRunsOnUntilQuietOrItsEnd) {
  const size_t npos = std::string::npos;
  const control::TextEndIn endOf = [](const std::string& b) {
    const size_t nul = b.find('\0');
    return nul != npos ? nul : b.find("\nQUIT") == npos ? npos : b.find("\nQUIT") + 1;
  };
  const struct {
    const char* what;
    std::vector<std::string> segments;
    int gapMs;
    std::string block;
    size_t end;
  } cases[] = {
      {"pauses shorter than the quiet time", {"[server]\n", "[ftp]\n", "; the end\n"}, 400,
       "S [network]\n[server]\n[ftp]\n; the end\n", npos},
      {"a command at a line start", {"[server]\n", "QUIT"}, 20, "S [network]\n[server]\nQUIT", 21},
      {"a NUL", {std::string("[ftp]\n\0QUERY", 12)}, 20, std::string("S [network]\n[ftp]\n\0QUERY", 24), 18},
  };
  for (const auto& c : cases) {
    reset();
    std::string block = "S [network]\n";
    sendLater(c.segments, c.gapMs);
    size_t end = 0;
    // A quiet time far beyond the gaps.
    EXPECT_EQ(control::collectSaveText(reader(), &block, 3000, 1000, endOf, &end), Collected::kWhole) << c.what;
    EXPECT_EQ(block, c.block) << c.what;
    EXPECT_EQ(end, c.end) << c.what;
  }
  // An end already there when the collecting starts: nothing is waited for.
  reset();
  std::string block = "S [network]\nQUIT";
  size_t end = 0;
  EXPECT_EQ(control::collectSaveText(reader(), &block, 60000, 1000, endOf, &end), Collected::kWhole);
  EXPECT_EQ(end, 12u);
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
  EXPECT_EQ(control::collectSaveText(reader(), &block, 60000, 1000, {}, nullptr, [&stop] { return stop.load(); }),
            Collected::kCut);
}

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
    EXPECT_EQ(control::collectSaveText(reader(), &block, 100, 1000), c.result) << c.arriving;
    if (c.result == Collected::kWhole) {
      EXPECT_EQ(block.size(), c.arriving);
    }
    // Nothing of a refused text is left to be read as commands.
    char buf[8];
    EXPECT_EQ(recv(reader(), buf, sizeof buf, MSG_DONTWAIT), -1) << c.arriving;
  }
}

}  // namespace
