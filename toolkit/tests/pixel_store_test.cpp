// Picture memory kept for the next picture: which blocks are kept, which
// picture gets one, and blocks that never came from the store.
#include <gtest/gtest.h>

#include <cstring>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/PixelStore.h"
#include "toolkit/winsys/WinObj.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;

// Starts each case from one kept block of `bytes`: a request it does not
// fit frees whatever was kept before.
void keepOnly(size_t bytes) {
  unsigned char* block = zelPixels_New(bytes);
  ASSERT_NE(block, nullptr);
  zelPixels_Free(block);
  ASSERT_EQ(zelPixels_Kept(), bytes);
}

TEST(PixelStore, KeptBlockGoesToTheNextPictureItFits) {
  struct Case {
    size_t kept;
    size_t asked;
    bool reused;
  } cases[] = {
      {4 * kMiB, 4 * kMiB, true},        // the same size again: a slide show
      {5 * kMiB, 4 * kMiB + 1, true},    // a little smaller
      {16 * kMiB, 4 * kMiB, false},      // much smaller: the big block is freed
      {4 * kMiB, 6 * kMiB, false},       // bigger: a fresh block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    keepOnly(c.kept);
    unsigned char* kept = zelPixels_New(c.kept);  // takes the kept block back
    zelPixels_Free(kept);
    unsigned char* block = zelPixels_New(c.asked);
    ASSERT_NE(block, nullptr);
    if (c.reused) {
      EXPECT_EQ(block, kept);
    }
    EXPECT_EQ(zelPixels_Kept(), 0u) << "a kept block is handed out or freed, never left behind";
    std::memset(block, 0x5A, c.asked);  // the whole request is usable
    zelPixels_Free(block);
    EXPECT_EQ(zelPixels_Kept(), c.reused ? c.kept : c.asked);
  }
}

TEST(PixelStore, SmallAndForeignBlocksAreFreedNotKept) {
  keepOnly(3 * kMiB);
  unsigned char* small = zelPixels_New(64 * 1024);
  ASSERT_NE(small, nullptr);
  zelPixels_Free(small);
  auto* foreign = new unsigned char[8 * kMiB];
  zelPixels_Free(foreign);
  zelPixels_Free(nullptr);
  EXPECT_EQ(zelPixels_Kept(), 3 * kMiB);
}

TEST(PixelStore, OfTwoFreedBlocksTheBiggerStays) {
  keepOnly(3 * kMiB);
  unsigned char* kept = zelPixels_New(3 * kMiB);
  unsigned char* bigger = zelPixels_New(12 * kMiB);
  zelPixels_Free(bigger);
  zelPixels_Free(kept);
  EXPECT_EQ(zelPixels_Kept(), 12 * kMiB);
}

// A bitmap that owns store memory gives it back when it ends.
TEST(PixelStore, BitmapReturnsItsRows) {
  WinObj::InitialObjMan();
  keepOnly(3 * kMiB);
  const int w = 1024, h = 1024;
  unsigned char* rows = zelPixels_New(size_t{w} * h * 4);
  EXPECT_EQ(zelPixels_Kept(), 0u);
  delete new UserBitmap(w, h, 0x1000000, rows, nullptr);
  EXPECT_EQ(zelPixels_Kept(), size_t{w} * h * 4);
  WinObj::ReleaseObjMan();
}

}  // namespace
