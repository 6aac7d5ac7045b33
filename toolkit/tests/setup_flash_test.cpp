// The settings store's flash back end on a simulated "/dev/mtd2".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/MtdDevice.h"
#include "toolkit/device/Crc32.h"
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
