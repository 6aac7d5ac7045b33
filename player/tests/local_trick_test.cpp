// Local playback of a transport stream made by ffmpeg (one video, two audio
// streams) on the simulated decoder: trick speeds as the provider sees them,
// the move to the second audio stream, a file chosen from the media list and
// played by the command loop, and the index that the feeder follows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/LogWriter.h"
#include "platform/MediaDecoder.h"
#include "platform/TempBoxRoot.h"
#include "platform/VideoProvider.h"
#include "player/core/CommandLine.h"
#include "player/core/PlayerControl.h"
#include "player/local/IndexFile.h"
#include "player/local/MediaPlayback.h"
#include "player/local/MediaSelect.h"
#include "player/local/TrickMode.h"
#include "player/state/AppControlInfo.h"
#include "player/tests/support/MediaBox.h"
#include "player/tests/support/TestPrograms.h"
#include "toolkit/tests/support/LoadWait.h"

namespace {

constexpr const char* kClip = "/media/disk/two.ts";
// 522 whole transport packets of 188 bytes. The index tests place their records at multiples of
// this size, and a repeated record adds exactly this much to the bytes fed.
constexpr int kPiece = 98136;

bool waitFor(const std::function<bool()>& condition) {
  return loadwait::eventually(condition, std::chrono::seconds(30));
}

// Lines keep the order of the log, so back() of the result is the latest match.
std::vector<std::string> logLinesWith(const char* log, const std::string& word) {
  std::vector<std::string> out;
  for (const std::string& l : platform::readLogLines(log))
    if (l.find(word) != std::string::npos) out.push_back(l);
  return out;
}

// The search moves on by one character after a match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t countOf(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// The bytes the feeder wrote into the DVR device, from its last close.
long long dvrBytes() {
  const std::vector<std::string> closes = logLinesWith(platform::kDemuxLog, "dvr0 close");
  // -1 means that no close was logged. It differs from every real byte count, so a comparison with
  // the file size fails instead of passing by chance.
  if (closes.empty()) return -1;
  return std::stoll(closes.back().substr(closes.back().rfind(' ') + 1));
}

// Gives each test a started box with a fresh clip in it. The tests check playback from outside,
// through the device logs, stdout and the shared appControlInfo. A fatal failure in SetUp makes
// gtest skip the test body.
class LocalPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    box_.start();
    host_ = box_.root().host(kClip);
    std::filesystem::create_directories(std::filesystem::path(host_).parent_path());
    ASSERT_EQ(testdouble::runProgram({"/usr/bin/ffmpeg", "-hide_banner", "-nostdin", "-y", "-f", "lavfi", "-i",
                                      "testsrc=size=160x120:rate=25:duration=4", "-f", "lavfi", "-i",
                                      "sine=frequency=440:duration=4", "-f", "lavfi", "-i",
                                      "sine=frequency=880:duration=4", "-map", "0", "-map", "1", "-map", "2",
                                      "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts", host_},
                                     folder_.path() + "/ffmpeg.log", 120),
              0);
    // Taken after ffmpeg has finished, as the reference for the bytes that must reach the DVR
    // device.
    size_ = static_cast<long long>(std::filesystem::file_size(host_));
    appControlInfo.streamType = 1;
  }
  void TearDown() override {
    // Some tests stop playback themselves or let it run to its end, so it is stopped here only if
    // still active.
    if (appControlInfo.mediaInfo.active) media_stopPlayback();
    // The index setting lives outside the fixture and would otherwise carry over into the next
    // test with a descriptor already closed.
    media_setIndexFile(-1);
  }
  void start() {
    media_findServices(kClip, 1);
    ASSERT_EQ(media_startPlayback(kClip, 0, 0, 0), 1);
  }

  testdouble::MediaBox box_;
  testdouble::TempFolder folder_;
  std::string host_;
  long long size_ = 0;
};

// Steps build on each other: each one starts from the speed and direction the step before it left,
// so their order in the table matters.
struct SpeedStep {
  const char* what;
  std::function<void()> op;
  int speed;
  int direction;
  const char* lastSpeed;  // the provider's last "SetSpeed" line afterwards
};

