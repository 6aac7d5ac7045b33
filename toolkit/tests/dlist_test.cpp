/*
 * Exercises the linked lists, their iterators, the pointer array, the ring queue and the small
 * min, max and swap helpers. The list tests change a list, then copy it out through contents and,
 * in several places, check its links through expectWellLinked, so a wrong back link shows up even
 * when the forward order is right. The threaded tests set a walk or a run of changes against
 * changes from other threads, and join those threads before they judge the final list. The pointer
 * tests share four file-level integers, of which only the addresses matter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "toolkit/core/CyclicQueue.h"
#include "toolkit/core/DList.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/core/PackArray.h"
#include "toolkit/core/Utility.h"
#include "toolkit/tests/support/LoadWait.h"

namespace {

template <class T>
std::vector<T> contents(DList<T>& list) {
  std::vector<T> out;
  for (DListIterator<T> it(list); it.Valid(); ++it) out.push_back(*it);
  return out;
}

// Checks the sentinel links as well as the forward order.
template <class T>
void expectWellLinked(DList<T>& list) {
  EXPECT_EQ(list.Head()->m_pPrev, list.Head());
  EXPECT_EQ(list.Tail()->m_pNext, list.Tail());
  int n = 0;
  // Starting on the head sentinel and looking one node ahead makes n count only the nodes between
  // the sentinels, so an empty list gives 0.
  for (DListNode<T>* p = list.Head(); p->m_pNext != list.Tail(); p = p->m_pNext) {
    EXPECT_EQ(p->m_pNext->m_pPrev, p);
    ++n;
  }
  // The loop ends before it looks at the tail's back link, so that link is tested here. On an
  // empty list the node before the tail is the head itself.
  EXPECT_EQ(list.Tail()->m_pPrev->m_pNext, list.Tail());
  EXPECT_EQ(n, list.Count());
}

int a = 1, b = 2, c = 3, d = 4;

}  // namespace

TEST(DList, AddsSearchesAndRemovesByPointerIdentity) {
  DList<int*> list;
  list.AddTail(&b);
  list.AddTail(&c);
  list.AddHead(&a);
  EXPECT_EQ(contents(list), (std::vector<int*>{&a, &b, &c}));
  expectWellLinked(list);

  // A value that is absent: the last node is answered and nothing is removed.
  DListNode<int*>* prev = list.FindPrev(&d);
  EXPECT_EQ(prev->m_Value, &c);
  EXPECT_EQ(list.RemoveNode(prev), 0);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Find(&d), nullptr);
  EXPECT_EQ(list.RemoveFind(&d), 0);
  // The search leaves the tail's value empty again.
  EXPECT_EQ(list.Tail()->m_Value, nullptr);

  EXPECT_EQ(list.RemoveFind(&b), 1);
  EXPECT_EQ(contents(list), (std::vector<int*>{&a, &c}));
  expectWellLinked(list);

  // The new node goes after the one handed over: given the node of &a, the list a, c becomes a, d,
  // c.
  list.AddNode(&d, list.Head()->m_pNext);
  EXPECT_EQ(contents(list), (std::vector<int*>{&a, &d, &c}));

  list.Flush();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(contents(list).empty());
  expectWellLinked(list);
  list.AddTail(&a);
  EXPECT_EQ(contents(list), (std::vector<int*>{&a}));
}

TEST(DList, SameValueTwiceFindsAndRemovesTheFirstOnly) {
  TDList<int*> list;
  list.AddTail(&a);
  list.AddTail(&b);
  list.AddTail(&a);
  // Find answers the address of the value inside the node, not a copy, so comparing addresses
  // tells the first &a from the second.
  EXPECT_EQ(list.Find(&a), &list.Head()->m_pNext->m_Value);
  EXPECT_EQ(list.RemoveFind(&a), 1);
  EXPECT_EQ(contents(list), (std::vector<int*>{&b, &a}));
  EXPECT_TRUE(list.Has(&a));
}

TEST(DList, RectangleListComparesAllEdgesAndNeverFindsTheEmptyTail) {
  TDList<zelRect> list;
  list.AddTail(zelRect(1, 2, 3, 4));
  list.AddTail(zelRect(1, 2, 3, 5));
  EXPECT_EQ(list.Find(zelRect(0, 0, 0, 0)), nullptr);
  ASSERT_NE(list.Find(zelRect(1, 2, 3, 5)), nullptr);
  EXPECT_EQ(*list.Find(zelRect(1, 2, 3, 5)), zelRect(1, 2, 3, 5));
  EXPECT_EQ(list.RemoveFind(zelRect(1, 2, 3, 4)), 1);
  EXPECT_EQ(contents<zelRect>(list), (std::vector<zelRect>{zelRect(1, 2, 3, 5)}));
  // Once such a rectangle is really in the list it is found, so the null above came from its
  // absence and not from its value being refused.
  list.AddTail(zelRect(0, 0, 0, 0));
  EXPECT_NE(list.Find(zelRect(0, 0, 0, 0)), nullptr);
}

// Another thread appends &c while a walk may be under way, and is given
// time to get in (more on a busy machine).
std::thread appendFromAnotherThread(TDList<int*>& list, std::atomic<bool>& added) {
  // The flag is set only after AddTail has returned, so a false flag after the pause means the
  // append has not finished. The thread holds references to both arguments, so the caller must
  // join it before either goes out of scope.
  std::thread other([&list, &added] {
    list.AddTail(&c);
    added = true;
  });
  std::this_thread::sleep_for(loadwait::scaled(std::chrono::milliseconds(50)));
  return other;
}

TEST(TDListIterator, HoldsTheListForTheWholeWalkAndReleasesAtTheEnd) {
  TDList<int*> list;
  list.AddTail(&a);
  list.AddTail(&b);
  std::atomic<bool> added{false};
  std::thread other;
  {
    TDListIterator<int*> it(list);
    ASSERT_TRUE(it.Valid());
    other = appendFromAnotherThread(list, added);
    EXPECT_FALSE(added) << "another thread changed the list during the walk";
    ++it;
    ASSERT_TRUE(it.Valid());
    ++it;
    // Reaching the end lets the other thread in although the iterator lives on.
    EXPECT_FALSE(it.Valid());
    // The join sits inside the iterator's scope on purpose: it would wait forever if the lock were
    // held until the iterator is destroyed.
    other.join();
    EXPECT_TRUE(added);
  }
  EXPECT_EQ(contents(list), (std::vector<int*>{&a, &b, &c}));
}

TEST(TDListIterator, BreakingOutKeepsTheLockUntilTheIteratorEnds) {
  TDList<int*> list;
  list.AddTail(&a);
  list.AddTail(&b);
  std::atomic<bool> added{false};
  std::thread other;
  {
    TDListIterator<int*> it(list);
    ASSERT_TRUE(it.Valid());
    other = appendFromAnotherThread(list, added);
    EXPECT_FALSE(added);
  }
  // Here the join must come after the closing brace. The walk stopped on the first element, so
  // only the end of the iterator lets the append proceed.
  other.join();
  EXPECT_EQ(list.Count(), 3);
  // An iterator over an empty list lets go at its first test.
  TDList<int*> empty;
  TDListIterator<int*> it(empty);
  EXPECT_FALSE(it.Valid());
  empty.AddTail(&a);
  EXPECT_EQ(empty.Count(), 1);
}

TEST(TDList, ConcurrentAddsAndRemovalsKeepTheListWhole) {
  TDList<int*> list;
  std::vector<int> values(4 * 500);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        // Each thread has its own 500 slots, thread 2 for example 1000 to 1499. No address is
        // added twice, so RemoveFind can only take out the thread's own entry and must answer 1.
        int* v = &values[t * 500 + i];
        if (i % 2) list.AddHead(v); else list.AddTail(v);
        if (i % 3 == 0) {
          EXPECT_EQ(list.RemoveFind(v), 1);
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  // The multiples of 3 from 0 to 498 number 167, so each thread leaves 333 entries and the four
  // together 1332.
  EXPECT_EQ(list.Count(), 4 * (500 - 167));
  expectWellLinked(list);
}

TEST(PackArray, GrowsBySixteenAndAnswersNullOutsideTheElements) {
  int items[17];
  PackArray<int*> arr;
  EXPECT_EQ(arr[0], nullptr);
  for (int i = 0; i < 17; ++i) arr.Add(&items[i]);
  EXPECT_EQ(arr.Count(), 17);
  EXPECT_EQ(arr.Capacity(), 32);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(arr[i], &items[i]);
  // Indexes 17, 20 and 31 lie within the capacity of 32 but past the count of 17: the count is the
  // limit, not the allocated room.
  for (int i : {17, 20, 31, 32, 1000, -1}) EXPECT_EQ(arr[i], nullptr) << i;

  arr.RemoveAll();
  EXPECT_EQ(arr.Count(), 0);
  EXPECT_EQ(arr.Capacity(), 32);
  EXPECT_EQ(arr[0], nullptr);
}

TEST(PackArray, RemoveClosesTheGap) {
  struct Case {
    int index;
    std::vector<int*> after;
  } cases[] = {
      {0, {&b, &c, nullptr}},
      {1, {&a, &c, nullptr}},
      {2, {&a, &b, nullptr}},
      {3, {&a, &b, &c}},
      {-1, {&a, &b, &c}},
  };
  for (const auto& k : cases) {
    PackArray<int*> arr;
    arr.Add(&a);
    arr.Add(&b);
    arr.Add(&c);
    arr.Remove(k.index);
    std::vector<int*> got{arr[0], arr[1], arr[2]};
    EXPECT_EQ(got, k.after) << "index " << k.index;
    // A null third entry marks a case where one element went, which gives a count of 2. The
    // indexes 3 and -1 name no element and leave all three.
    EXPECT_EQ(arr.Count(), k.after[2] ? 3 : 2);
  }
}

TEST(CyclicQueue, RefusesWhenFullAndKeepsOldestFirstAcrossTheWrap) {
  std::vector<int> storage(64, 0);
  _CyclicQueue<int> q{storage.data(), 0, 0, 64, 0};
  for (int i = 0; i < 64; ++i) ASSERT_EQ(q.add(i), 1);
  EXPECT_EQ(q.add(99), 0);
  EXPECT_EQ(q.m_nCount, 64);
  EXPECT_EQ(q[0], 0);
  EXPECT_EQ(q[63], 63);

  for (int i = 0; i < 10; ++i) EXPECT_EQ(q.get(), i);
  for (int i = 64; i < 74; ++i) ASSERT_EQ(q.add(i), 1);
  // After 64 adds and 10 gets, the values 64 to 73 go into slots 0 to 9, so the write position is
  // 74 - 64 = 10. Indexing counts from the oldest value, not from slot 0.
  EXPECT_EQ(q.m_nWrite, 10);
  EXPECT_EQ(q[0], 10);
  EXPECT_EQ(q[63], 73);

  // Removing from the middle keeps the others in order across the wrap.
  q.removeAt(60);  // the value 70
  EXPECT_EQ(q.m_nCount, 63);
  // The write position steps back from 10 to 9 because the values younger than 70 each move one
  // place towards the oldest.
  EXPECT_EQ(q.m_nWrite, 9);
  EXPECT_EQ(q[59], 69);
  EXPECT_EQ(q[60], 71);
  EXPECT_EQ(q[62], 73);
  std::vector<int> rest;
  while (q.m_nCount) rest.push_back(q.get());
  EXPECT_EQ(rest.front(), 10);
  EXPECT_EQ(rest.back(), 73);
  EXPECT_EQ(rest.size(), 63u);
  EXPECT_EQ(q.get(), 0);  // empty: an empty value, the ring unchanged
  EXPECT_EQ(q.m_nCount, 0);
  EXPECT_EQ(q.add(5), 1);
  EXPECT_EQ(q.get(), 5);
}

TEST(Utility, MinAndMaxAnswerTheSecondWhenEqual) {
  int x = 2, y = 2, z = 3;
  // Both helpers answer a reference to one of their arguments, so comparing addresses shows which
  // was chosen even when the values are equal.
  EXPECT_EQ(&min(x, y), &y);
  EXPECT_EQ(&max(x, y), &y);
  EXPECT_EQ(&min(x, z), &x);
  EXPECT_EQ(&min(z, x), &x);
  EXPECT_EQ(&max(x, z), &z);
  EXPECT_EQ(&max(z, x), &z);
  zelswap(x, z);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(z, 2);
}
