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
#include "toolkit/tests/support/ThreadSanitizer.h"
#include "toolkit/winsys/WinObj.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;

// Starts each case from an empty store and one kept block, fresh for a
// request of `bytes`; the block.
unsigned char* keepOnly(size_t bytes) {
  zelPixels_Release();
  unsigned char* block = zelPixels_New(bytes);
  EXPECT_NE(block, nullptr);
  zelPixels_Free(block);
  EXPECT_EQ(zelPixels_Kept(), pixelBlockBytes(bytes));
  return block;
}

// The kilobytes a line of `file` gives for `name`, -1 without the line.
long kibFrom(const char* file, const char* name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string key;
    long value = 0;
    if (fields >> key >> value && key == name) return value;
  }
  return -1;
}

// Kilobytes of this process's memory that count as resident (in a memory
// cgroup too), pages freed lazily among them.
long residentKiB() { return kibFrom("/proc/self/smaps_rollup", "Rss:"); }

// Kilobytes of this process's anonymous memory that count as resident.
long anonymousKiB() { return kibFrom("/proc/self/status", "RssAnon:"); }

// A kept block goes to the next picture or canvas of about its size, also
// a little bigger (pages a few rows apart); one it does not fit takes a
// fresh block.
TEST(PixelStore, KeptBlockGoesToTheNextRequestOfAboutItsSize) {
  constexpr size_t kKiB = 1024;
  struct Case {
    size_t kept;
    size_t asked;
    bool reused;
  } cases[] = {
      {4 * kMiB, 4 * kMiB, true},                   // the same size again: a slide show
      {5 * kMiB, 4 * kMiB + kMiB / 2, true},        // a little smaller
      {127 * kMiB, 127 * kMiB + 4 * kKiB, true},    // a canvas a row taller
      {127 * kMiB, 127 * kMiB - 12 * kKiB, true},   // three rows shorter
      {40 * kMiB, 42 * kMiB, true},                 // a twentieth bigger
      {16 * kMiB, 4 * kMiB, false},                 // much smaller: a block of its own
      {4 * kMiB, 6 * kMiB, false},                  // much bigger: a fresh block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    unsigned char* kept = keepOnly(c.kept);
    unsigned char* block = zelPixels_New(c.asked);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block == kept, c.reused);
    // One that does not fit keeps its pages for a request of its own size.
    EXPECT_EQ(zelPixels_Kept(), c.reused ? 0u : pixelBlockBytes(c.kept));
    std::memset(block, 0x33, c.asked);  // the whole request is usable
    zelPixels_Free(block);
    EXPECT_EQ(zelPixels_Kept(), pixelBlockBytes(c.kept) + (c.reused ? 0u : pixelBlockBytes(c.asked)));
  }
  zelPixels_Release();
}

// With several kept, a request takes the newest it fits; one that fits none
// gives back the kept blocks that hold no pages before its fresh block.
// Those that keep pages stay for the next request of their size.
TEST(PixelStore, AFreshBlockGivesTheKeptBlocksWithoutPagesBackFirst) {
  zelPixels_Release();
  const size_t sizes[] = {64 * kMiB, 40 * kMiB, 9 * kMiB};  // freed oldest first
  unsigned char* blocks[3];
  for (int i = 0; i < 3; ++i) blocks[i] = zelPixels_New(sizes[i]);
  for (int i = 0; i < 3; ++i) {
    std::memset(blocks[i], 0x5A, sizes[i]);
    zelPixels_Free(blocks[i]);
  }
  ASSERT_EQ(zelPixels_Kept(), pixelBlockBytes(113 * kMiB));
  EXPECT_EQ(zelPixels_KeptResident(), kPixelKeptResident) << "the oldest gave their pages back";
  unsigned char* nine = zelPixels_New(8 * kMiB + kMiB / 2);
  EXPECT_EQ(nine, blocks[2]) << "the newest that fits";
  unsigned char* fresh = zelPixels_New(20 * kMiB);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(zelPixels_Kept(), pixelBlockBytes(40 * kMiB)) << "the block without pages went";
  zelPixels_Free(nine);
  zelPixels_Free(fresh);
  EXPECT_EQ(zelPixels_Kept(), pixelBlockBytes(69 * kMiB));
  EXPECT_LE(zelPixels_KeptResident(), kPixelKeptResident);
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
    EXPECT_EQ(zelPixels_Kept(), c.keptBlocks * pixelBlockBytes(c.bytes));
    std::vector<unsigned char*> again;
    for (size_t i = 0; i < c.keptBlocks; ++i) {
      again.push_back(zelPixels_New(c.bytes));
      EXPECT_EQ(again.back(), blocks[c.count - 1 - i]) << i;
    }
    for (unsigned char* b : again) zelPixels_Free(b);
  }
  zelPixels_Release();
}

