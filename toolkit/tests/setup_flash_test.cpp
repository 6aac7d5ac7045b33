// The settings store's flash back end on a simulated "/dev/mtd2".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/MtdDevice.h"
#include "toolkit/device/Crc32.h"
#include "toolkit/device/Flash.h"
#include "toolkit/device/Setup.h"
#include "toolkit/tests/support/SetupBox.h"

namespace {

constexpr uint32_t kBlock = 0x20000;

class SetupFlash : public SetupBox {
 protected:
  std::string bootFlash() { return boot("[system]\nflash=\"1\"\n"); }

  std::vector<unsigned char> device() {
    std::string s = read("/dev/mtd2");
    return std::vector<unsigned char>(s.begin(), s.end());
  }

  // The block at `offset` of the device, as the box wrote it.
  std::string blockAt(uint32_t offset) {
    std::string s = read("/dev/mtd2");
    return s.size() >= offset + kBlock ? s.substr(offset, kBlock) : "";
  }

  static uint32_t storedCrc(const std::string& block) {
    const auto* p = reinterpret_cast<const unsigned char*>(block.data());
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }

  static bool holds(const std::string& block, const char* entry) {
    return block.find(std::string(entry) + '\0') != std::string::npos;
  }

  static std::string row(int r) {
    char buf[129] = {};
    zelSetup_GetItem(r, buf, 128);
    return buf;
  }

  // A block made of the given entries, with its CRC.
  static std::string makeBlock(const std::vector<std::string>& entries) {
    std::string b(kBlock, '\0');
    size_t pos = 4;
    for (const auto& e : entries) {
      b.replace(pos, e.size(), e);
      pos += e.size() + 1;
    }
    uint32_t crc = crc32_nxp(b.data() + 4, kBlock - 4);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(crc >> (8 * i));
    return b;
  }
};

int countLines(const std::string& out, const std::string& prefix) {
  int n = 0;
  for (const auto& l : linesOf(out)) n += l.rfind(prefix, 0) == 0;
  return n;
}

}  // namespace

TEST_F(SetupFlash, EmptyPartitionLoadsDefaultsAndReportsEachAppendedEntryWithoutSecrets) {
  ASSERT_TRUE(platform::createMtdDevice("/dev/mtd2", 1 << 20, 0));
  std::string out = bootFlash();
  EXPECT_NE(out.find("read flash\nsetup block crc error, using defaults\n"), std::string::npos) << out;
  EXPECT_EQ(countLines(out, "append  "), 27) << out;
  for (const char* l : {"append  ipaddr=192.168.1.100", "append  netmode=0", "append  password=***",
                        "append  pincode=***", "append  interval=no"})
    EXPECT_NE(out.find(std::string(l) + "\n"), std::string::npos) << l;
  EXPECT_EQ(out.find("7095"), std::string::npos);
  EXPECT_EQ(out.find("9188276655431930"), std::string::npos);
  EXPECT_EQ(row(7), "root");
  EXPECT_EQ(row(26), "7095");  // row 26 shares the "password" entry of row 9
  zelNetworkData net;
  zelSetup_GetNetworkData(&net);
  EXPECT_EQ(net.netmask, 0x00FFFFFFu);
  EXPECT_EQ(net.netmode, 0);
}

