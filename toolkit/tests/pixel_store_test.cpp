// Picture and canvas memory kept for the next ones: which blocks are kept,
// which picture or canvas gets one, what goes back to the kernel, and
// blocks that never came from the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/PixelStore.h"
#include "toolkit/winsys/WinObj.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;

// Starts each case from an empty store and one kept block of `bytes`.
void keepOnly(size_t bytes) {
  zelPixels_Release();
  unsigned char* block = zelPixels_New(bytes);
  ASSERT_NE(block, nullptr);
  zelPixels_Free(block);
  ASSERT_EQ(zelPixels_Kept(), bytes);
}

// Kilobytes of this process's memory that the kernel cannot take without
// asking: resident, less what was freed lazily.
long pinnedKiB() {
  std::ifstream in("/proc/self/smaps_rollup");
  long rss = -1, lazy = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string key;
    long value = 0;
    if (!(fields >> key >> value)) continue;
    if (key == "Rss:") rss = value;
    if (key == "LazyFree:") lazy = value;
  }
  return rss < 0 ? -1 : rss - lazy;
}

TEST(PixelStore, KeptBlockGoesToTheNextPictureItFits) {
  struct Case {
    size_t kept;
    size_t asked;
    bool reused;
  } cases[] = {
      {4 * kMiB, 4 * kMiB, true},        // the same size again: a slide show
      {5 * kMiB, 4 * kMiB + 1, true},    // a little smaller
      {16 * kMiB, 4 * kMiB, false},      // much smaller: left for a picture it fits
      {4 * kMiB, 6 * kMiB, false},       // bigger: a fresh block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    keepOnly(c.kept);
    unsigned char* kept = zelPixels_New(c.kept);  // takes the kept block back
    std::memset(kept, 0x5A, c.kept);
    zelPixels_Free(kept);
    unsigned char* block = zelPixels_New(c.asked);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block == kept, c.reused);
    EXPECT_EQ(zelPixels_Kept(), c.reused ? 0u : c.kept) << "a kept block is lent to one request at a time";
    std::memset(block, 0x33, c.asked);  // the whole request is usable
    zelPixels_Free(block);
    EXPECT_EQ(zelPixels_Kept(), c.reused ? c.kept : c.kept + c.asked);
  }
  zelPixels_Release();
}

// A canvas takes the newest kept block big enough when it is at most
// kCanvasSlack bigger, else the smallest big enough: pages differ in
// height, and the frames of a frameset take a block each.
TEST(PixelStore, CanvasTakesANearKeptBlockElseTheSmallestBigEnough) {
  zelPixels_Release();
  const size_t sizes[] = {64 * kMiB, 40 * kMiB, 4 * kMiB, 9 * kMiB};  // freed oldest first
  unsigned char* blocks[4];
  for (int i = 0; i < 4; ++i) blocks[i] = zelPixels_New(sizes[i]);
  for (unsigned char* b : blocks) zelPixels_Free(b);
  ASSERT_EQ(zelPixels_Kept(), 117 * kMiB);
  struct Case {
    size_t asked;
    int block;  // index into blocks, or -1 for a fresh one
  } cases[] = {
      {3 * kMiB, 3},    // the newest within the slack
      {3 * kMiB, 2},    // the next within the slack
      {20 * kMiB, 1},   // none within it: the smallest big enough, not the 64 MiB
      {20 * kMiB, 0},   // only the 64 MiB block is left
      {20 * kMiB, -1},  // none left: a fresh one
  };
  std::vector<unsigned char*> canvases;
  for (const Case& c : cases) {
    SCOPED_TRACE(canvases.size());
    unsigned char* canvas = zelPixels_NewCanvas(c.asked);
    ASSERT_NE(canvas, nullptr);
    if (c.block >= 0) {
      EXPECT_EQ(canvas, blocks[c.block]);
    } else {
      EXPECT_EQ(std::count(std::begin(blocks), std::end(blocks), canvas), 0);
    }
    std::memset(canvas, 0, c.asked);
    canvases.push_back(canvas);
  }
  EXPECT_EQ(zelPixels_Kept(), 0u);
  for (unsigned char* canvas : canvases) zelPixels_Free(canvas);
  // Every block keeps its whole size; of the five the oldest freed (9 MiB)
  // leaves.
  EXPECT_EQ(zelPixels_Kept(), 4 * kMiB + 40 * kMiB + 64 * kMiB + 20 * kMiB);
  // The 64 MiB block lent to a short canvas is whole again: all usable.
  unsigned char* whole = zelPixels_NewCanvas(64 * kMiB);
  EXPECT_EQ(whole, blocks[0]);
  std::memset(whole, 0x33, 64 * kMiB);
  zelPixels_Free(whole);
  zelPixels_Release();
}