TEST_F(LocalPlayback, TrickSpeedStepsReachTheProvider) {
  start();
  // Speed 5 is normal. Seven increases from 5 give 12, the upper limit. Forward, three decreases
  // from 2 stop at 1; backward, four decreases from 8 give 7, 6, 6, 6. The provider gets a factor
  // instead of the step: 2 becomes 0.125, 7 becomes 4, and both 12 forward and 6 backward become
  // 5.
  const std::vector<SpeedStep> steps = {
      {"on at normal speed", [] { media_setTrickModeActive(1); }, 5, 1, "SetSpeed 1.000000"},
      {"up to 12", [] { for (int i = 0; i < 7; ++i) media_increaseTrickModeSpeed(); }, 12, 1, "SetSpeed 5.000000"},
      {"no higher than 12", [] { media_increaseTrickModeSpeed(); }, 12, 1, "SetSpeed 5.000000"},
      {"smooth fourfold", [] { media_setTrickModeSpeed(7); }, 7, 1, "SetSpeed 4.000000"},
      {"set slow", [] { media_setTrickModeSpeed(2); }, 2, 1, "SetSpeed 0.125000"},
      {"down to 1 forward", [] { for (int i = 0; i < 3; ++i) media_decreaseTrickModeSpeed(); }, 1, 1,
       "SetSpeed 0.062500"},
      {"backward raises to 5", [] { media_setTrickModeDirection(2); }, 5, 2, "SetSpeed 5.000000"},
      {"unknown direction ignored", [] { media_setTrickModeDirection(3); }, 5, 2, "SetSpeed 5.000000"},
      {"down to 6 backward", [] { media_setTrickModeSpeed(8); for (int i = 0; i < 4; ++i) media_decreaseTrickModeSpeed(); },
       6, 2, "SetSpeed 5.000000"},
      {"off returns to 5", [] { media_setTrickModeActive(0); }, 5, 1, "SetSpeed 1.000000"},
  };
  for (const SpeedStep& s : steps) {
    SCOPED_TRACE(s.what);
    s.op();
    EXPECT_EQ(appControlInfo.mediaInfo.trickModeSpeed, s.speed);
    EXPECT_EQ(appControlInfo.mediaInfo.trickDirection, s.direction);
    const std::vector<std::string> speeds = logLinesWith(platform::kProviderLog, " SetSpeed ");
    ASSERT_FALSE(speeds.empty());
    // Only the part from "SetSpeed" on is compared, which leaves out whatever the log puts before
    // it. A step that changes nothing passes because the line of the step before is still the
    // last.
    EXPECT_EQ(speeds.back().substr(speeds.back().find("SetSpeed")), s.lastSpeed);
  }
  EXPECT_EQ(appControlInfo.mediaInfo.trickModeActive, 0);
}

TEST_F(LocalPlayback, SwitchAudioPidMovesTheAudioFilterToTheSecondStream) {
  start();
  // The provider learns the stream's audio once the data has started.
  ASSERT_TRUE(waitFor([] { return appControlInfo.mediaInfo.waitingForStart == 0; }));
  // Marks the end of the log before the switch, so that filter lines from the start of playback
  // are not counted.
  const size_t before = platform::readLogLines(platform::kDemuxLog).size();
  testing::internal::CaptureStdout();
  EXPECT_EQ(media_switchAudioPid(1), 0);
  // Index 2 would be a third stream. The count of three filter lines below also shows that this
  // refused call did not touch the filter.
  EXPECT_EQ(media_switchAudioPid(2), -1);  // only two audio streams
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("media.c:switchAudioPid from 257 to 258\n"), std::string::npos) << out;
  EXPECT_NE(out.find("pidIndex 1 audiotype MPEG\n"), std::string::npos) << out;
  const std::vector<std::string> all = platform::readLogLines(platform::kDemuxLog);
  std::vector<std::string> after;
  // The feeder may close the DVR device meanwhile; only the filter's lines count.
  for (size_t i = before; i < all.size(); ++i)
    if (all[i].find(" DMX_") != std::string::npos) after.push_back(all[i].substr(all[i].find(' ') + 1));
  // The filter must be stopped, given the new PID and started again, in this order and once.
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], "DMX_STOP");
  EXPECT_EQ(after[1], "DMX_SET_PES_FILTER pid 258 input 1 output 0 audio flags 0");
  EXPECT_EQ(after[2], "DMX_START");
  // The provider's audio follows the stream's type.
  EXPECT_FALSE(logLinesWith(platform::kProviderLog, "SetStreamAttributes 2").empty());
}

