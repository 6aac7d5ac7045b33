/*
 * Fills a doubly linked list of object pointers with a few fixture items and reads it back through
 * its head, tail and count. Two helpers walk it in opposite directions, so comparing both catches
 * a removal that mended the next links but not the previous ones. A position is an opaque node
 * pointer, null meaning no node, and the same object may sit in several nodes. The list does not
 * own its objects.
 */
#include "webbase/text/ObList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Item : _Object {
  explicit Item(int v) : value(v) {}
  int value;
};

// getNext returns the object at pos and moves pos to the following node; after the last node pos
// becomes null, which ends the walk.
std::vector<_Object*> forward(const _ObList& list) {
  std::vector<_Object*> out;
  void* pos = list.m_pFirst;
  while (pos) out.push_back(list.getNext(pos));
  return out;
}

std::vector<_Object*> backward(const _ObList& list) {
  std::vector<_Object*> out;
  void* pos = list.m_pLast;
  while (pos) out.push_back(list.getPrev(pos));
  return out;
}

class ObListTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the items outlive the list that points to them.
  Item a{1}, b{2}, c{3};
  _ObList list;
};

TEST_F(ObListTest, SingleNodeIsFirstAndLast) {
  EXPECT_EQ(list.addTail(&a), 1);
  EXPECT_EQ(list.m_pFirst, list.m_pLast);
  EXPECT_EQ(list.removeTail(), &a);
  EXPECT_EQ(list.m_pFirst, nullptr);
  EXPECT_EQ(list.m_pLast, nullptr);
  EXPECT_EQ(list.m_nCount, 0);
  EXPECT_EQ(list.removeHead(), nullptr);
  EXPECT_EQ(list.removeTail(), nullptr);
}

TEST_F(ObListTest, RemovalsRelinkBothDirections) {
  list.addTail(&b);
  list.addHead(&a);
  list.addTail(&c);
  EXPECT_EQ(forward(list), (std::vector<_Object*>{&a, &b, &c}));

  // removeAt takes a node, not an object, so b is looked up first. Taking out the middle node must
  // join a and c both ways.
  list.removeAt(list.getObjPosition(&b));
  EXPECT_EQ(list.m_nCount, 2);
  EXPECT_EQ(forward(list), (std::vector<_Object*>{&a, &c}));
  EXPECT_EQ(backward(list), (std::vector<_Object*>{&c, &a}));
  EXPECT_EQ(b.value, 2);  // the object is not deleted

  list.removeAt(list.m_pFirst);
  list.removeAt(nullptr);
  EXPECT_EQ(forward(list), (std::vector<_Object*>{&c}));
  EXPECT_EQ(backward(list), (std::vector<_Object*>{&c}));
  list.removeObj(&a);  // not listed
  list.removeObj(nullptr);
  EXPECT_EQ(list.m_nCount, 1);
  list.removeObj(&c);
  EXPECT_EQ(list.m_pFirst, nullptr);
  EXPECT_EQ(list.m_pLast, nullptr);
}

TEST_F(ObListTest, LookupsByIndexAndObject) {
  EXPECT_EQ(list.getIDPosition(0), nullptr);
  list.addTail(&a);
  list.addTail(&b);
  list.addTail(&a);
  EXPECT_EQ(list.getObjID(&a), 0);  // the first of two nodes
  EXPECT_EQ(list.getObjID(&b), 1);
  EXPECT_EQ(list.getObjID(&c), -1);
  EXPECT_EQ(list.getAt(list.getIDPosition(1)), &b);
  EXPECT_EQ(list.getIDPosition(3), nullptr);
  EXPECT_EQ(list.getIDPosition(-1), nullptr);
  EXPECT_EQ(list.getAt(nullptr), nullptr);
  EXPECT_EQ(list.getObjPosition(nullptr), nullptr);
  void* none = nullptr;
  EXPECT_EQ(list.getNext(none), nullptr);
  EXPECT_EQ(none, nullptr);
  list.removeObj(&a);  // removes the first node only
  EXPECT_EQ(forward(list), (std::vector<_Object*>{&b, &a}));
}

// Every node of the object goes, at the ends and in the middle; the rest keep
// their order and links both ways.
TEST_F(ObListTest, RemoveEveryObjTakesEveryNodeOfTheObject) {
  const struct {
    std::vector<_Object*> before;
    std::vector<_Object*> after;
  } rows[] = {
      {{&a, &b, &a, &c, &a}, {&b, &c}},
      {{&a, &a}, {}},
      {{&b, &c}, {&b, &c}},
      {{}, {}},
  };
  for (const auto& r : rows) {
    // The rows share the fixture's list, so each starts by emptying it.
    list.removeAll();
    for (_Object* o : r.before) list.addTail(o);
    list.removeEveryObj(&a);
    EXPECT_EQ(forward(list), r.after);
    std::vector<_Object*> reversed(r.after.rbegin(), r.after.rend());
    EXPECT_EQ(backward(list), reversed);
    EXPECT_EQ(list.m_nCount, static_cast<int32_t>(r.after.size()));
  }
  list.removeEveryObj(nullptr);
  EXPECT_EQ(forward(list), (std::vector<_Object*>{}));
}

TEST(ObList, DestructionLeavesObjectsToTheirOwner) {
  auto owned = std::make_unique<Item>(7);
  {
    _ObList list;
    list.addTail(owned.get());
    // The object is listed twice: a list that deleted its contents would free it twice, and the
    // read below would touch freed memory.
    list.addTail(owned.get());
  }
  EXPECT_EQ(owned->value, 7);
}

}  // namespace
