// What no page's zone holds, shared out among the pages: growth goes to the
// page that made it, and a shrink lowers only the charges of pages that
// could have made it (pages that went first, then the page that churned
// that kind, then the pages holding that kind), never another kind's.
#include "browser/script/ScriptShares.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = ScriptShares::Kind;
using Parts = ScriptShares::Parts;
using Share = ScriptShares::Share;
constexpr size_t MiB = size_t{1} << 20;
// Since the last key, when the viewer pressed none.
constexpr auto kNoKey = std::chrono::hours(1);

Parts parts(size_t names, size_t code, size_t other = 0) { return Parts{names, code, other}; }

class Shares : public testing::Test {
 protected:
  void SetUp() override { shares.measured(parts(1 * MiB, 2 * MiB, 1 * MiB), pages.data(), pages.size()); }
  // A walk after a made `made` of kind k.
  void walk(const Parts& held, std::initializer_list<std::pair<Share*, std::pair<Kind, size_t>>> made = {}) {
    for (const auto& [share, what] : made) share->made[what.first] += static_cast<double>(what.second);
    shares.measured(held, pages.data(), pages.size());
  }
  ScriptShares shares;
  Share a, b;
  std::vector<Share*> pages{&a, &b};
};

TEST_F(Shares, GrowthGoesToThePageThatMadeIt) {
  // The first walk is the base: nothing charged.
  EXPECT_EQ(a.total() + b.total(), 0u);
  walk(parts(9 * MiB, 2 * MiB, 1 * MiB), {{&a, {ScriptShares::kNames, 100}}});
  EXPECT_EQ(a.charged[ScriptShares::kNames], 8 * MiB);
  EXPECT_EQ(b.total(), 0u);
  // Two pages made code between two walks: by what each compiled.
  walk(parts(9 * MiB, 6 * MiB, 1 * MiB), {{&a, {ScriptShares::kCode, 300}}, {&b, {ScriptShares::kCode, 100}}});
  EXPECT_EQ(a.charged[ScriptShares::kCode], 3 * MiB);
  EXPECT_EQ(b.charged[ScriptShares::kCode], 1 * MiB);
  // Made nothing that shows: by script time.
  a.ran = std::chrono::milliseconds(30);
  b.ran = std::chrono::milliseconds(10);
  walk(parts(9 * MiB, 6 * MiB, 5 * MiB));
  EXPECT_EQ(a.charged[ScriptShares::kOther], 3 * MiB);
  EXPECT_EQ(b.charged[ScriptShares::kOther], 1 * MiB);
  // Nobody ran: nobody is charged, and its shrink lowers nobody.
  walk(parts(9 * MiB, 6 * MiB, 7 * MiB));
  walk(parts(9 * MiB, 6 * MiB, 5 * MiB));
  EXPECT_EQ(a.charged[ScriptShares::kOther], 3 * MiB);
  EXPECT_EQ(b.charged[ScriptShares::kOther], 1 * MiB);
}

TEST_F(Shares, NoPageIsLoweredForAShrinkItDidNotMake) {
  // a keeps names; b compiles code and drops it, walk after walk.
  size_t names = 1 * MiB;
  for (int round = 0; round < 50; ++round) {
    names += 2 * MiB;
    walk(parts(names, 8 * MiB, 1 * MiB), {{&a, {ScriptShares::kNames, 2 * MiB}}, {&b, {ScriptShares::kCode, 6 * MiB}}});
    walk(parts(names, 2 * MiB, 1 * MiB), {{&b, {ScriptShares::kCode, 6 * MiB}}});
  }
  EXPECT_EQ(a.charged[ScriptShares::kNames], 100 * MiB);
  EXPECT_EQ(b.total(), 0u);
}

TEST_F(Shares, TheChurningPageGivesBackWhatItMadeBeforeAPageThatKeeps) {
  // a keeps 30 MiB of code; b makes and drops 6 MiB between walks.
  walk(parts(1 * MiB, 32 * MiB, 1 * MiB), {{&a, {ScriptShares::kCode, 1}}});
  for (int round = 0; round < 50; ++round) {
    walk(parts(1 * MiB, 38 * MiB, 1 * MiB), {{&b, {ScriptShares::kCode, 1}}});
    walk(parts(1 * MiB, 32 * MiB, 1 * MiB), {{&b, {ScriptShares::kCode, 1}}});
  }
  EXPECT_EQ(a.charged[ScriptShares::kCode], 30 * MiB);
  EXPECT_EQ(b.total(), 0u);
}