// `index` counts lines from 0, `size` is the capacity passed with the name buffer, and `taken` is
// both the expected result and the switch for the expected output.
struct ListCase {
  const char* what;
  const char* list;  // nullptr: no list file
  int index;
  size_t size;
  int taken;
  const char* name;
};

class MediaList : public testing::TestWithParam<ListCase> {};

TEST_P(MediaList, TakesTheLineOfTheIndex) {
  const ListCase& c = GetParam();
  platform::TempBoxRoot root;
  if (c.list) {
    const std::string host = root.host(kMediaFileList);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << c.list;
  }
  char name[16];
  // Filled with 'x' so that the terminator must come from the call. The failing cases expect "",
  // so the name must be emptied on failure too.
  memset(name, 'x', sizeof name);
  testing::internal::CaptureStdout();
  EXPECT_EQ(media_selectFileFromList(c.index, name, c.size), c.taken);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_STREQ(name, c.name);
  // The whole output is compared: one line on success, nothing on failure.
  EXPECT_EQ(out, c.taken ? "Media filename is '" + std::string(c.name) + "'\n" : "");
}

// The long line shows the limit: a buffer of 16 takes 15 characters, "/media/disk/lon", and the
// terminator. Tests are named by number because gtest allows only letters, digits and underscores
// in names, and the descriptions have spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, MediaList,
    testing::Values(ListCase{"first line", "/a.ts\n/b.ts\n", 0, 16, 1, "/a.ts"},
                    ListCase{"second line", "/a.ts\n/b.ts\n", 1, 16, 1, "/b.ts"},
                    ListCase{"last line without its end", "/a.ts\n/b.ts", 1, 16, 1, "/b.ts"},
                    ListCase{"line end of a DOS editor", "/a.ts\r\n", 0, 16, 1, "/a.ts"},
                    ListCase{"missing line", "/a.ts\n/b.ts\n", 2, 16, 0, ""},
                    ListCase{"negative index", "/a.ts\n", -1, 16, 0, ""},
                    ListCase{"no list", nullptr, 0, 16, 0, ""},
                    ListCase{"long line cut to the buffer", "/media/disk/long-name.ts\n", 0, 16, 1, "/media/disk/lon"}),
    [](const testing::TestParamInfo<ListCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(LocalPlayback, FileChosenFromTheListPlaysThroughTheCommandLoop) {
  const std::string list = box_.root().host(kMediaFileList);
  std::filesystem::create_directories(std::filesystem::path(list).parent_path());
  // The first line names a file that is not created, so playing the wrong line could not feed the
  // clip.
  std::ofstream(list) << "/media/disk/none.ts\n" << kClip << "\n";
  char name[1024];
  ASSERT_EQ(media_selectFileFromList(1, name, sizeof name), 1);
  ASSERT_STREQ(name, kClip);
  zelMPLAY_mono_command_init();
  testing::internal::CaptureStdout();
  std::atomic<bool> done{false};
  // The command loop blocks until playback ends, so it runs in its own thread while this one
  // watches the time.
  std::thread player([&] {
    zelMPLAY_mono_open(0, name, 0, 0, 0, 0, 0, 0);
    done = true;
  });
  // The loop ends by itself at the end of the file; a stop key bounds it.
  const bool endedAlone = waitFor([&] { return done.load(); });
  // Without the key, join() would wait forever for a loop that missed the end of the file.
  if (!endedAlone) zel_SetCommand('q');
  player.join();
  // Read only after the join, so that the loop's last lines are in it.
  const std::string out = testing::internal::GetCapturedStdout();
  zelMPLAY_mono_command_uninit();
  EXPECT_TRUE(endedAlone);
  EXPECT_NE(out.find(std::string("Start Media playback of ") + kClip), std::string::npos) << out;
  EXPECT_NE(out.find("Set playback inactive"), std::string::npos) << out;
  // Every byte of the clip was fed exactly once, counted at the device.
  EXPECT_EQ(dvrBytes(), size_);
  EXPECT_EQ(appControlInfo.mediaInfo.active, 0);
}

// Index records as a recorder writes them.
std::string record(char kind, long long offset, unsigned long first = 0, unsigned long second = 0) {
  // The fields, blanks and line end add up to 1+1+16+1+8+1+8+1 = 37 characters, plus the
  // terminator. Offset 98136 with first = 1 gives "I 0000000000017f58 00000001 00000000".
  char text[kIndexRecordSize + 1];
  const int written = snprintf(text, sizeof text, "%c %016llx %08lx %08lx\n", kind, offset, first, second);
  EXPECT_EQ(written, static_cast<int>(kIndexRecordSize));
  return text;
}

// The index is built by a function because the clip's size is known only after SetUp has made the
// clip, long after the table is set up.
struct IndexCase {
  const char* what;
  std::function<std::string(long long size)> index;
  long long fed;             // bytes fed beyond the file's size
  int seekErrors;
  off_t indexLeftAt;         // where the index descriptor is left
  bool malformed;
};

// LocalPlayback already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class IndexFollowing : public LocalPlayback, public testing::WithParamInterface<IndexCase> {};

TEST_P(IndexFollowing, FeederFollowsTheIndexAndPlaybackReachesTheEnd) {
  const IndexCase& c = GetParam();
  const std::string text = c.index(size_);
  const std::string indexPath = folder_.path() + "/two.idx";
  std::ofstream(indexPath, std::ios::binary) << text;
  const int fd = open(indexPath.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Set before start(), so that the feeder has the index from its first piece on.
  media_setIndexFile(fd);
  testing::internal::CaptureStdout();
  start();
  const bool ended = waitFor([] { return appControlInfo.endOfStreamReported == 1; });
  // Stopping first makes sure that the DVR device's close, which carries the byte count, is in the
  // log before it is read.
  media_stopPlayback();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ended);
  EXPECT_EQ(dvrBytes(), size_ + c.fed);
  EXPECT_EQ(countOf(out, "**** SEEK ERROR !! ****\n"), static_cast<size_t>(c.seekErrors)) << out;
  EXPECT_EQ(countOf(out, "is malformed"), c.malformed ? 1u : 0u) << out;
  // A seek by 0 only reports the position. The player uses this same descriptor, so the position
  // shows how many records it consumed.
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), c.indexLeftAt);
  close(fd);
}

