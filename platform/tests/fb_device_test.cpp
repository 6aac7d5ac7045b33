// The simulated frame-buffer device: the requests a Linux driver answers.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "platform/FbDevice.h"
#include "platform/TempBoxRoot.h"

namespace {

class FbDevice : public testing::Test {
 protected:
  // The root member is built before SetUp runs and destroyed after TearDown, so both resets happen
  // while the temporary root still exists.
  void SetUp() override { platform::resetFbDevice(); }
  void TearDown() override {
    platform::resetFbDevice();
    unsetenv("QJNBOX_FB_FAIL");
  }
  // A failed stat gives -1, which no expected size can equal, so a missing device file fails the
  // comparison.
  off_t fileSize() {
    struct stat st {};
    return stat(root.host("/dev/fb0").c_str(), &st) == 0 ? st.st_size : -1;
  }
  platform::TempBoxRoot root;
};

TEST_F(FbDevice, ModeSetResizesTheFileAndTheFixedInformation) {
  int fd = platform::fbOpen("/dev/fb0");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fileSize(), off_t{platform::kFbDefaultXres} * platform::kFbDefaultYres * 4);
  fb_var_screeninfo var{};
  ASSERT_EQ(platform::fbGetVarInfo(fd, &var), 0);
  EXPECT_EQ(var.bits_per_pixel, 32u);
  EXPECT_EQ(var.red.offset, 16u);
  EXPECT_EQ(var.transp.offset, 24u);
  var.xres = 640;
  var.yres = 480;
  var.yres_virtual = 100;  // the driver makes it at least the height
  ASSERT_EQ(platform::fbPutVarInfo(fd, &var), 0);
  EXPECT_GE(var.yres_virtual, 480u);
  EXPECT_EQ(fileSize(), 640 * 480 * 4);
  fb_fix_screeninfo fix{};
  ASSERT_EQ(platform::fbGetFixInfo(fd, &fix), 0);
  EXPECT_EQ(fix.line_length, 640u * 4);
  unsigned x = 0, y = 0;
  ASSERT_TRUE(platform::readFbMode(root.host(platform::kFbModeFile), &x, &y));
  EXPECT_EQ(x, 640u);
  EXPECT_EQ(y, 480u);

  // The mapping is shared with the file.
  auto* base = static_cast<uint32_t*>(platform::fbMap(fd, 640 * 480 * 4));
  ASSERT_NE(base, MAP_FAILED);
  // The second pixel covers bytes 4 to 7. It is read back through stdio only after the unmap and
  // close, so the value must have reached the file.
  base[1] = 0x11223344;
  platform::fbUnmap(base, 640 * 480 * 4);
  platform::fbClose(fd);
  FILE* f = fopen(root.host("/dev/fb0").c_str(), "rb");
  uint32_t words[2] = {};
  ASSERT_EQ(fread(words, 4, 2, f), 2u);
  fclose(f);
  EXPECT_EQ(words[1], 0x11223344u);

  // Sizes a device cannot have are refused.
  fd = platform::fbOpen("/dev/fb0");
  var.xres = 0;
  EXPECT_EQ(platform::fbPutVarInfo(fd, &var), -1);
  // At 4 bytes a pixel this asks for 40,000,000,000 bytes. In 32 bits that product would wrap to
  // 1,345,294,336, so the refusal has to rest on a wider calculation or on limits for each side.
  var.xres = 100000;
  var.yres = 100000;
  EXPECT_EQ(platform::fbPutVarInfo(fd, &var), -1);
  platform::fbClose(fd);
  EXPECT_EQ(platform::fbOpen("/dev/fb/0"), -1);
}

TEST_F(FbDevice, EnvironmentNamesTheFailingRequests) {
  setenv("QJNBOX_FB_FAIL", "fget,mmap", 1);
  // SetUp reset the device before the variable was set, so it is reset again with the names in
  // place.
  platform::resetFbDevice();
  int fd = platform::fbOpen("/dev/fb0");
  ASSERT_GE(fd, 0);
  fb_var_screeninfo var{};
  fb_fix_screeninfo fix{};
  // A request that the variable does not name still succeeds, so the failures are chosen one by
  // one.
  EXPECT_EQ(platform::fbGetVarInfo(fd, &var), 0);
  EXPECT_EQ(platform::fbGetFixInfo(fd, &fix), -1);
  EXPECT_EQ(platform::fbMap(fd, 4096), MAP_FAILED);
  platform::fbClose(fd);
  platform::setFbFailures(platform::kFbOpen);
  EXPECT_EQ(platform::fbOpen("/dev/fb0"), -1);
}

}  // namespace