TEST_F(Shares, WhatPagesThatWentWereChargedGoesFirst) {
  Share gone;
  pages.push_back(&gone);
  walk(parts(21 * MiB, 2 * MiB, 1 * MiB), {{&a, {ScriptShares::kNames, 10}}, {&gone, {ScriptShares::kNames, 10}}});
  ASSERT_EQ(a.charged[ScriptShares::kNames], 10 * MiB);
  shares.gone(gone);
  pages.pop_back();
  EXPECT_EQ(gone.total(), 0u);
  // The page that went is collected: a keeps its names.
  walk(parts(11 * MiB, 2 * MiB, 1 * MiB));
  EXPECT_EQ(a.charged[ScriptShares::kNames], 10 * MiB);
  // A shrink past that is the holders', in proportion, never below nothing.
  walk(parts(6 * MiB, 2 * MiB, 1 * MiB));
  EXPECT_EQ(a.charged[ScriptShares::kNames], 5 * MiB);
  walk(parts(0, 2 * MiB, 1 * MiB));
  EXPECT_EQ(a.charged[ScriptShares::kNames], 0u);
}

TEST_F(Shares, WhatPagesThatWentLeftCountsUntilTheEngineGivesItBack) {
  // Frames made 24 MiB of names and went; a page keeps the same names as
  // keys, which costs it no growth: they count as left, no page's.
  Share frame;
  pages.push_back(&frame);
  walk(parts(25 * MiB, 2 * MiB, 1 * MiB), {{&frame, {ScriptShares::kNames, 24 * MiB}}});
  shares.gone(frame);
  pages.pop_back();
  EXPECT_EQ(shares.left(), 24 * MiB);
  walk(parts(25 * MiB, 2 * MiB, 1 * MiB), {{&a, {ScriptShares::kNames, 1}}});
  EXPECT_EQ(shares.left(), 24 * MiB);
  EXPECT_EQ(a.total(), 0u);
  // Growth no page made is left too; what is given back goes first.
  walk(parts(25 * MiB, 2 * MiB, 3 * MiB));
  EXPECT_EQ(shares.left(), 26 * MiB);
  walk(parts(1 * MiB, 2 * MiB, 1 * MiB));
  EXPECT_EQ(shares.left(), 0u);
}

TEST_F(Shares, ACollectionAtAPagesBoundLowersThePagesThatDropped) {
  // a keeps 40 MiB of names, then drops them; b makes names, and its check
  // past its bound collects every zone.
  walk(parts(41 * MiB, 2 * MiB, 1 * MiB), {{&a, {ScriptShares::kNames, 40 * MiB}}});
  walk(parts(61 * MiB, 2 * MiB, 1 * MiB), {{&b, {ScriptShares::kNames, 20 * MiB}}});
  shares.measured(parts(21 * MiB, 2 * MiB, 1 * MiB), pages.data(), pages.size(), &b);
  EXPECT_EQ(a.charged[ScriptShares::kNames], 0u);
  EXPECT_EQ(b.charged[ScriptShares::kNames], 20 * MiB);
  // Names b made since the last walk are its own, whatever the collection
  // gave back beside them.
  walk(parts(31 * MiB, 2 * MiB, 1 * MiB), {{&a, {ScriptShares::kNames, 10 * MiB}}});
  ASSERT_EQ(a.charged[ScriptShares::kNames], 10 * MiB);
  b.made[ScriptShares::kNames] = 4 * MiB;
  shares.measured(parts(25 * MiB, 2 * MiB, 1 * MiB), pages.data(), pages.size(), &b);
  EXPECT_EQ(a.charged[ScriptShares::kNames], 0u);
  EXPECT_EQ(b.charged[ScriptShares::kNames], 24 * MiB);
  walk(parts(21 * MiB, 2 * MiB, 1 * MiB));
  // b's own dropped names once no other page is charged that kind.
  walk(parts(25 * MiB, 2 * MiB, 1 * MiB), {{&b, {ScriptShares::kNames, 4 * MiB}}});
  shares.measured(parts(17 * MiB, 2 * MiB, 1 * MiB), pages.data(), pages.size(), &b);
  EXPECT_EQ(b.charged[ScriptShares::kNames], 16 * MiB);
  // Another kind's holder keeps its charge.
  walk(parts(17 * MiB, 12 * MiB, 1 * MiB), {{&a, {ScriptShares::kCode, 1}}});
  shares.measured(parts(13 * MiB, 12 * MiB, 1 * MiB), pages.data(), pages.size(), &b);
  EXPECT_EQ(a.charged[ScriptShares::kCode], 10 * MiB);
  EXPECT_EQ(b.charged[ScriptShares::kNames], 12 * MiB);
}