std::string wholeIndex(long long size) {
  std::string text;
  // One record for each started piece, so the last may cover less than kPiece. The six records
  // expected in the table correspond to a clip of 490,681 to 588,816 bytes.
  for (long long at = 0; at < size; at += kPiece) text += record('I', at, static_cast<unsigned long>(at / kPiece));
  return text;
}

// In all cases the feeder still reaches the end of the clip. The short record has 20 of 37 bytes,
// and the position must return to 37, its start. After a seek error or a malformed record the
// third record stays unread, so the position is 74. The malformed one has the right length, 36 'z'
// and a line end, so only its content can give it away.
INSTANTIATE_TEST_SUITE_P(
    Table, IndexFollowing,
    testing::Values(
        IndexCase{"one record per buffer", wholeIndex, 0, 0, 6 * kIndexRecordSize, false},
        IndexCase{"a record read short is read again from its start",
                  [](long long) { return record('I', 0) + record('I', kPiece).substr(0, 20); }, 0, 0,
                  kIndexRecordSize, false},
        IndexCase{"a record repeating a piece feeds it again",
                  [](long long) { return record('I', 0) + record('I', 0); }, kPiece, 0, 2 * kIndexRecordSize,
                  false},
        IndexCase{"a record past the end is a seek error once",
                  [](long long size) { return record('I', 0) + record('I', size + 1000) + record('I', 0); }, 0, 1,
                  2 * kIndexRecordSize, false},
        IndexCase{"a malformed record stops the index",
                  [](long long) { return record('I', 0) + std::string(36, 'z') + "\n" + record('I', 0); }, 0, 0,
                  2 * kIndexRecordSize, true}),
    [](const testing::TestParamInfo<IndexCase>& i) { return "case" + std::to_string(i.index); });

}  // namespace
