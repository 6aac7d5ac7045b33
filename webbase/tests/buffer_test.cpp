/*
 * Checks the byte buffer _Buffer and the piece list _Buffers, which collects bytes as they arrive
 * and later yields them as one block. Much of it is about who owns storage: a buffer may copy its
 * bytes into a String or give its storage away, and storage taken from the picture store has to
 * return there. The list tests follow sizes and capacities piece by piece, then join the pieces or
 * take them out whole. Both ways out depend on the recorded total agreeing with the pieces, and
 * yield nothing when it does not.
 */
#include "webbase/text/Buffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/draw/PixelStore.h"

namespace {

// Goes by m_lSize rather than a terminator, so NULs inside the data are compared too. A buffer
// without storage reads as empty.
std::string bytes(const _Buffer& b) {
  return b.m_pData ? std::string(b.m_pData, static_cast<size_t>(b.m_lSize)) : std::string();
}

// Lists the piece sizes in list order. Capacities are appended to the caller's vector without
// clearing it, so it should come in empty.
std::vector<int> pieceSizes(_Buffers& list, std::vector<int>* capacities = nullptr) {
  std::vector<int> sizes;
  for (DListIterator<_Buffer*> it(list.m_List); it.Valid(); ++it) {
    sizes.push_back((*it)->m_lSize);
    if (capacities) capacities->push_back((*it)->m_lCapacity);
  }
  return sizes;
}

// setSize moves the size within the existing storage and does not allocate: a negative size
// becomes 0, and 100 becomes the capacity, 8.
TEST(Buffer, SetSizeClamps) {
  _Buffer b(8);
  b.setSize(-3);
  EXPECT_EQ(b.m_lSize, 0);
  b.setSize(100);
  EXPECT_EQ(b.m_lSize, 8);
}

// Empty or null input counts as success and changes nothing. Growth goes to exactly what is
// needed, 4 + 10 = 14, so with no spare room a further byte would mean growing again.
TEST(Buffer, AddDataGrowsToExactSize) {
  _Buffer b(8);
  EXPECT_EQ(b.addData("abcd", 4), 1);
  EXPECT_EQ(b.m_lCapacity, 8);  // fits in the room
  EXPECT_EQ(b.addData("x", 0), 1);
  EXPECT_EQ(b.addData(nullptr, 5), 1);
  EXPECT_EQ(bytes(b), "abcd");
  EXPECT_EQ(b.addData("0123456789", 10), 1);
  EXPECT_EQ(b.m_lCapacity, 14);
  EXPECT_EQ(bytes(b), "abcd0123456789");

  // A buffer made without a size can be added to directly; the first add gives it its storage.
  _Buffer none;
  EXPECT_EQ(none.addData("xyz", 3), 1);
  EXPECT_EQ(none.m_lCapacity, 3);
}

// Assigning a buffer copies its bytes, and storage is replaced only when needed. An empty source
// still passes on its larger capacity, which is why target goes from 20 to 100.
TEST(Buffer, AssignmentKeepsOrReplacesStorage) {
  _Buffer big(100);
  _Buffer target(20);
  target.addData("old", 3);
  target = big;  // size 0, capacity 100
  EXPECT_EQ(target.m_lSize, 0);
  EXPECT_EQ(target.m_lCapacity, 100);

  _Buffer src("hello", 5);
  target = src;  // fits: capacity kept
  EXPECT_EQ(target.m_lCapacity, 100);
  EXPECT_EQ(bytes(target), "hello");

  _Buffer small(2);
  small = src;  // too small: exact new storage
  EXPECT_EQ(small.m_lCapacity, 5);
  EXPECT_EQ(bytes(small), "hello");

  // Assigning a number sets the capacity: 0 releases the storage, a positive number provides that
  // much, and a negative one is ignored, leaving the 16 from before.
  small = 0L;
  EXPECT_EQ(small.m_pData, nullptr);
  EXPECT_EQ(small.m_lCapacity, 0);
  small = 16L;
  EXPECT_EQ(small.m_lCapacity, 16);
  small = -1L;
  EXPECT_EQ(small.m_lCapacity, 16);
}

// Without the flag the String gets a copy of all 5 bytes and the buffer keeps its own. With the
// flag the storage itself changes hands and the text ends at the first NUL, so its length is 2.
// Capacity 6 for 5 bytes leaves the room that the closing NUL needs.
TEST(Buffer, ConversionToStringHandsOverOrCopies) {
  const char raw[] = {'a', 'b', '\0', 'c', 'd'};
  _Buffer copied(6);
  copied.addData(raw, 5);
  String all = copied;
  EXPECT_EQ(all.length(), 5);
  EXPECT_NE(copied.m_pData, nullptr);

  _Buffer handed(6);
  handed.addData(raw, 5);
  handed.setFlag();
  // Noted before the conversion, which sets the buffer's pointer to null.
  char* storage = handed.m_pData;
  String ab = handed;
  EXPECT_EQ(ab.length(), 2);
  EXPECT_EQ(std::string(ab.data()), "ab");
  EXPECT_EQ(ab.data(), storage);  // adopted, not copied
  EXPECT_EQ(handed.m_lSize, 0);
  EXPECT_EQ(handed.m_pData, nullptr);

  // Full buffer: no room for the NUL, so the text is copied instead.
  _Buffer full("xyz", 3);
  full.setFlag();
  String xyz = full;
  EXPECT_EQ(std::string(xyz.data()), "xyz");
  EXPECT_EQ(full.m_pData, nullptr);
  // Adding to a buffer after a hand-over must not write into storage it gave away.
  EXPECT_EQ(full.addData("q", 1), 1);
  EXPECT_EQ(bytes(full), "q");

  // A buffer with capacity but no bytes converts to an empty String.
  EXPECT_TRUE(String(_Buffer(4)).isEmpty());
}

// Storage from the picture store goes back there whichever way the buffer
// lets it go, and a String copies it rather than adopting it; smaller
// storage is ordinary and may be adopted.
TEST(Buffer, StoredStorageGoesBackToTheStore) {
  enum class End { kConverted, kGrown, kInit, kDestroyed };
  // Safely above the size from which the store keeps blocks; the cases with 64 bytes lie below it.
  const long shelfSize = static_cast<long>(kPixelShelfFrom) + 1000;
  struct Case {
    const char* name;
    long capacity;
    End end;
  } cases[] = {
      {"converted", shelfSize, End::kConverted},
      {"grown", shelfSize, End::kGrown},
      {"init again", shelfSize, End::kInit},
      {"destroyed", shelfSize, End::kDestroyed},
      {"small, converted", 64, End::kConverted},
      {"small, destroyed", 64, End::kDestroyed},
  };
  const char raw[] = {'a', 'b', '\0', 'c'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool stored = c.capacity >= static_cast<long>(kPixelShelfFrom);
    size_t shelved = 0;
    {
      _Buffer b;
      ASSERT_EQ(b.initStored(c.capacity), 1);
      ASSERT_EQ(b.m_lCapacity, c.capacity);
      ASSERT_NE(b.m_pData, nullptr);
      // Read after initStored, because taking a block may itself change how much lies on the
      // shelf. From here on, the expected change is this one block or nothing.
      shelved = zelPixels_Shelved();
      EXPECT_EQ(b.addData(raw, 4), 1);
      EXPECT_EQ(b.m_lCapacity, c.capacity);
      // Allows a hand-over, so that the converted cases show the difference: small storage is
      // adopted, while a block of the store is copied and returned.
      b.setFlag();
      const char* storage = b.m_pData;
      switch (c.end) {
        case End::kConverted: {
          String ab = b;
          EXPECT_EQ(std::string(ab.data()), "ab");
          EXPECT_EQ(ab.data() == storage, !stored);
          EXPECT_EQ(b.m_pData, nullptr);
          EXPECT_EQ(b.addData("q", 1), 1);
          EXPECT_EQ(bytes(b), "q");
          break;
        }
        case End::kGrown: {
          // Adding a full capacity on top of the 4 bytes present cannot fit, so the buffer must
          // move to new storage and let the old block go.
          const std::string more(static_cast<size_t>(c.capacity), 'x');
          EXPECT_EQ(b.addData(more.data(), c.capacity), 1);
          EXPECT_EQ(bytes(b), std::string(raw, 4) + more);
          break;
        }
        case End::kInit:
          EXPECT_EQ(b.init(16), 1);
          break;
        case End::kDestroyed:
          break;
      }
      // For the other endings the block must be back while the buffer still lives. The same check
      // after the scope shows that the destructor does not return it a second time, nor put the
      // replacement storage on the shelf.
      if (c.end != End::kDestroyed) {
        EXPECT_EQ(zelPixels_Shelved(), shelved + (stored ? c.capacity : 0));
      }
    }
    EXPECT_EQ(zelPixels_Shelved(), shelved + (stored ? c.capacity : 0));
  }
}

TEST(Buffers, AppendFillsPieces) {
  // One append of n bytes, with the sizes and capacities of the pieces expected right after it.
  struct Step {
    int n;
    std::vector<int> sizes, caps;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Free room in the last piece is filled first, and the rest opens a new piece of 1536, or of its
  // own size if larger. After 100 bytes, adding 2000 puts 1436 into the first piece and 564 into a
  // second. Adding 5000 then fills the remaining 972 and leaves 4028, which gets a piece of
  // exactly that size.
  const Case cases[] = {
      {"small first", {{100, {100}, {1536}}}},
      {"large first", {{2000, {2000}, {2000}}}},
      {"fill then new piece", {{100, {100}, {1536}}, {2000, {1536, 564}, {1536, 1536}}}},
      {"large rest", {{100, {100}, {1536}}, {2000, {1536, 564}, {1536, 1536}}, {5000, {1536, 1536, 4028}, {1536, 1536, 4028}}}},
      {"exact fit", {{1000, {1000}, {1536}}, {536, {1536}, {1536}}}},
      {"empty append", {{0, {}, {}}}},
  };
  for (const auto& c : cases) {
    _Buffers list(1536);
    std::string expected;
    for (const auto& step : c.steps) {
      std::string data(static_cast<size_t>(step.n), '\0');
      // The letters continue from one step to the next, so bytes lost or swapped at a piece
      // boundary show up in the joined text.
      for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + (expected.size() + i) % 26);
      expected += data;
      _Buffer b(data.data(), step.n);
      list += b;
      std::vector<int> caps;
      EXPECT_EQ(pieceSizes(list, &caps), step.sizes) << c.name;
      EXPECT_EQ(caps, step.caps) << c.name;
    }
    EXPECT_EQ(list.m_lTotal, static_cast<int>(expected.size())) << c.name;
    // Joining copies the pieces into one block whose capacity is exactly the total.
    _Buffer joined(list);
    EXPECT_EQ(bytes(joined), expected) << c.name;
    EXPECT_EQ(joined.m_lCapacity, static_cast<int>(expected.size())) << c.name;
  }
}

// Unlike +=, the << operator gives the added buffer a piece of its own, sized by its 3 bytes and
// not by its capacity of 50.
TEST(Buffers, ShiftAppendsExactCopiesAndSkipsEmpty) {
  _Buffers list(1536);
  list << _Buffer(10);  // size 0: no piece
  EXPECT_EQ(list.m_List.Count(), 0);
  _Buffer b(50);
  b.addData("abc", 3);
  list << b;
  std::vector<int> caps;
  EXPECT_EQ(pieceSizes(list, &caps), std::vector<int>{3});
  EXPECT_EQ(caps, std::vector<int>{3});
  EXPECT_EQ(list.m_lTotalCapacity, 3);
  // Clears the list, totals included; it is not a question about its state.
  list.empty();
  EXPECT_EQ(list.m_List.Count(), 0);
  EXPECT_EQ(list.m_lTotal, 0);
}

TEST(Buffers, JoinRefusesInconsistentTotals) {
  // An empty list joins to a buffer without storage.
  _Buffers empty;
  EXPECT_EQ(_Buffer(empty).m_pData, nullptr);

  _Buffers list(4);
  list << _Buffer("abcdef", 6) << _Buffer("ghij", 4);
  list.m_lTotal = 7;  // recorded total smaller than the pieces hold
  _Buffer joined(list);
  EXPECT_EQ(joined.m_pData, nullptr);
  EXPECT_EQ(joined.m_lSize, 0);
  list.m_lTotal = 20;  // larger than the pieces hold
  EXPECT_EQ(_Buffer(list).m_pData, nullptr);
  EXPECT_EQ(list.m_List.Count(), 2);  // pieces stay in place
}

// A body of known length stays in one piece, which is then handed over
// itself; bytes spread over pieces are joined; nothing to hand over leaves
// the pieces as they are.
TEST(Buffers, TakeWholeHandsOverTheOnlyPieceOrJoins) {
  struct Case {
    const char* name;
    std::vector<int> adds;  // sizes added one after the other
    long expected;          // what the first add announces
    std::vector<int> caps;  // piece capacities before the hand-over
    bool sameStorage;       // the only piece itself is handed over
  };
  // With 4000 announced, the first add reserves all of it and the three adds fill one piece. With
  // 2000 announced, the second add puts 1900 bytes there and the other 1100 need a new piece. With
  // nothing announced, 1436 bytes fill the first piece and the 1564 left exceed 1536, so they get
  // a piece of their own size. A single piece is handed over as it is, even with 10 bytes in 1536.
  const Case cases[] = {
      {"announced length, one piece", {100, 3000, 900}, 4000, {4000}, true},
      {"announced less than comes", {100, 3000}, 2000, {2000, 1536}, false},
      {"nothing announced", {100, 3000}, 0, {1536, 1564}, false},
      {"one small piece", {10}, 0, {1536}, true},
      {"empty", {}, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _Buffers list(1536);
    std::string all;
    bool first = true;
    for (int n : c.adds) {
      std::string data(static_cast<size_t>(n), '\0');
      for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + (all.size() + i) % 26);
      all += data;
      // The announced length matters for the first piece, so later adds pass 0.
      ASSERT_EQ(list.add(data.data(), n, first ? c.expected : 0), 1);
      first = false;
    }
    std::vector<int> caps;
    pieceSizes(list, &caps);
    EXPECT_EQ(caps, c.caps);
    // Taken before the hand-over empties the list. With several pieces it stays null, which the
    // joined block's pointer cannot equal.
    const char* onlyStorage = list.m_List.Count() == 1 ? (*DListIterator<_Buffer*>(list.m_List))->m_pData : nullptr;
    // The caller owns the returned buffer, so the pointer is held here until the end of the round.
    std::unique_ptr<_Buffer> whole(list.takeWhole());
    if (all.empty()) {
      EXPECT_EQ(whole, nullptr);
      continue;
    }
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(bytes(*whole), all);
    EXPECT_EQ(whole->m_pData == onlyStorage, c.sameStorage);
    EXPECT_EQ(list.m_List.Count(), 0);
    EXPECT_EQ(list.m_lTotal, 0);
    EXPECT_EQ(list.m_lTotalCapacity, 0);
  }
}

// Totals that do not match the pieces are no body to hand over.
TEST(Buffers, TakeWholeRefusesInconsistentTotals) {
  // 5 lies below and 20 above what either list holds, 8 and 10 bytes. The list with one piece
  // checks that the short way without joining compares the totals as well.
  for (int total : {5, 20}) {
    _Buffers one(4);
    one << _Buffer("abcdefgh", 8);
    one.m_lTotal = total;
    EXPECT_EQ(one.takeWhole(), nullptr) << total;
    EXPECT_EQ(one.m_List.Count(), 1) << total;
    _Buffers two(4);
    two << _Buffer("abcdef", 6) << _Buffer("ghij", 4);
    two.m_lTotal = total;
    EXPECT_EQ(two.takeWhole(), nullptr) << total;
    EXPECT_EQ(two.m_List.Count(), 2) << total;
  }
}

}  // namespace
