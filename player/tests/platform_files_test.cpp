// The readers of frame-buffer parameters and of the automounter's notes, on a
// box root holding a driver parameter, a mounted disk and its model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/TempBoxRoot.h"
#include "player/core/PlatformFiles.h"

namespace {

namespace fs = std::filesystem;

// These are paths as the box sees them; root.host() turns each into a path below the temporary
// root before the test touches it.
constexpr const char* kParam = "/sys/module/phStbFB/parameters/gfx_memory_start";
// A note's path is /media/automount_info followed by the whole mount path, so the note for
// /media/disk-2 ends in media/disk-2. Its content names the mounted partitions.
constexpr const char* kNote = "/media/automount_info/media/disk-2";
// The model is filed under the disk, not the partition: "sda1" in the note leads to "sda" here.
// There is no model for sdb, so the expected model shows that the note's first line counts.
constexpr const char* kModel = "/sys/block/sda/device/model";
constexpr const char* kMount = "/media/disk-2";

class PlatformFiles : public ::testing::Test {
 protected:
  // Puts all four pieces in place. The model ends in spaces and a tab on purpose, so that reading
  // "Flash Disk" proves the trailing blanks are cut. One test calls this again between its cases,
  // so it must be able to run over existing files.
  void SetUp() override {
    write(kParam, "0x0a000000\n");
    write(kNote, "sda1\nsdb1\n");
    write(kModel, "Flash Disk   \t \n");
    fs::create_directories(root.host(kMount));
  }
  // Creates missing parent folders and replaces any earlier content. The unnamed stream closes at
  // the end of its statement, so the content is in the file before a reader opens it.
  void write(const std::string& boxPath, const std::string& content) {
    const std::string host = root.host(boxPath);
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << content;
  }
  // Removes a file or a whole folder tree, and does not fail when the path is already gone.
  void remove(const std::string& boxPath) { fs::remove_all(root.host(boxPath)); }
  platform::TempBoxRoot root;
};

TEST_F(PlatformFiles, ReadExactValuesFromTheBox) {
  EXPECT_STREQ(tvHostApp_readFBParam("gfx_memory_start"), "0x0a000000");
  EXPECT_EQ(tvHostApp_automountModel(kMount), "Flash Disk");
  // The number selects the mount point: 2 is /media/disk-2, while 0 is /media/disk with no suffix,
  // which is why the lines below create that folder and its note.
  EXPECT_EQ(tvHostApp_mountPointReady(2), 1);
  fs::create_directories(root.host("/media/disk"));
  write("/media/automount_info/media/disk", "sdb1\n");
  EXPECT_EQ(tvHostApp_mountPointReady(0), 1);
}

// Longer lines are cut to 127 characters and not refused: 300 digits come back as the first 127.
// An empty first line gives an empty value, even when a later line holds one.
TEST_F(PlatformFiles, LinesTakeAtMost127Characters) {
  write("/sys/module/phStbFB/parameters/long", std::string(300, '7'));
  EXPECT_EQ(std::string(tvHostApp_readFBParam("long")), std::string(127, '7'));
  write(kModel, std::string(200, 'M') + "\n");
  EXPECT_EQ(tvHostApp_automountModel(kMount), std::string(127, 'M'));
  write(kParam, "\n0x0a000000\n");  // only the first line counts
  EXPECT_STREQ(tvHostApp_readFBParam("gfx_memory_start"), "");
}

// Takes away or changes one piece at a time to show which result depends on which piece. The model
// needs a note that names a disk with a model, but no mount point. Readiness needs the note and
// the folder, whatever the note says, so an empty note is still ready.
TEST_F(PlatformFiles, EachMissingPieceGivesTheEmptyResult) {
  struct Case {
    const char* name;
    const char* removed;         // box path taken away, or null
    const char* note;            // new content of the note, or null
    const char* param;           // parameter asked for
    bool paramFound, modelFound, ready;
  };
  const Case cases[] = {
      {"all present", nullptr, nullptr, "gfx_memory_start", true, true, true},
      {"no parameter file", kParam, nullptr, "gfx_memory_start", false, true, true},
      {"parameter of another name", nullptr, nullptr, "gfx_memory_available", false, true, true},
      {"no parameter name", nullptr, nullptr, "", false, true, true},
      {"no note", kNote, nullptr, "gfx_memory_start", true, false, false},
      {"no notes at all", "/media/automount_info", nullptr, "gfx_memory_start", true, false, false},
      {"no model", kModel, nullptr, "gfx_memory_start", true, false, true},
      {"no mount point", kMount, nullptr, "gfx_memory_start", true, true, false},
      {"empty note", nullptr, "", "gfx_memory_start", true, false, true},
      {"note of one character", nullptr, "s\n", "gfx_memory_start", true, false, true},
      {"note of another disk", nullptr, "sdc1\n", "gfx_memory_start", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores everything the previous case removed or overwrote. Without it the missing pieces
    // would add up, and later cases would fail for the wrong reason.
    SetUp();
    if (c.removed) remove(c.removed);
    if (c.note) write(kNote, c.note);
    EXPECT_STREQ(tvHostApp_readFBParam(c.param), c.paramFound ? "0x0a000000" : "");
    EXPECT_EQ(tvHostApp_automountModel(kMount), c.modelFound ? "Flash Disk" : "");
    EXPECT_EQ(tvHostApp_mountPointReady(2), c.ready ? 1 : 0);
  }
  EXPECT_STREQ(tvHostApp_readFBParam(nullptr), "");
  EXPECT_EQ(tvHostApp_automountModel(nullptr), "");
  EXPECT_EQ(tvHostApp_mountPointReady(3), 0);
}

TEST_F(PlatformFiles, AMountPointThatIsAFileIsNotReady) {
  // The folder has to go first, because a file cannot be written at a path that is a folder.
  remove(kMount);
  write(kMount, "not a folder");
  EXPECT_EQ(tvHostApp_mountPointReady(2), 0);
}

// The parameter folder lies four levels deep, so six ".." steps go two beyond the root.
TEST_F(PlatformFiles, NamesThatClimbStayInsideTheBox) {
  // A parameter name with ".." folds at the box root instead of reaching the
  // machine's own files.
  write("/etc/qjn_probe", "inside\n");
  EXPECT_STREQ(tvHostApp_readFBParam("../../../../../../etc/qjn_probe"), "inside");
}

}  // namespace