TEST_F(Shares, CodeCompiledAtFirstCallsGoesByScriptTime) {
  // a calls functions the engine compiles at their first call (no text of
  // its own compiled); b is a clock whose timer is a text of 6 characters.
  a.ran = std::chrono::milliseconds(40);
  b.ran = std::chrono::milliseconds(1);
  walk(parts(1 * MiB, 10 * MiB, 1 * MiB), {{&b, {ScriptShares::kCode, 60}}});
  EXPECT_GT(a.charged[ScriptShares::kCode], 7 * MiB);
  EXPECT_LT(b.charged[ScriptShares::kCode], 256u << 10);
  // Code a text compiled at once goes by the texts.
  const size_t before = a.charged[ScriptShares::kCode];
  a.ran = std::chrono::milliseconds(40);
  walk(parts(1 * MiB, 14 * MiB, 1 * MiB), {{&b, {ScriptShares::kCode, 1 << 20}}});
  EXPECT_EQ(a.charged[ScriptShares::kCode], before);
}

TEST(SharesClock, WalksTakeATwentiethOfTheTime) {
  ScriptShares shares;
  const auto start = ScriptShares::Clock::now();
  EXPECT_TRUE(shares.due(start));
  shares.took(start, start + std::chrono::milliseconds(10));
  EXPECT_FALSE(shares.due(start + std::chrono::milliseconds(199)));
  EXPECT_TRUE(shares.due(start + std::chrono::milliseconds(200)));
}

// A routine walk of a large heap holds the box for tens of milliseconds: it
// comes when something moved that the counters cannot show, and waits while
// the viewer presses keys unless a text was compiled.
TEST(SharesClock, ARoutineWalkComesWhenItWouldFindSomething) {
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  using Moved = ScriptShares::Moved;
  const struct {
    const char* what;
    Moved moved;
    bool wanted;
  } cases[] = {
      {"nothing moved", {0, 0, false, seconds(2), kNoKey}, false},
      {"the counters moved a megabyte", {MiB, 0, false, seconds(2), kNoKey}, true},
      {"the counters moved under a megabyte", {MiB - 1, 0, false, seconds(2), kNoKey}, false},
      {"64 KiB of text compiled", {0, 64 << 10, false, seconds(2), kNoKey}, true},
      {"a collection of zones", {0, 0, true, seconds(2), kNoKey}, true},
      {"ten seconds since the walk", {0, 0, false, seconds(10), kNoKey}, true},
      {"a collection, a key just now", {0, 0, true, seconds(2), milliseconds(200)}, false},
      {"ten seconds, a key just now", {0, 0, false, seconds(10), milliseconds(200)}, false},
      {"ten seconds, the last key two seconds ago", {0, 0, false, seconds(10), seconds(2)}, false},
      {"ten seconds, the last key five seconds ago", {0, 0, false, seconds(10), seconds(5)}, true},
      {"a minute of keys", {0, 0, false, seconds(60), milliseconds(200)}, true},
      {"names made", {MiB, 0, false, seconds(2), kNoKey, MiB}, true},
      {"names made under a megabyte", {MiB - 1, 0, false, seconds(2), kNoKey, MiB - 1}, false},
      // A page replacing its objects moves its zone's counters: the
      // counters show that whole, and no key waits behind a walk for it.
      {"the pages' zones moved while keys come", {MiB, 0, false, seconds(2), milliseconds(200)}, false},
      {"names made while keys come", {MiB, 0, false, seconds(2), milliseconds(200), MiB}, false},
      {"names made, the last key four seconds ago", {MiB, 0, false, seconds(2), seconds(4), MiB}, false},
      {"names made, the last key five seconds ago", {MiB, 0, false, seconds(2), seconds(5), MiB}, true},
      {"a minute of names made while keys come", {MiB, 0, false, seconds(60), milliseconds(200), MiB}, true},
      {"a minute of the zones moving while keys come", {MiB, 0, false, seconds(60), milliseconds(200)}, true},
      {"code compiled while keys come", {0, 64 << 10, false, seconds(2), milliseconds(200)}, true},
  };
  ScriptShares shares;
  EXPECT_TRUE(shares.walkWanted({0, 0, false, {}, milliseconds(200)})) << "the first walk is the base";
  shares.measured(parts(MiB, MiB), nullptr, 0);
  for (const auto& c : cases) EXPECT_EQ(shares.walkWanted(c.moved), c.wanted) << c.what;
}

