// The document load table: the pending count, the slot limit, stale
// transactions, and deleting a document while loader threads still hold
// image references into it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "browser/entry/BrowserApp.h"
#include "browser/load/DocumentTable.h"
#include "browser/load/PageLoad.h"
#include "browser/tests/support/Poll.h"

namespace {

using namespace std::chrono_literals;
using polltest::eventually;

std::atomic<long> g_xct{7};
long currentXct() { return g_xct.load(); }

class DocumentTable : public ::testing::Test {
 protected:
  void SetUp() override { g_xct = 7; }
  _DocumentTable table{currentXct};
};

TEST_F(DocumentTable, PendingCountGoesBelowZeroAndResets) {
  struct Step {
    long add;
    long expected;
  };
  const Step steps[] = {{-1, -1}, {3, 2}, {5, 7}, {-7, 0}, {-1, -1}};
  for (const Step& s : steps) {
    EXPECT_EQ(table.addCount(s.add), s.expected) << s.add;
    EXPECT_EQ(table.getTotalCount(), s.expected);
  }
  table.resetCounter();
  EXPECT_EQ(table.getTotalCount(), 0);
  table.addCount(4);
  table.reset();
  EXPECT_EQ(table.getTotalCount(), 0);
}

TEST_F(DocumentTable, FullTableRefusesTheNextDocument) {
  for (long key = 1; key <= _DocumentTable::kSlots; ++key) EXPECT_EQ(table.addDoc(key), 0);
  const long extra = 1000;
  EXPECT_EQ(table.addDoc(extra), 0);
  // The refused document has no slot: no references, nothing to delete.
  EXPECT_EQ(table.DocAddRefImg(7, extra), 0);
  EXPECT_EQ(table.deleteDoc(extra), 0);
  // Every admitted one does.
  EXPECT_EQ(table.DocAddRefImg(7, _DocumentTable::kSlots), 1);
  EXPECT_EQ(table.DocRmvRefImg(0, _DocumentTable::kSlots), 1);
  EXPECT_EQ(table.deleteDoc(1), 1);
  // A freed slot takes the next one.
  table.addDoc(extra);
  EXPECT_EQ(table.DocAddRefImg(7, extra), 1);
}

TEST_F(DocumentTable, RefusedAndUnknownKeys) {
  table.addDoc(42);
  struct Case {
    const char* what;
    long xct;
    long key;
    long expected;
  };
  const Case cases[] = {
      {"key 0", 7, 0, 0},
      {"earlier page's transaction", 6, 42, 0},
      {"unknown document", 7, 43, 0},
      {"current page", 7, 42, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(table.DocAddRefImg(c.xct, c.key), c.expected) << c.what;
  EXPECT_EQ(table.DocRmvRefImg(0, 0), 0);
  EXPECT_EQ(table.DocRmvRefImg(0, 43), 0);
  EXPECT_EQ(table.DocRmvRefImg(0, 42), 1);
  // References never go below 0: a spare give-back changes nothing, and the
  // delete does not wait.
  EXPECT_EQ(table.DocRmvRefImg(0, 42), 1);
  EXPECT_EQ(table.deleteDoc(0), 0);
  EXPECT_EQ(table.deleteDoc(43), 0);
  EXPECT_EQ(table.deleteDoc(42), 1);
  EXPECT_EQ(table.deleteDoc(42), 0);
}

TEST_F(DocumentTable, LockedDocumentIsNotDeleted) {
  table.addDoc(5);
  EXPECT_EQ(table.isLock(5), 0);
  EXPECT_EQ(table.setLock(5, true), 1);
  EXPECT_EQ(table.isLock(5), 1);
  EXPECT_EQ(table.deleteDoc(5), 0);
  EXPECT_EQ(table.setLock(6, true), 0);
  EXPECT_EQ(table.setLock(5, false), 1);
  // DocLock keeps the table's lock and a reference; DocUnlock gives both.
  EXPECT_EQ(table.DocLock(5), 1);
  EXPECT_EQ(table.isLock(5), 1);
  EXPECT_EQ(table.DocUnlock(5), 1);
  EXPECT_EQ(table.isLock(5), 0);
  EXPECT_EQ(table.DocLock(9), 0);
  EXPECT_EQ(table.deleteDoc(5), 1);
}

// The delete returns only after both references came back from another
// thread, and no new reference is taken meanwhile.
TEST_F(DocumentTable, DeleteWaitsForImageReferences) {
  const long doc = 0x1000;
  table.addDoc(doc);
  ASSERT_EQ(table.DocAddRefImg(7, doc), 1);
  ASSERT_EQ(table.DocAddRefImg(7, doc), 1);

  std::atomic<bool> deleted{false};
  std::atomic<long> result{-1};
  std::thread deleter([&] {
    result = table.deleteDoc(doc);
    deleted = true;
  });
  // Once the slot is closing, a new image load is refused (a load let in
  // before that gives its reference straight back).
  ASSERT_TRUE(eventually([&] {
    if (table.DocAddRefImg(7, doc) == 0) return true;
    table.DocRmvRefImg(7, doc);
    return false;
  }));
  EXPECT_FALSE(deleted.load());

  std::thread loader([&] { table.DocRmvRefImg(7, doc); });
  loader.join();
  EXPECT_EQ(table.DocAddRefImg(7, doc), 0);
  EXPECT_FALSE(deleted.load());

  std::thread last([&] { table.DocRmvRefImg(7, doc); });
  last.join();
  deleter.join();
  EXPECT_TRUE(deleted.load());
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(table.DocRmvRefImg(7, doc), 0);
}

// Many loader threads taking and giving back references while documents
// come and go: every delete ends, and the counts stay whole.
TEST_F(DocumentTable, ConcurrentLoadsAndDeletes) {
  constexpr int kDocs = 20;
  for (long key = 1; key <= kDocs; ++key) table.addDoc(key);
  std::vector<std::thread> loaders;
  for (int t = 0; t < 4; ++t) {
    loaders.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        const long key = 1 + (i + t) % kDocs;
        table.addCount(1);
        if (table.DocAddRefImg(7, key)) table.DocRmvRefImg(7, key);
        table.addCount(-1);
      }
    });
  }
  for (long key = 1; key <= kDocs; ++key) EXPECT_EQ(table.deleteDoc(key), 1);
  for (auto& l : loaders) l.join();
  EXPECT_EQ(table.getTotalCount(), 0);
}

