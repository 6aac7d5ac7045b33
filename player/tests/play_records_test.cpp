// The play log and the resume record on a temporary box.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/MtdDevice.h"
#include "platform/TempBoxRoot.h"
#include "player/local/PlayLog.h"
#include "player/local/ResumeRecord.h"
#include "toolkit/device/Crc32.h"
#include "toolkit/device/Flash.h"

namespace {

// Reads in binary mode, so that line endings and null bytes arrive unchanged. A file that cannot
// be opened gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits a log into lines and drops the first nine characters of each, as the time differs from
// run to run. Each line must have at least nine, because substr throws when it starts beyond the
// end.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  std::string line;
  while (std::getline(s, line)) out.push_back(line.substr(9));  // without the time
  return out;
}

// The play log and the resume record keep state for the whole process, while each test has a new
// root. Both are therefore reset before and after a test, or one test's state would reach into the
// next.
struct Records : ::testing::Test {
  platform::TempBoxRoot root;
  Records() {
    tvHostApp_resetPlayLogForTest();
    tvHostApp_resetResumeRecordForTest();
  }
  ~Records() override {
    tvHostApp_resetPlayLogForTest();
    tvHostApp_resetResumeRecordForTest();
  }
  // Rebuilds the name of the current day's log from local time. The additions are needed because
  // tm_year counts from 1900 and tm_mon from 0.
  std::string todaysLog() {
    const time_t now = time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    char name[64];
    snprintf(name, sizeof name, "/media/disk/log/%04d%02d%02d.log", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return readFile(root.host(name));
  }
};

// The result code selects the text: 0 is a failure, 1 a start and 3 an end by the STOP button. The
// success of /b.ts ends the run of failures, so the failure of /c.ts is written again.
TEST_F(Records, PlayLogLinesAndFailureThrottling) {
  tvHostApp_log_playlist_file("/a.ts", 0);
  tvHostApp_log_playlist_file("/a.ts", 0);
  tvHostApp_log_playlist_file("/a.ts", 0);  // a third failure in a row is not written
  tvHostApp_log_playlist_file("/b.ts", 1);
  tvHostApp_log_playlist_file("/b.ts", 3);
  tvHostApp_log_playlist_file("/c.ts", 0);
  EXPECT_EQ(lines(todaysLog()), (std::vector<std::string>{"- Starting log", "- /a.ts - Fail.", "- /a.ts - Fail.",
                                                          "- /b.ts - starting Successfully.",
                                                          "- /b.ts - end of video successfully at STOP button",
                                                          "- /c.ts - Fail."}));
}

TEST_F(Records, ResumeRecordInTheFileWithoutFlash) {
  char name[1025];
  int epg = 0, created = 0;
  EXPECT_EQ(tvHostApp_media_get_log(&epg, &created, name), 0);
  // No flash device was created on this root, so the record goes to a file, which is mode 2.
  EXPECT_EQ(tvHostApp_media_log_mode(), 2);
  tvHostApp_media_log_create(123, 456);
  tvHostApp_media_log_filename("/media/disk/x.ts", 1880);
  // "94" and its null replace the "188" of "1880" and leave the last "0", its null and the 0xFF
  // behind. The expected string below is given its length of 34, since the null bytes inside would
  // otherwise end it early.
  tvHostApp_media_log_position(94);
  const std::string file = readFile(root.host("/media/disk/log/resume.log"));
  // The position is rewritten in place over the longer one before it.
  EXPECT_EQ(file, std::string("123\r\n456\r\n/media/disk/x.ts\r\n94\0" "0\0\xFF", 34));
  // Forgets what is held in memory, so that the next read has to come from the file.
  tvHostApp_resetResumeRecordForTest();
  EXPECT_EQ(tvHostApp_media_get_log(&epg, &created, name), 94);
  EXPECT_EQ(epg, 123);
  EXPECT_EQ(created, 456);
  EXPECT_STREQ(name, "/media/disk/x.ts");
  // A file name longer than its field is refused.
  EXPECT_EQ(tvHostApp_media_log_filename(std::string(1025, 'n').c_str(), 0), -1);
}

TEST_F(Records, ResumeRecordInFlashWithItsCrc) {
  // The device must exist before the first access to the record, as its presence selects flash,
  // mode 1, over the file. It has four blocks of 0x20000 bytes.
  ASSERT_TRUE(platform::createMtdDevice("/dev/mtd6", 4 * 0x20000));
  char name[1025];
  int epg = 0, created = 0;
  EXPECT_EQ(tvHostApp_media_get_log(&epg, &created, name), 0);  // erased: empty
  EXPECT_EQ(tvHostApp_media_log_mode(), 1);
  tvHostApp_media_log_create(7, 8);
  tvHostApp_media_log_filename("/f.ts", 1234567);
  std::vector<uint8_t> block(0x20000);
  ASSERT_EQ(flash_read("/dev/mtd6", block.data(), 0x20000), 0);
  // The checksum covers everything in the block after the first four bytes, which hold the
  // checksum itself.
  const uint32_t crc = crc32_nxp(block.data() + 4, 0x20000 - 4);
  // The stored checksum has its lowest byte first. The top byte is widened to unsigned before the
  // shift, since 0x80 or more shifted by 24 would not fit a signed int.
  EXPECT_EQ(block[0] | block[1] << 8 | block[2] << 16 | static_cast<uint32_t>(block[3]) << 24, crc);
  // The record is a row of null-terminated name=value strings closed by an empty one, 41 bytes in
  // all, starting right behind the checksum.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data()) + 4, 41),
            std::string("epgtime=7\0time=8\0file=/f.ts\0pos=1234567\0\0", 41));
  tvHostApp_resetResumeRecordForTest();
  EXPECT_EQ(tvHostApp_media_get_log(&epg, &created, name), 1234567);
  EXPECT_STREQ(name, "/f.ts");

  // A block that fails its CRC reads as empty.
  block[10] ^= 1;
  // Flash bits can be set back only by erasing, so the block is erased before the altered copy is
  // written.
  ASSERT_EQ(flash_erase("/dev/mtd6"), 0);
  ASSERT_EQ(flash_write_buffer("/dev/mtd6", block.data(), 0x20000), 0);
  tvHostApp_resetResumeRecordForTest();
  EXPECT_EQ(tvHostApp_media_get_log(&epg, &created, name), 0);
  EXPECT_STREQ(name, "");
}

}  // namespace
