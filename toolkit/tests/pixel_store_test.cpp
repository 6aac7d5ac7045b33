// Picture memory kept for the next picture: which blocks are kept, which
// picture gets one, and blocks that never came from the store.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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
      {9 * kMiB, 3 * kMiB, true},    // a little shorter: the block stays whole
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
    // The pages more than the slack past the short canvas went back to the
    // kernel: the block taken whole again reads zeros there and what the
    // first picture left before them, and all of it is usable.
    const size_t whole = zelPixels_Kept();
    unsigned char* again = zelPixels_NewCanvas(whole);
    ASSERT_NE(again, nullptr);
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t base = reinterpret_cast<uintptr_t>(again);
    const uintptr_t tailFrom = (base + c.asked + kCanvasSlack + page - 1) / page * page;
    for (uintptr_t at = base + c.asked; at < std::min<uintptr_t>(tailFrom, base + whole); at += page)
      ASSERT_EQ(again[at - base], c.reused ? 0x5A : 0) << at - base;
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

// Blocks the size of a page's pictures (and their bodies) are shelved when
// freed and handed to a later request they fit, newest first, with what
// they held: the decoder writes every byte it shows.
TEST(PixelStore, PictureSizedBlocksComeBackFromTheShelf) {
  constexpr size_t kKiB = 1024;
  struct Case {
    size_t freed;
    size_t asked;
    bool reused;
  } cases[] = {
      {300 * kKiB, 301 * kKiB, false},  // too small
      {300 * kKiB, 300 * kKiB, true},   // the next page's picture of the same size
      {370 * kKiB, 300 * kKiB, true},   // within a quarter
      {600 * kKiB, 300 * kKiB, false},  // much bigger: left for a picture it fits
      {kPixelShelfFrom, kPixelShelfFrom, true},
      {kPixelShelfFrom - 1, kPixelShelfFrom - 1, false},  // the ordinary allocator's
      {kPixelStoreFrom - 1, kPixelStoreFrom - 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    const size_t kept = zelPixels_Kept();
    unsigned char* freed = zelPixels_New(c.freed);
    ASSERT_NE(freed, nullptr);
    std::memset(freed, 0x5A, c.freed);
    const size_t shelvedBefore = zelPixels_Shelved();
    zelPixels_Free(freed);
    const bool shelved = c.freed >= kPixelShelfFrom;
    // A block taken from the shelf keeps its own size.
    if (shelved) {
      EXPECT_GE(zelPixels_Shelved(), shelvedBefore + c.freed);
    } else {
      EXPECT_EQ(zelPixels_Shelved(), shelvedBefore);
    }
    unsigned char* block = zelPixels_New(c.asked);
    ASSERT_NE(block, nullptr);
    // The ordinary allocator may hand the same address out again.
    if (shelved) {
      EXPECT_EQ(block == freed, c.reused);
    }
    if (c.reused) {
      EXPECT_EQ(zelPixels_Shelved(), shelvedBefore);
    }
    std::memset(block, 0x33, c.asked);  // the whole request is usable
    zelPixels_Free(block);
    EXPECT_EQ(zelPixels_Kept(), kept) << "the shelf leaves the kept block alone";
  }
}

TEST(PixelStore, ShelfHoldsItsCapOldestLeavingFirst) {
  constexpr size_t kBlock = kMiB;
  const size_t count = kPixelShelfBytes / kBlock + 3;
  std::vector<unsigned char*> blocks;
  for (size_t i = 0; i < count; ++i) {
    blocks.push_back(zelPixels_New(kBlock));
    ASSERT_NE(blocks.back(), nullptr);
  }
  for (unsigned char* b : blocks) zelPixels_Free(b);
  EXPECT_LE(zelPixels_Shelved(), kPixelShelfBytes);
  EXPECT_GT(zelPixels_Shelved(), kPixelShelfBytes - kBlock);
  // The newest come back in turn; the oldest left for good.
  std::vector<unsigned char*> again;
  for (size_t i = 0; i < kPixelShelfBytes / kBlock; ++i) {
    again.push_back(zelPixels_New(kBlock));
    EXPECT_EQ(again.back(), blocks[count - 1 - i]) << i;
  }
  for (unsigned char* b : again) zelPixels_Free(b);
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