// The next picture of a slide show, or the next canvas of a page of about
// the same size, takes the last one's block with its pages in place: the
// kernel has nothing to clear (what the block held is still there) and the
// box's resident memory does not fall and rise again. Pictures and canvases
// of two sizes that alternate each keep their own block. Memory kept so is
// counted and within its bound.
TEST(PixelStore, AKeptBlockComesBackWithItsPagesInPlace) {
  if (residentKiB() < 0) GTEST_SKIP() << "no /proc/self/smaps_rollup";
  const size_t picture720 = size_t{1280} * 721 * 4, picture1080 = size_t{1920} * 1081 * 4;
  const size_t band = size_t{1280} * 2880 * 4, portal = size_t{1280} * 1500 * 4;
  const std::vector<std::vector<size_t>> shows = {
      {picture720, picture720, picture720},
      {picture1080, picture1080, picture1080},
      {band, portal, band, portal, band},
  };
  for (const auto& sizes : shows) {
    SCOPED_TRACE(sizes.front());
    zelPixels_Release();
    std::vector<unsigned char*> first;  // each size's first block
    for (size_t i = 0; i < sizes.size(); ++i) {
      unsigned char* block = zelPixels_New(sizes[i]);
      ASSERT_NE(block, nullptr);
      if (i >= 2 || (i == 1 && sizes[1] == sizes[0])) {
        EXPECT_EQ(block, first[sizes[i] == sizes[0] ? 0 : 1]) << i;
        EXPECT_EQ(block[0], 0x5A) << i << ": the block came back cleared";
        EXPECT_EQ(block[sizes[i] - 1], 0x5A) << i;
      } else {
        first.push_back(block);
      }
      std::memset(block, 0x5A, sizes[i]);
      const long before = residentKiB();
      zelPixels_Free(block);
      EXPECT_LT(before - residentKiB(), 1024) << i << ": the freed block's pages went back";
      EXPECT_LE(zelPixels_KeptResident(), kPixelKeptResident);
      EXPECT_GE(zelPixels_KeptResident(), sizes[i]);
    }
  }
  zelPixels_Release();
}

// What is kept past the bound holds no memory the kernel must first take
// back: freeing a block bigger than the bound, written all over, lowers the
// resident memory by about what it holds past the bound; blocks kept
// before it give their pages back first, and all of it stays usable.
TEST(PixelStore, KeptBlocksHoldNoResidentMemoryPastTheirBound) {
  if (residentKiB() < 0) GTEST_SKIP() << "no /proc/self/smaps_rollup";
  constexpr size_t kBlock = 64 * kMiB;
  zelPixels_Release();
  for (const char* when : {"the only one kept", "beside another"}) {
    SCOPED_TRACE(when);
    unsigned char* block = zelPixels_New(kBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, kBlock);
    const long before = residentKiB();
    zelPixels_Free(block);
    const long after = residentKiB();
    EXPECT_GE(before - after, static_cast<long>((kBlock - kPixelKeptResident) / 1024 * 3 / 4))
        << before << " KiB before, " << after;
    EXPECT_EQ(zelPixels_KeptResident(), kPixelKeptResident);
  }
  unsigned char* again = zelPixels_New(kBlock);
  std::memset(again, 0x33, kBlock);
  zelPixels_Free(again);
  zelPixels_Release();
  EXPECT_EQ(zelPixels_KeptResident(), 0u);
}

TEST(PixelStore, SmallAndForeignBlocksAreFreedNotKept) {
  keepOnly(3 * kMiB);
  unsigned char* small = zelPixels_New(64 * 1024);
  ASSERT_NE(small, nullptr);
  zelPixels_Free(small);
  auto* foreign = new unsigned char[8 * kMiB];
  zelPixels_Free(foreign);
  zelPixels_Free(nullptr);
  EXPECT_EQ(zelPixels_Kept(), pixelBlockBytes(3 * kMiB));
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

// A slide show of twenty picture sizes, 400x225 to 1920x1080, decoded in
// turn into blocks of the store (32-bit rows and one more), four times over:
// the process holds no more than what the store counts as kept for speed,
// within its stated bound; a block the store lets go is back with the
// kernel at once, whatever the C heap would have kept of it.
TEST(PixelStore, ASlideShowOfManySizesKeepsNoMoreThanTheStoreCounts) {
  if (anonymousKiB() < 0) GTEST_SKIP() << "no RssAnon in /proc/self/status";
#ifdef QJN_THREAD_SANITIZER
  GTEST_SKIP() << "the process's anonymous memory holds ThreadSanitizer's shadow of every page written";
#endif
  zelPixels_Release();
  const long before = anonymousKiB();
  for (int pass = 0; pass < 4; ++pass) {
    for (size_t i = 0; i < 20; ++i) {
      const size_t width = 400 + (1920 - 400) * i / 19;
      const size_t bytes = width * 4 * (width * 9 / 16 + 1);
      unsigned char* block = zelPixels_New(bytes);
      ASSERT_NE(block, nullptr);
      std::memset(block, pass + 1, bytes);
      zelPixels_Free(block);
    }
  }
  const long grown = anonymousKiB() - before;
  const size_t counted = zelPixels_KeptResident() + zelPixels_Shelved();
  EXPECT_LE(counted, kPixelKeptResident + kPixelShelfBytes);
  // A few pages of slack for the store's own records and the test's.
  EXPECT_LE(grown, static_cast<long>(counted / 1024) + 1024) << counted / 1024 << " KiB counted";
  zelPixels_Release();
  EXPECT_LE(anonymousKiB() - before, 1024);
}

// A bitmap that owns store memory gives it back when it ends.
TEST(PixelStore, BitmapReturnsItsRows) {
  WinObj::InitialObjMan();
  zelPixels_Release();
  const int w = 1024, h = 1024;
  unsigned char* rows = zelPixels_New(size_t{w} * h * 4);
  EXPECT_EQ(zelPixels_Kept(), 0u);
  delete new UserBitmap(w, h, 0x1000000, rows, nullptr);
  EXPECT_EQ(zelPixels_Kept(), pixelBlockBytes(size_t{w} * h * 4));
  WinObj::ReleaseObjMan();
}

// A picture held by an object destroyed after main returns (made before the
// store, so destroyed after it would be): its block still goes back whole.
struct FreedAtExit {
  unsigned char* block = nullptr;
  ~FreedAtExit() { zelPixels_Free(block); }
} freedAtExit;

TEST(PixelStore, APictureFreedAtExitStillFindsItsBlock) {
  freedAtExit.block = zelPixels_New(4 * kMiB);
  ASSERT_NE(freedAtExit.block, nullptr);
}

}  // namespace