// A heap that stays as it is is looked at less and less often; a walk that
// finds something moved brings the looks back.
TEST(SharesClock, LooksAgainLessOftenWhileTheyFindNothing) {
  using std::chrono::seconds;
  using Moved = ScriptShares::Moved;
  const auto collectedAt = [](seconds age) { return Moved{0, 0, true, age, kNoKey}; };
  const auto agedTo = [](seconds age) { return Moved{0, 0, false, age, kNoKey}; };
  ScriptShares shares;
  // The first walk finds everything.
  shares.measured(parts(MiB, MiB), nullptr, 0);
  shares.looked(0);
  EXPECT_TRUE(shares.walkWanted(collectedAt(seconds(2))));
  shares.measured(parts(MiB, MiB), nullptr, 0);
  shares.looked(0);
  EXPECT_FALSE(shares.walkWanted(collectedAt(seconds(2))));
  EXPECT_TRUE(shares.walkWanted(collectedAt(seconds(10))));
  shares.measured(parts(MiB, MiB), nullptr, 0);
  shares.looked(MiB - 1);
  EXPECT_FALSE(shares.walkWanted(agedTo(seconds(19))));
  EXPECT_TRUE(shares.walkWanted(agedTo(seconds(20))));
  for (int i = 0; i < 8; ++i) {
    shares.measured(parts(MiB, MiB), nullptr, 0);
    shares.looked(0);
  }
  EXPECT_FALSE(shares.walkWanted(agedTo(seconds(119))));
  EXPECT_TRUE(shares.walkWanted(agedTo(seconds(120)))) << "two minutes at most";
  // Keys put it off a minute more at most.
  EXPECT_FALSE(shares.walkWanted(Moved{0, 0, false, seconds(179), std::chrono::milliseconds(200)}));
  EXPECT_TRUE(shares.walkWanted(Moved{0, 0, false, seconds(180), std::chrono::milliseconds(200)}));
  // Something moved where only a walk looks: what no zone holds, or what a
  // zone holds beyond its counters.
  shares.measured(parts(2 * MiB, MiB), nullptr, 0);
  shares.looked(0);
  EXPECT_TRUE(shares.walkWanted(collectedAt(seconds(2))));
  shares.measured(parts(2 * MiB, MiB), nullptr, 0);
  shares.looked(0);
  shares.measured(parts(2 * MiB, MiB), nullptr, 0);
  shares.looked(MiB);
  EXPECT_TRUE(shares.walkWanted(collectedAt(seconds(2))));
  // What pages make or drop outside their zones is walked for at once all
  // the same; their zones moving (the counters show it whole) waits for the
  // next look.
  shares.measured(parts(2 * MiB, MiB), nullptr, 0);
  shares.looked(0);
  EXPECT_TRUE(shares.walkWanted(Moved{MiB, 0, false, seconds(1), kNoKey, MiB}));
  EXPECT_FALSE(shares.walkWanted(Moved{MiB, 0, false, seconds(1), kNoKey}));
  EXPECT_FALSE(shares.walkWanted(Moved{64 * MiB, 0, false, seconds(9), kNoKey}));
  EXPECT_TRUE(shares.walkWanted(Moved{MiB, 0, false, seconds(10), kNoKey}));
}

}  // namespace