// The kept blocks are at most kPixelKeptBlocks and kPixelKeptBytes in all;
// the oldest leave first.
TEST(PixelStore, KeptBlocksHoldTheirCapsOldestLeavingFirst) {
  struct Case {
    size_t bytes;
    size_t count;
    size_t keptBlocks;
  } cases[] = {
      {3 * kMiB, kPixelKeptBlocks + 2, kPixelKeptBlocks},
      {kPixelKeptBytes / 3 + kMiB, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    zelPixels_Release();
    std::vector<unsigned char*> blocks;
    for (size_t i = 0; i < c.count; ++i) {
      blocks.push_back(zelPixels_New(c.bytes));
      ASSERT_NE(blocks.back(), nullptr);
    }
    for (unsigned char* b : blocks) zelPixels_Free(b);
    EXPECT_EQ(zelPixels_Kept(), c.keptBlocks * c.bytes);
    std::vector<unsigned char*> again;
    for (size_t i = 0; i < c.keptBlocks; ++i) {
      again.push_back(zelPixels_New(c.bytes));
      EXPECT_EQ(again.back(), blocks[c.count - 1 - i]) << i;
    }
    for (unsigned char* b : again) zelPixels_Free(b);
  }
  zelPixels_Release();
}

// A kept block other than the newest, and a canvas's block past its own
// size and the slack, hold no memory the kernel cannot take back: their
// pages are freed lazily, so the process's pinned memory falls by about
// their size. All of the block stays usable.
TEST(PixelStore, KeptPagesGoBackLazily) {
  if (pinnedKiB() < 0) GTEST_SKIP() << "no /proc/self/smaps_rollup";
  constexpr size_t kBlock = 64 * kMiB;
  struct Case {
    const char* what;
    bool canvas;     // lend the block to a short canvas, else free a newer block
    size_t release;  // bytes that go back
  } cases[] = {
      {"a newer block freed after it", false, kBlock},
      {"lent to a canvas of 4 MiB", true, kBlock - 4 * kMiB - kCanvasSlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zelPixels_Release();
    unsigned char* block = zelPixels_New(kBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, kBlock);
    zelPixels_Free(block);
    const long before = pinnedKiB();
    unsigned char* other = c.canvas ? zelPixels_NewCanvas(4 * kMiB) : zelPixels_New(3 * kMiB);
    ASSERT_NE(other, nullptr);
    if (c.canvas) {
      EXPECT_EQ(other, block);
    } else {
      zelPixels_Free(other);
    }
    const long after = pinnedKiB();
    EXPECT_GE(before - after, static_cast<long>(c.release / 1024 * 3 / 4)) << before << " KiB before, " << after;
    if (c.canvas) zelPixels_Free(other);
    unsigned char* again = zelPixels_NewCanvas(kBlock);
    EXPECT_EQ(again, block);
    std::memset(again, 0x33, kBlock);
    zelPixels_Free(again);
  }
  zelPixels_Release();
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
  zelPixels_Release();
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
  zelPixels_Release();
  const int w = 1024, h = 1024;
  unsigned char* rows = zelPixels_New(size_t{w} * h * 4);
  EXPECT_EQ(zelPixels_Kept(), 0u);
  delete new UserBitmap(w, h, 0x1000000, rows, nullptr);
  EXPECT_EQ(zelPixels_Kept(), size_t{w} * h * 4);
  WinObj::ReleaseObjMan();
}

}  // namespace