// Saving the group, then loading it back, on partitions with different faults.
TEST_F(SetupFlash, GroupSaveLandsInTheFirstGoodBlockAndLoadsBack) {
  struct Case {
    const char* name;
    uint32_t size;
    std::vector<uint32_t> bad;
    const char* faults;
    uint32_t blockOffset;  // where the saved block lands
  } cases[] = {
      {"plain", 1 << 20, {}, "", 0},
      {"block 0 bad", 1 << 20, {0}, "", kBlock},
      {"bad-block query unsupported", 1 << 20, {}, "noquery", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::createMtdDevice("/dev/mtd2", c.size, 0));
    platform::setMtdBadBlocks("/dev/mtd2", c.bad);
    platform::setMtdFaults("/dev/mtd2", c.faults);
    bootFlash();
    ASSERT_EQ(zelSetup_SetItem(14, "800x600", -1), 1);  // video group: not saved below
    ASSERT_EQ(zelSetup_SetItem(7, "ABCDEFGHIJKLMNOPQRST", -1), 1);
    ::testing::internal::CaptureStdout();
    int saved = zelSetup_SaveGroup();
    std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(saved, 1) << out;

    std::string block = blockAt(c.blockOffset);
    ASSERT_EQ(block.size(), kBlock);
    EXPECT_EQ(storedCrc(block), crc32_nxp(block.data() + 4, kBlock - 4));
    EXPECT_TRUE(holds(block, "playername=ABCDEFGHIJKLMNO"));
    EXPECT_TRUE(holds(block, "resolution=1920x1080"));
    EXPECT_FALSE(holds(block, "resolution=800x600"));

    zelGUI_hardware_release();
    out = bootFlash();
    EXPECT_EQ(out.find("crc error"), std::string::npos) << out;
    EXPECT_EQ(countLines(out, "append  "), 0) << out;
    EXPECT_EQ(row(7), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(row(14), "1920x1080");
    zelGUI_hardware_release();
  }
}

TEST_F(SetupFlash, APartitionTooSmallForTheBlockFailsTheSaveAndKeepsTheOldData) {
  ASSERT_TRUE(platform::createMtdDevice("/dev/mtd2", 64 * 1024, 0));
  bootFlash();
  zelSetup_SetItem(7, "someone", -1);
  ::testing::internal::CaptureStdout();
  int saved = zelSetup_SaveGroup();
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(saved, 0);
  EXPECT_NE(out.find("sizes: Image 131072, NAND page 2048, OOB 64, device 65536\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("call flash_erase"), std::string::npos);
  EXPECT_EQ(device(), std::vector<unsigned char>(64 * 1024, 0));
  EXPECT_EQ(row(7), "someone");  // the record keeps the new value
}

TEST_F(SetupFlash, AFailingEraseFailsTheSave) {
  ASSERT_TRUE(platform::createMtdDevice("/dev/mtd2", 1 << 20, 0));
  platform::setMtdFaults("/dev/mtd2", "failerase");
  bootFlash();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(zelSetup_Save(), 0);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("call flash_erase\npartition /dev/mtd2 erase error\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("call flash_write_buffer"), std::string::npos);
}

TEST_F(SetupFlash, ACorruptedCrcLoadsDefaultsWithTheMessage) {
  ASSERT_TRUE(platform::createMtdDevice("/dev/mtd2", 1 << 20, 0xFF));
  std::string block = makeBlock({"playername=kiosk", "sound=30"});
  block[0] ^= 0x01;
  write("/dev/mtd2", block + std::string((1 << 20) - kBlock, '\xff'));
  std::string out = bootFlash();
  EXPECT_NE(out.find("setup block crc error, using defaults\n"), std::string::npos) << out;
  EXPECT_EQ(countLines(out, "append  "), 27);
  EXPECT_EQ(row(7), "root");
  EXPECT_EQ(row(11), "80");
}

TEST_F(SetupFlash, UnknownEntriesStayAndBothPasswordRowsLoadTheFirstPasswordEntry) {
  ASSERT_TRUE(platform::createMtdDevice("/dev/mtd2", 1 << 20, 0xFF));
  write("/dev/mtd2", makeBlock({"custom=kept", "password=1111", "password=2222", "netmode=1",
                                "ipaddr=10.1.2.3", "resolution=1280x720"}) +
                         std::string((1 << 20) - kBlock, '\xff'));
  std::string out = bootFlash();
  EXPECT_EQ(countLines(out, "append  "), 23) << out;
  EXPECT_EQ(row(9), "1111");
  EXPECT_EQ(row(26), "1111");
  zelNetworkData net;
  zelSetup_GetNetworkData(&net);
  EXPECT_EQ(net.netmode, 1);
  EXPECT_EQ(net.ip, 0x0302010Au);
  EXPECT_EQ(zeldrv_getScreenWidth(), 1280);
  EXPECT_EQ(zeldrv_getScreenHeight(), 720);

  // A longer value replaces its entry, a shorter one is written in place;
  // other groups keep what the block held.
  zelSetup_SetItem(14, "3840x2160", -1);
  zelSetup_SetItem(15, "4x3", -1);
  zelSetup_SetItem(9, "9999", -1);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(zelSetup_SaveVideo(), 1);
  ::testing::internal::GetCapturedStdout();
  std::string block = blockAt(0);
  for (const char* e : {"custom=kept", "password=1111", "password=2222", "resolution=3840x2160",
                        "aspectratio=4x3"})
    EXPECT_TRUE(holds(block, e)) << e;
  EXPECT_LT(block.find("custom=kept"), block.find("resolution=3840x2160"));
}

TEST_F(SetupFlash, AnUnreadablePartitionLeavesDefaultsAndASaveStillKeepsEveryRow) {
  // No device at all: loading fails, the record takes the defaults.
  std::string out = bootFlash();
  EXPECT_NE(out.find("open partition /dev/mtd2 failed\nflash_read error\n"), std::string::npos) << out;
  EXPECT_EQ(row(11), "80");
  ASSERT_TRUE(platform::createMtdDevice("/dev/mtd2", 1 << 20, 0xFF));
  zelSetup_SetItem(11, "55", -1);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(zelSetup_SaveGroup(), 1);
  ::testing::internal::GetCapturedStdout();
  std::string block = blockAt(0);
  EXPECT_TRUE(holds(block, "sound=55"));
  EXPECT_TRUE(holds(block, "updateurl=http://update.qjnbox.example/firmware/qjn1/qjn_sh.txt"));
}

namespace {
void flipByte(const std::string& host, uint32_t offset) {
  std::fstream f(host, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(offset);
  char c = 0;
  f.get(c);
  f.seekp(offset);
  f.put(static_cast<char>(c ^ 0x10));
}
}  // namespace

// A save leaves two equal blocks, the first good one and a backup in the next
// good one; a first block that fails its CRC gives way to the backup.
TEST_F(SetupFlash, ASaveKeepsABackupBlockThatLoadsWhenTheFirstIsDamaged) {
  struct Case {
    const char* name;
    std::vector<uint32_t> bad;
    uint32_t first, backup;  // where the two blocks land
  } cases[] = {
      {"plain", {}, 0, kBlock},
      {"block 0 bad", {0}, kBlock, 2 * kBlock},
      {"block 1 bad", {1}, 0, 2 * kBlock},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::createMtdDevice("/dev/mtd2", 1 << 20, 0));
    platform::setMtdBadBlocks("/dev/mtd2", c.bad);
    bootFlash();
    ASSERT_EQ(zelSetup_SetItem(7, "saved", -1), 1);
    ::testing::internal::CaptureStdout();
    int saved = zelSetup_SaveGroup();
    std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(saved, 1) << out;
    std::string first = blockAt(c.first), backup = blockAt(c.backup);
    EXPECT_TRUE(holds(first, "playername=saved"));
    EXPECT_EQ(storedCrc(first), crc32_nxp(first.data() + 4, kBlock - 4));
    EXPECT_TRUE(first == backup);
    zelGUI_hardware_release();

    flipByte(root_.host("/dev/mtd2"), c.first + 200);
    out = bootFlash();
    EXPECT_NE(out.find("read flash\nsetup block crc error, using the backup block\n"),
              std::string::npos) << out;
    EXPECT_EQ(countLines(out, "append  "), 0) << out;
    EXPECT_EQ(row(7), "saved");
    zelGUI_hardware_release();

    flipByte(root_.host("/dev/mtd2"), c.backup + 200);
    out = bootFlash();
    EXPECT_NE(out.find("setup block crc error, using defaults\n"), std::string::npos) << out;
    EXPECT_EQ(row(7), "root");
    zelGUI_hardware_release();
  }
}

// Where the partition's good blocks hold one block only, the save replaces
// it in place as it always did, and says that it keeps no backup.
TEST_F(SetupFlash, WithRoomForOneBlockOnlyTheSaveReplacesItWithoutABackup) {
  struct Case {
    const char* name;
    uint32_t size;
    std::vector<uint32_t> bad;
  } cases[] = {
      {"one block", kBlock, {}},
      {"second block bad", 2 * kBlock, {1}},
      {"block and a half", kBlock + kBlock / 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::createMtdDevice("/dev/mtd2", c.size, 0));
    platform::setMtdBadBlocks("/dev/mtd2", c.bad);
    bootFlash();
    ASSERT_EQ(zelSetup_SetItem(7, "alone", -1), 1);
    ::testing::internal::CaptureStdout();
    int saved = zelSetup_SaveGroup();
    std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(saved, 1) << out;
    EXPECT_NE(out.find("no room for a backup block\ncall flash_erase\ncall flash_write_buffer\n"),
              std::string::npos) << out;
    EXPECT_TRUE(holds(blockAt(0), "playername=alone"));
    zelGUI_hardware_release();
    out = bootFlash();
    EXPECT_EQ(out.find("crc error"), std::string::npos) << out;
    EXPECT_EQ(row(7), "alone");
    zelGUI_hardware_release();
  }
}

// A page write that fails, or that reports success and programs nothing,
// fails the save before the block that holds the old settings is touched.
TEST_F(SetupFlash, AFailingOrLostPageWriteLeavesTheOldSettings) {
  struct Case {
    const char* faults;
    const char* message;
  } cases[] = {
      {"failwrite", "write to flash failed\n"},
      {"lostwrite", "flash verify failed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    ASSERT_TRUE(platform::createMtdDevice("/dev/mtd2", 1 << 20, 0));
    bootFlash();
    ASSERT_EQ(zelSetup_SetItem(7, "before", -1), 1);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(zelSetup_SaveGroup(), 1);
    ::testing::internal::GetCapturedStdout();
    // A second try, with the backup now blank, still spares the first block.
    for (int attempt = 0; attempt < 2; ++attempt) {
      platform::setMtdFaults("/dev/mtd2", c.faults);
      ASSERT_EQ(zelSetup_SetItem(7, "after", -1), 1);
      ::testing::internal::CaptureStdout();
      int saved = zelSetup_SaveGroup();
      std::string out = ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(saved, 0);
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    platform::setMtdFaults("/dev/mtd2", "");
    zelGUI_hardware_release();
    std::string out = bootFlash();
    EXPECT_EQ(out.find("crc error"), std::string::npos) << out;
    EXPECT_EQ(row(7), "before");
    zelGUI_hardware_release();
  }
}

namespace {
int g_progressCalls = 0;
int g_killAtCall = 0;
void countProgress(int) {
  if (++g_progressCalls == g_killAtCall) std::raise(SIGKILL);
}

// Runs a group save of row 7 = `value` in a child that is killed at the
// `killAt`-th progress report of the flash primitives (0: never) or after
// `delay` (when not zero), as a power cut would stop the box.
void saveInKilledChild(const std::string& value, int killAt, std::chrono::microseconds delay) {
  std::fflush(stdout);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    g_progressCalls = 0;
    g_killAtCall = killAt;
    flash_set_progress_callback(countProgress);
    zelSetup_SetItem(7, value.c_str(), -1);
    zelSetup_SaveGroup();
    std::_Exit(0);
  }
  if (delay.count() > 0) {
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
}
}  // namespace

// Kills at every step of a save and at moments spread over it: the next load
// always finds the settings before the save or after it, never the defaults.
TEST_F(SetupFlash, AKillAtAnyMomentOfASaveLeavesTheOldOrTheNewSettings) {
  ASSERT_TRUE(platform::createMtdDevice("/dev/mtd2", 1 << 20, 0));
  bootFlash();
  ASSERT_EQ(zelSetup_SetItem(7, "v0", -1), 1);
  // A whole save, counted and timed, to spread the kills over.
  g_progressCalls = 0;
  g_killAtCall = 0;
  flash_set_progress_callback(countProgress);
  ::testing::internal::CaptureStdout();
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(zelSetup_SaveGroup(), 1);
  auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  ::testing::internal::GetCapturedStdout();
  flash_set_progress_callback(nullptr);
  const int steps = g_progressCalls;
  ASSERT_GT(steps, 2);

  // Every step once, a late one before an early one (a save cut short late
  // leaves only the backup whole, so the save after it must spare the
  // backup), then one save that runs to its end, then kills after times
  // spread over one and a half saves.
  constexpr int kTimedKills = 60;
  std::string current = "v0";
  int kept = 0, replaced = 0, fromBackup = 0;
  for (int i = 1; i <= steps + 1 + kTimedKills; ++i) {
    const std::string next = "v" + std::to_string(i);
    if (i <= steps) {
      const int step = i % 2 ? steps - i / 2 : i / 2;
      saveInKilledChild(next, step, std::chrono::microseconds(0));
    } else if (i == steps + 1) {
      saveInKilledChild(next, 0, std::chrono::microseconds(0));
    } else {
      const int j = i - steps - 2;
      saveInKilledChild(next, 0, std::chrono::microseconds(1 + took.count() * 3 * j / (2 * kTimedKills)));
    }
    if (HasFatalFailure()) return;
    zelFlash_Setup_uninit();
    zelQJ_FLASH_SETUP record{};
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(zelFlash_Setup_get(&record), 0);
    std::string out = ::testing::internal::GetCapturedStdout();
    const std::string got = record.playername;
    ASSERT_TRUE(got == current || got == next) << "kill " << i << ": " << got << "\n" << out;
    ASSERT_EQ(countLines(out, "append  "), 0) << "kill " << i << "\n" << out;
    kept += got == current;
    replaced += got == next;
    fromBackup += out.find("using the backup block") != std::string::npos;
    current = got;
  }
  // The kills landed before, inside and after the first block's rewrite.
  EXPECT_GT(kept, 0);
  EXPECT_GT(replaced, 0);
  EXPECT_GT(fromBackup, 0);
}
