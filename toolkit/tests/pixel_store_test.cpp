// Picture memory kept for the next picture: which blocks are kept, which
// picture gets one, and blocks that never came from the store.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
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

// A canvas takes the kept block whenever it is big enough, unlike a picture:
// pages differ in height.
TEST(PixelStore, CanvasTakesAnyKeptBlockBigEnough) {
  struct Case {
    size_t kept;
    size_t asked;
    bool reused;
  } cases[] = {
      {4 * kMiB, 4 * kMiB, true},
      {32 * kMiB, 3 * kMiB, true},   // a short page after a long one
      {4 * kMiB, 12 * kMiB, false},  // a longer page: a fresh block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    keepOnly(c.kept);
    unsigned char* kept = zelPixels_New(c.kept);
    std::memset(kept, 0x5A, c.kept);
    zelPixels_Free(kept);
    unsigned char* block = zelPixels_NewCanvas(c.asked);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block == kept, c.reused);
    EXPECT_EQ(zelPixels_Kept(), 0u);
    std::memset(block, 0, c.asked);
    zelPixels_Free(block);
    EXPECT_EQ(zelPixels_Kept(), c.reused ? c.kept : c.asked) << "the block keeps its whole size";
    // The pages past the short canvas went back to the kernel: the block
    // taken whole again reads zeros there, and all of it is usable.
    const size_t whole = zelPixels_Kept();
    unsigned char* again = zelPixels_NewCanvas(whole);
    ASSERT_NE(again, nullptr);
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t base = reinterpret_cast<uintptr_t>(again);
    const uintptr_t tailFrom = (base + c.asked + page - 1) / page * page;
    for (uintptr_t at = tailFrom; at + page <= base + whole; at += page)
      ASSERT_EQ(again[at - base], 0) << at - base;
    std::memset(again, 0x33, whole);
    zelPixels_Free(again);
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