// Loader threads and the browser thread finish the page loads of one
// transaction at once, more of them than are counted (a stop or a new page
// reset the count): the count ends at 0, never below, whatever the order.
TEST_F(DocumentTable, FinishedLoadsNeverCountBelowZero) {
  _BrowserApp::m_pDocTable = &table;
  constexpr int kThreads = 4, kRounds = 500;
  constexpr long kPending = 2;
  std::atomic<int> round{-1};
  std::atomic<int> finished{0};
  std::vector<std::thread> finishers;
  for (int t = 0; t < kThreads; ++t) {
    finishers.emplace_back([&] {
      for (int r = 0; r < kRounds; ++r) {
        while (round.load() < r) std::this_thread::yield();
        finishPageLoad(0);  // the transaction of a test without a window
        ++finished;
      }
    });
  }
  int below = 0;
  for (int r = 0; r < kRounds; ++r) {
    table.resetCounter();
    table.addCount(kPending);
    round = r;
    while (finished.load() < kThreads * (r + 1)) std::this_thread::yield();
    if (table.getTotalCount() != 0) ++below;
  }
  for (auto& f : finishers) f.join();
  _BrowserApp::m_pDocTable = nullptr;
  EXPECT_EQ(below, 0) << "rounds that did not end at 0";
}

}  // namespace
