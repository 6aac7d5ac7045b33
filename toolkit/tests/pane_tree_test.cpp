/*
 * Builds small pane trees from literal tables, drives them through the flat zelView_ calls and
 * compares regions, messages and hit results with exact values. The PaneTree fixture holds the
 * window system and a new desktop for each test. One Recorder listens behind the desktop and
 * another behind the views, and both name panes through one shared map. Tables that build a tree
 * per case run on a single fixture, so each case has to leave the tree empty for the next.
 * Rectangles include their right and bottom edges, so (0, 0, 99, 99) is 100 pixels wide. Frame
 * drawing is checked through a painter that logs its calls as strings.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/draw/Colors.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/Menu.h"
#include "toolkit/core/Message.h"
#include "toolkit/winsys/Panel.h"
#include "toolkit/winsys/Screen.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/WinSys.h"

// The pane tree on a 800 x 600 screen: visible regions, the paint messages
// that showing, hiding, moving and stacking send, hit tests and focus moves.

void PrintTo(const zelRect& r, std::ostream* os) {
  *os << "(" << r.left() << ", " << r.top() << ", " << r.right() << ", " << r.bottom() << ")";
}

namespace {

using Rects = std::vector<zelRect>;

// Goes through gtest's printer, which finds PrintTo by the argument's type. Logged rectangles and
// failure messages therefore share one format, and the expected strings in the tests depend on it.
std::string text(const zelRect& r) { return testing::PrintToString(r); }

// Keeps the order of the region's own list. The tests compare these vectors element by element, so
// a region that covers the same pixels but is cut or ordered differently fails.
Rects rectsOf(zelRegion* region) {
  Rects out;
  for (TDListIterator<zelRect> it(region->rects()); it.Valid(); ++it) out.push_back(*it);
  return out;
}

// Records what panes deliver; names are looked up when the log is read, so
// panes named after their creation show under their names.
class Recorder : public Depute {
 public:
  // Holds the map by reference, so the map must outlive the recorder and may gain names after
  // messages have been logged.
  explicit Recorder(std::map<const Pane*, std::string>& names) : m_names(names) {}
  // Broadcasts arrive without the window-system lock, from any thread.
  void Deliver(const Event& e) override {
    // Guards only the append. Reading and clearing the log take no lock, so they belong to moments
    // when no other thread is delivering.
    std::lock_guard<std::mutex> hold(m_mutex);
    // The four message values are kept as a rectangle for every message, but they are printed only
    // for paints. Other messages show just their number.
    m_log.push_back({e.pane(), e.msg(), zelRect(e[0], e[1], e[2], e[3])});
  }
  std::vector<std::string> paints() const { return lines(true); }
  std::vector<std::string> others() const { return lines(false); }
  void clear() { m_log.clear(); }

 private:
  struct Entry {
    // Serves only as a key into the name map and is not dereferenced when the log is read, so an
    // entry may outlast its pane.
    const Pane* pane;
    int msg;
    zelRect r;
  };
  std::vector<std::string> lines(bool paint) const {
    std::vector<std::string> out;
    for (const auto& e : m_log) {
      // One log feeds both views of it: the test keeps paints when paint is true and everything
      // else when it is false, each in order of arrival.
      if ((e.msg == zelMSG_PAINT) != paint) continue;
      // A pane without a name shows as "?" instead of vanishing, so an unexpected message still
      // breaks the comparison. Using count and at keeps this const read from adding entries.
      std::string who = m_names.count(e.pane) ? m_names.at(e.pane) : "?";
      out.push_back(who + " " + (paint ? text(e.r) : std::to_string(e.msg)));
    }
    return out;
  }
  std::map<const Pane*, std::string>& m_names;
  std::mutex m_mutex;
  std::vector<Entry> m_log;
};

// The region each expose starts from.
class WatchedDesktop : public Desktop {
 public:
  using Desktop::Desktop;
  zelRegion* ExposeRedraw(zelRegion* region) override {
    // The copy is taken before the base class works on the region, so it shows what the expose
    // began with and not what was left of it.
    if (region && !m_fInside) exposed.push_back(rectsOf(region));
    m_fInside = true;
    zelRegion* rest = Desktop::ExposeRedraw(region);
    m_fInside = false;
    return rest;
  }
  std::vector<Rects> exposed;

 private:
  bool m_fInside = false;
};

// Tells whether it was still listed as live while its own part was torn down.
class ProbePane : public Pane {
 public:
  ProbePane(const zelRect& r, Depute* d, bool* liveAtDestruction) : Pane(r, d), m_pLive(liveAtDestruction) {}
  // A derived destructor runs before the base one. If a pane left the registry only in ~Pane, this
  // line would still find it listed and store true. The answer goes out through a pointer because
  // the object is gone when the test looks.
  ~ProbePane() override { *m_pLive = Pane::IsPane(this); }

 private:
  bool* m_pLive;
};

// Differs from a plain Pane only in accepting the tab focus, which lets the focus test mix
// children that take part with one that must be skipped.
class TabPane : public Pane {
 public:
  using Pane::Pane;
  bool tabStop() const override { return true; }
};

class PaneTree : public testing::Test {
 public:
  // The desktop is made in the body, after the window system, the name map and the recorders
  // exist. Messages from the first screen refresh are dropped, so each test starts with empty
  // logs.
  PaneTree() : ws(WinSys::kCoreOnly), shell(names), port(names) {
    desktop = new WatchedDesktop(&shell);
    names[desktop] = "desktop";
    desktop->RefreshScreen();
    clearLogs();
  }
  // Runs before the members are destroyed, so panes that go down with the desktop still have their
  // recorders and the window system.
  ~PaneTree() override { delete desktop; }

  struct ViewDesc {
    const char* name;
    const char* parent;  // "" the desktop, "top" its top layer, else a view's name
    zelRect rect;
    uint32_t clearFlags;  // bits taken out of the initial 15
  };

  // Adds the views in table order, and a later sibling lies in front of an earlier one within its
  // layer. Returns the last view, or null for an empty table.
  Pane* build(const std::vector<ViewDesc>& views) {
    for (const auto& s : views) {
      auto* v = new View(s.rect, &port);
      // The bits go before the view joins the tree, so a view meant to be hidden or see-through is
      // never added as a visible, opaque one.
      v->flags() &= ~s.clearFlags;
      // Assigning overwrites any name left by a destroyed pane whose address the new view happens
      // to get.
      names[v] = s.name;
      byName[s.name] = v;
      std::string parent = s.parent;
      if (parent.empty()) {
        desktop->Add(v);
      } else if (parent == "top") {
        desktop->AddTop(v);
      } else {
        // The parent must stand earlier in the table. Indexing with an unknown name would insert a
        // null pointer and call Add through it.
        byName[parent]->Add(v);
      }
    }
    // Drops the messages caused by building, so a test sees only what its own action sends.
    clearLogs();
    return views.empty() ? nullptr : byName[views.back().name];
  }

  // Destroys the top-level views of a tree (their children go with them).
  void teardown(const std::vector<ViewDesc>& views) {
    for (const auto& s : views) {
      std::string parent = s.parent;
      // Looks the name up first because a case may have destroyed a view and erased its entry, and
      // pane() throws for a missing name.
      if ((parent.empty() || parent == "top") && byName.count(s.name)) desktop->DestroyChild(pane(s.name));
    }
    // Children have died with their parents by now, so the whole map is dropped instead of leaving
    // dangling pointers for the next case.
    byName.clear();
    clearLogs();
  }

  // Uses at, so a misspelt name throws at once and does not quietly add a null entry.
  Pane* pane(const std::string& name) { return byName.at(name); }
  // A handle is the pane's address in another type, which is why tests can cast between the two
  // freely.
  zelHVIEW handle(const std::string& name) { return reinterpret_cast<zelHVIEW>(pane(name)); }
  // Puts the desktop's paints before those of the views, whatever the real order between the two
  // was. Only the order within each recorder is the order of delivery.
  std::vector<std::string> paints() {
    std::vector<std::string> all = shell.paints();
    std::vector<std::string> views = port.paints();
    all.insert(all.end(), views.begin(), views.end());
    return all;
  }
  void clearLogs() {
    shell.clear();
    port.clear();
    desktop->exposed.clear();
  }

  // With every pane opaque, the visible regions tile the screen exactly.
  void expectTiling() {
    // One counter for each of the 480,000 pixels, indexed as y * 800 + x without a range check. A
    // region must therefore already be clipped to the screen.
    std::vector<int> cover(800 * 600, 0);
    auto paint = [&](zelRegion* r) {
      for (const zelRect& x : rectsOf(r))
        for (int y = x.top(); y <= x.bottom(); ++y)
          for (int col = x.left(); col <= x.right(); ++col) ++cover[y * 800 + col];
    };
    paint(desktop->visibleRegion());
    // Covers only the desktop and the panes known to byName. A hidden pane adds nothing because
    // its region is empty.
    for (auto& [name, p] : byName) paint(p->visibleRegion());
    int wrong = 0;
    // A count of 0 is a gap and 2 or more an overlap. Summing them gives one failure with a pixel
    // total in place of one failure per pixel.
    for (int c : cover) wrong += c != 1;
    EXPECT_EQ(wrong, 0) << "pixels not covered exactly once";
  }

  WinSys ws;
  // Declared before the recorders, which bind to it when they are constructed. Entries of
  // destroyed panes stay, unlike those in byName.
  std::map<const Pane*, std::string> names;
  Recorder shell;
  Recorder port;
  // Owned by the fixture and deleted in its destructor. The desktop in turn takes its added views
  // with it.
  WatchedDesktop* desktop;
  std::map<std::string, Pane*> byName;
};

// Both constants go into clearFlags, so each is named after the state left once the bit is
// removed: without kVisible a view is hidden, without kOpaque it is see-through.
constexpr uint32_t kHidden = Pane::kVisible;
constexpr uint32_t kClear = Pane::kOpaque;

}  // namespace

// In the first case A spans 0 to 99 and B 50 to 149 both ways, so the square from 50 to 99 goes to
// B. A keeps the strip above it, (0, 0, 99, 49), and the one to its left, (0, 50, 49, 99). Child
// rectangles are relative to the parent: C at 10 to 59 inside A at 100 lands on 110 to 159.
TEST_F(PaneTree, VisibleRegionsFollowStackingOpacityAndVisibility) {
  struct Case {
    const char* what;
    std::vector<ViewDesc> tree;
    std::map<std::string, Rects> regions;  // "desktop" included
    // Set only for trees without a see-through view, since such a view shares its pixels with
    // whatever lies below and those would be counted twice.
    bool tiles;
  } cases[] = {
      {"front view owns the overlap",
       {{"A", "", zelRect(0, 0, 99, 99), 0}, {"B", "", zelRect(50, 50, 149, 149), 0}},
       {{"B", {zelRect(50, 50, 149, 149)}},
        {"A", {zelRect(0, 0, 99, 49), zelRect(0, 50, 49, 99)}},
        {"desktop",
         {zelRect(100, 0, 799, 49), zelRect(0, 150, 799, 599), zelRect(0, 100, 49, 149),
          zelRect(150, 50, 799, 149)}}},
       true},
      {"a see-through front view hides nothing",
       {{"A", "", zelRect(0, 0, 99, 99), 0}, {"B", "", zelRect(50, 50, 149, 149), kClear}},
       {{"B", {zelRect(50, 50, 149, 149)}},
        {"A", {zelRect(0, 0, 99, 99)}},
        {"desktop", {zelRect(0, 100, 799, 599), zelRect(100, 0, 799, 99)}}},
       false},
      {"a hidden view has no region",
       {{"A", "", zelRect(0, 0, 99, 99), 0}, {"B", "", zelRect(50, 50, 149, 149), kHidden}},
       {{"B", {}}, {"A", {zelRect(0, 0, 99, 99)}}},
       false},
      {"a child is cut out of its parent",
       {{"A", "", zelRect(100, 100, 299, 299), 0}, {"C", "A", zelRect(10, 10, 59, 59), 0}},
       {{"C", {zelRect(110, 110, 159, 159)}},
        {"A",
         {zelRect(100, 100, 299, 109), zelRect(100, 160, 299, 299), zelRect(100, 110, 109, 159),
          zelRect(160, 110, 299, 159)}}},
       true},
      {"a child outside its parent is clipped to it",
       {{"A", "", zelRect(100, 100, 199, 199), 0}, {"C", "A", zelRect(50, 50, 149, 149), 0}},
       {{"C", {zelRect(150, 150, 199, 199)}}},
       true},
      {"the top layer stays above later views",
       {{"T", "top", zelRect(0, 0, 99, 99), 0}, {"V", "", zelRect(50, 50, 149, 149), 0}},
       {{"T", {zelRect(0, 0, 99, 99)}}, {"V", {zelRect(50, 100, 149, 149), zelRect(100, 50, 149, 99)}}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    build(c.tree);
    for (const auto& [name, want] : c.regions) {
      // The desktop is not in byName, so its name needs a branch of its own.
      Pane* p = name == "desktop" ? desktop : pane(name);
      EXPECT_EQ(rectsOf(p->visibleRegion()), want) << name;
    }
    if (c.tiles) expectTiling();
    teardown(c.tree);
  }
}

// A1 lies at 60 to 89, wholly under B at first, so it has no region until A comes forward. Its
// rise shows that children move up with their parent and stay in front of it.
TEST_F(PaneTree, BringingTheBackViewToTheTopSwapsTheOverlapAndRepaintsIt) {
  build({{"A", "", zelRect(0, 0, 99, 99), 0},
         {"A1", "A", zelRect(60, 60, 89, 89), 0},
         {"B", "", zelRect(50, 50, 149, 149), 0}});
  zelView_BringToTop(handle("A"));
  EXPECT_EQ(rectsOf(pane("A1")->visibleRegion()), Rects{zelRect(60, 60, 89, 89)});
  EXPECT_EQ(rectsOf(pane("B")->visibleRegion()), (Rects{zelRect(50, 100, 149, 149), zelRect(100, 50, 149, 99)}));
  // A is painted as a whole, not just the square from 50 to 99 that B had covered. B only loses
  // area, so it gets no paint.
  EXPECT_EQ(paints(), (std::vector<std::string>{"A (0, 0, 99, 99)", "A1 (60, 60, 89, 89)"}));
  // The message goes to the raised view alone, not to its child or to the view it passed.
  EXPECT_EQ(port.others(), std::vector<std::string>{"A 1012"});
  expectTiling();
}

// Checks the old place and the new one together: what a view leaves goes back to the panes below,
// and what it enters is cut from them. For a child both its offset and the clip count: C moved to
// 180 to 229 inside V at 100 gives 280 to 329, and V's edge at 299 leaves 280 to 299.
TEST_F(PaneTree, AMoveRecomputesTheRegionsOfTheMovedViewAndOfTheViewsItUncoversOrCovers) {
  struct Case {
    const char* what;
    std::vector<ViewDesc> tree;
    const char* moved;
    zelRect to;  // in its parent's coordinates
    std::map<std::string, Rects> regions;  // "desktop" included
    bool tiles;
  } cases[] = {
      {"the front view moved off the back one gives the overlap back",
       {{"A", "", zelRect(0, 0, 99, 99), 0}, {"B", "", zelRect(50, 50, 149, 149), 0}},
       "B",
       zelRect(200, 200, 299, 299),
       {{"B", {zelRect(200, 200, 299, 299)}},
        {"A", {zelRect(0, 0, 99, 99)}},
        {"desktop",
         {zelRect(0, 100, 799, 199), zelRect(100, 0, 799, 99), zelRect(0, 300, 799, 599),
          zelRect(0, 200, 199, 299), zelRect(300, 200, 799, 299)}}},
       true},
      {"the front view moved off two views uncovers both",
       {{"A", "", zelRect(0, 0, 99, 99), 0},
        {"B", "", zelRect(100, 0, 199, 99), 0},
        {"C", "", zelRect(50, 50, 149, 149), 0}},
       "C",
       zelRect(400, 400, 499, 499),
       {{"C", {zelRect(400, 400, 499, 499)}},
        {"B", {zelRect(100, 0, 199, 99)}},
        {"A", {zelRect(0, 0, 99, 99)}},
        {"desktop",
         {zelRect(0, 100, 799, 399), zelRect(200, 0, 799, 99), zelRect(0, 500, 799, 599),
          zelRect(0, 400, 399, 499), zelRect(500, 400, 799, 499)}}},
       true},
      {"the front view moved onto the back one takes the overlap",
       {{"A", "", zelRect(0, 0, 99, 99), 0}, {"B", "", zelRect(200, 200, 299, 299), 0}},
       "B",
       zelRect(50, 50, 149, 149),
       {{"B", {zelRect(50, 50, 149, 149)}},
        {"A", {zelRect(0, 0, 99, 49), zelRect(0, 50, 49, 99)}},
        {"desktop",
         {zelRect(100, 0, 799, 49), zelRect(0, 150, 799, 599), zelRect(0, 100, 49, 149),
          zelRect(150, 50, 799, 149)}}},
       true},
      {"the back view moved under the front one loses the overlap",
       {{"A", "", zelRect(0, 0, 99, 99), 0}, {"B", "", zelRect(50, 50, 149, 149), 0}},
       "A",
       zelRect(100, 100, 199, 199),
       {{"B", {zelRect(50, 50, 149, 149)}},
        {"A", {zelRect(100, 150, 199, 199), zelRect(150, 100, 199, 149)}},
        {"desktop",
         {zelRect(0, 0, 799, 49), zelRect(0, 200, 799, 599), zelRect(0, 150, 99, 199),
          zelRect(200, 100, 799, 199), zelRect(0, 50, 49, 149), zelRect(150, 50, 799, 99)}}},
       true},
      {"a top-layer view moved onto a later view stays above it",
       {{"T", "top", zelRect(0, 0, 99, 99), 0}, {"V", "", zelRect(200, 200, 299, 299), 0}},
       "T",
       zelRect(250, 250, 349, 349),
       {{"T", {zelRect(250, 250, 349, 349)}},
        {"V", {zelRect(200, 200, 299, 249), zelRect(200, 250, 249, 299)}},
        {"desktop",
         {zelRect(0, 0, 799, 199), zelRect(0, 200, 199, 299), zelRect(300, 200, 799, 249),
          zelRect(0, 350, 799, 599), zelRect(0, 300, 249, 349), zelRect(350, 250, 799, 349)}}},
       true},
      {"a moved view takes its child along, cut out of it",
       {{"V", "", zelRect(100, 100, 299, 299), 0}, {"C", "V", zelRect(10, 10, 59, 59), 0}},
       "V",
       zelRect(300, 200, 499, 399),
       {{"C", {zelRect(310, 210, 359, 259)}},
        {"V",
         {zelRect(300, 200, 499, 209), zelRect(300, 260, 499, 399), zelRect(300, 210, 309, 259),
          zelRect(360, 210, 499, 259)}},
        {"desktop",
         {zelRect(0, 0, 799, 199), zelRect(0, 400, 799, 599), zelRect(0, 200, 299, 399),
          zelRect(500, 200, 799, 399)}}},
       true},
      {"a child moved partly out of its view keeps only its share inside",
       {{"V", "", zelRect(100, 100, 299, 299), 0}, {"C", "V", zelRect(0, 0, 49, 49), 0}},
       "C",
       zelRect(180, 180, 229, 229),
       {{"C", {zelRect(280, 280, 299, 299)}},
        {"V", {zelRect(100, 100, 299, 279), zelRect(100, 280, 279, 299)}},
        {"desktop",
         {zelRect(0, 0, 799, 99), zelRect(0, 300, 799, 599), zelRect(0, 100, 99, 299),
          zelRect(300, 100, 799, 299)}}},
       true},
      {"a view moved partly off the screen keeps the part on it",
       {{"A", "", zelRect(0, 0, 99, 99), 0}},
       "A",
       zelRect(750, 550, 849, 649),
       {{"A", {zelRect(750, 550, 799, 599)}},
        {"desktop", {zelRect(0, 0, 799, 549), zelRect(0, 550, 749, 599)}}},
       true},
      {"a see-through view moved onto another hides nothing of it",
       {{"A", "", zelRect(0, 0, 99, 99), 0}, {"B", "", zelRect(200, 200, 299, 299), kClear}},
       "B",
       zelRect(50, 50, 149, 149),
       {{"B", {zelRect(50, 50, 149, 149)}},
        {"A", {zelRect(0, 0, 99, 99)}},
        {"desktop", {zelRect(0, 100, 799, 599), zelRect(100, 0, 799, 99)}}},
       false},
      {"a hidden view moved onto another still has no region",
       {{"A", "", zelRect(0, 0, 99, 99), 0}, {"B", "", zelRect(200, 200, 299, 299), kHidden}},
       "B",
       zelRect(50, 50, 149, 149),
       {{"B", {}},
        {"A", {zelRect(0, 0, 99, 99)}},
        {"desktop", {zelRect(0, 100, 799, 599), zelRect(100, 0, 799, 99)}}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    build(c.tree);
    // The call takes the far corner, not a width and height, and both corners are relative to the
    // parent.
    zelView_NewPosition(handle(c.moved), c.to.left(), c.to.top(), c.to.right(), c.to.bottom());
    for (const auto& [name, want] : c.regions) {
      Pane* p = name == "desktop" ? desktop : pane(name);
      EXPECT_EQ(rectsOf(p->visibleRegion()), want) << name;
    }
    if (c.tiles) expectTiling();
    teardown(c.tree);
  }
}

// The desktop and a parent are painted with the box of the exposed area even where children cover
// it, while siblings divide it from front to back. In the see-through case B takes (0, 0, 99, 49)
// first, so A behind it gets only (0, 50, 99, 99).
TEST_F(PaneTree, ExposesPaintEachPaneBelowOnceWithTheBoxOfItsShare) {
  struct Case {
    const char* what;
    std::vector<ViewDesc> tree;
    // A plain function pointer suffices because the lambdas capture nothing. The fixture comes in
    // as an argument instead.
    void (*act)(PaneTree&);
    // The rectangles of one single expose. Moving V right by 10 gives two, the new place and the
    // vacated strip from 100 to 109, and the desktop's paint is the box around both, 100 to 209.
    Rects exposed;
    std::vector<std::string> paints;
  } cases[] = {
      {"hiding the front view",
       {{"A", "", zelRect(0, 0, 99, 99), 0}, {"B", "", zelRect(50, 50, 149, 149), 0}},
       [](PaneTree& t) { zelView_SetVisible(t.handle("B"), 0); },
       {zelRect(50, 50, 149, 149)},
       {"desktop (50, 50, 149, 149)", "A (50, 50, 99, 99)"}},
      {"moving a view right by 10",
       {{"V", "", zelRect(100, 100, 199, 199), 0}, {"W", "V", zelRect(0, 0, 9, 9), 0}},
       [](PaneTree& t) { zelView_NewPosition(t.handle("V"), 110, 100, 209, 199); },
       {zelRect(110, 100, 209, 199), zelRect(100, 100, 109, 199)},
       {"desktop (100, 100, 209, 199)", "V (110, 100, 209, 199)", "W (110, 100, 119, 109)"}},
      {"growing a child inside its view",
       {{"V", "", zelRect(100, 100, 299, 299), 0}, {"C", "V", zelRect(0, 0, 49, 49), 0}},
       [](PaneTree& t) { zelView_NewPosition(t.handle("C"), 0, 0, 49, 99); },
       {zelRect(100, 100, 149, 199)},
       {"desktop (100, 100, 149, 199)", "V (100, 100, 149, 199)", "C (100, 100, 149, 199)"}},
      {"a see-through view keeps its share from the views below",
       {{"A", "", zelRect(0, 0, 99, 99), 0}, {"B", "", zelRect(0, 0, 99, 49), kClear}},
       [](PaneTree& t) {
         auto* r = new zelRegion;
         r->append(zelRect(0, 0, 199, 199));
         t.desktop->RefreshExpose(r);
       },
       {zelRect(0, 0, 199, 199)},
       {"desktop (0, 0, 199, 199)", "B (0, 0, 99, 49)", "A (0, 50, 99, 99)"}},
      {"destroying a view",
       {{"A", "", zelRect(0, 0, 99, 99), 0}, {"B", "", zelRect(20, 20, 39, 39), 0}},
       [](PaneTree& t) {
         zelView_Destroy(t.handle("B"));
         // The view is dead now, so its entry has to go before teardown tries to destroy it again.
         t.byName.erase("B");
       },
       {zelRect(20, 20, 39, 39)},
       {"desktop (20, 20, 39, 39)", "A (20, 20, 39, 39)"}},
      {"nothing while automatic repainting is off",
       {{"A", "", zelRect(0, 0, 99, 99), 0}, {"B", "", zelRect(50, 50, 149, 149), 0}},
       [](PaneTree& t) {
         // Hiding, moving, showing and raising follow in turn, and not one of them may start an
         // expose or send a paint while this is off.
         t.ws.SetAutoRedraw(false);
         zelView_SetVisible(t.handle("B"), 0);
         zelView_NewPosition(t.handle("A"), 10, 10, 109, 109);
         zelView_SetVisible(t.handle("B"), 1);
         zelView_BringToTop(t.handle("A"));
       },
       {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    build(c.tree);
    c.act(*this);
    // An empty expectation means no expose at all. Otherwise there must be exactly one, so an
    // action that splits its repaint into two exposes fails.
    EXPECT_EQ(desktop->exposed, c.exposed.empty() ? std::vector<Rects>{} : std::vector<Rects>{c.exposed});
    EXPECT_EQ(paints(), c.paints);
    // Balances the case that switched repainting off and leaves the count alone after the others.
    if (ws.AutoRedrawCount() < 1) ws.SetAutoRedraw(true);
    teardown(c.tree);
  }
}

TEST_F(PaneTree, ANewTopViewStaysHiddenAndUnpaintedUntilShown) {
  // The first argument selects the place: 0 is the desktop's normal layer, 1 its top layer, and
  // another value is the handle of the parent view.
  zelHVIEW v = zelView_Create(0, 10, 10, 59, 59, reinterpret_cast<zelHPORT>(&port));
  // The name can be given only after the call returns, when the creation message is already
  // logged. This works because the log resolves names when it is read.
  names[reinterpret_cast<Pane*>(v)] = "V";
  EXPECT_EQ(port.others(), std::vector<std::string>{"V 1006"});
  EXPECT_TRUE(port.paints().empty());
  // The initial flags of 15 less 1: the view starts without its visible bit.
  EXPECT_EQ(zelView_GetValue(v, 2), 14);
  EXPECT_EQ(zelView_GetValue(v, 0), reinterpret_cast<intptr_t>(desktop));

  zelView_SetVisible(v, 1);
  EXPECT_EQ(port.paints(), std::vector<std::string>{"V (10, 10, 59, 59)"});
  // Showing a view that is already visible must change nothing, so the paint count below stays at
  // 1.
  zelView_SetVisible(v, 1);
  EXPECT_EQ(port.paints().size(), 1u);

  // A view made inside it is visible and painted at once; one in the top
  // layer is hidden like the first.
  zelHVIEW inner = zelView_Create(v, 5, 5, 14, 14, reinterpret_cast<zelHPORT>(&port));
  names[reinterpret_cast<Pane*>(inner)] = "inner";
  // The inner view starts at 5 inside a parent at 10, which gives 15 on the screen in both
  // directions.
  EXPECT_EQ(port.paints().back(), "inner (15, 15, 24, 24)");
  zelHVIEW top = zelView_Create(1, 0, 0, 9, 9, reinterpret_cast<zelHPORT>(&port));
  EXPECT_EQ(zelView_GetValue(top, 2), 14);
  EXPECT_EQ(desktop->topLayer().Count(), 1);
}

// The display switch is separate from the visible flag, which still reads true while the switch is
// off. The child's own state is untouched, yet its answer follows the parent's, so the check has
// to look at the ancestors too.
TEST_F(PaneTree, ADisplaySwitchedOffPaneAndItsChildrenAreNotVisible) {
  zelHVIEW v = zelView_Create(0, 10, 10, 59, 59, reinterpret_cast<zelHPORT>(&port));
  zelView_SetVisible(v, 1);
  zelHVIEW inner = zelView_Create(v, 5, 5, 14, 14, reinterpret_cast<zelHPORT>(&port));
  auto* pane = reinterpret_cast<Pane*>(v);
  ASSERT_TRUE(reinterpret_cast<Pane*>(inner)->IsVisibleWithParent());
  pane->m_fDisplay = 0;
  EXPECT_FALSE(pane->IsVisibleWithParent());
  EXPECT_FALSE(reinterpret_cast<Pane*>(inner)->IsVisibleWithParent());
  EXPECT_TRUE(pane->getVisible());
  pane->m_fDisplay = 1;
  EXPECT_TRUE(reinterpret_cast<Pane*>(inner)->IsVisibleWithParent());
}

// The points sit on edges on purpose: (29, 29) still belongs to C and (30, 30) already to A. A
// modal pane takes points outside itself as well, as (5, 5) goes to B, but the top layer still
// comes before it, and a hidden modal pane is ignored. A point off the screen finds nothing.
TEST_F(PaneTree, HitTestsFindTheFrontmostPaneUnderThePoint) {
  build({{"A", "", zelRect(0, 0, 99, 99), 0},
         {"C", "A", zelRect(10, 10, 29, 29), 0},
         {"B", "", zelRect(50, 50, 149, 149), 0},
         {"H", "", zelRect(500, 500, 599, 599), kHidden},
         {"T", "top", zelRect(300, 300, 399, 399), 0}});
  struct Case {
    Point p;
    const char* modal;  // a pane made modal first, or ""
    const char* want;   // "" none
  } cases[] = {
      {Point(5, 5), "", "A"},          {Point(15, 15), "", "C"},        {Point(29, 29), "", "C"},
      {Point(30, 30), "", "A"},        {Point(60, 60), "", "B"},        {Point(149, 149), "", "B"},
      {Point(350, 350), "", "T"},      {Point(550, 550), "", "desktop"}, {Point(799, 0), "", "desktop"},
      {Point(-1, 0), "", ""},          {Point(5, 5), "B", "B"},         {Point(700, 700 - 200), "B", "B"},
      {Point(350, 350), "B", "T"},     {Point(550, 550), "H", "desktop"},
  };
  for (const auto& c : cases) {
    std::string modal = c.modal;
    if (!modal.empty()) pane(modal)->setModal(true);
    Pane* got = desktop->Accept(c.p);
    std::string gotName = got ? names[got] : "";
    EXPECT_EQ(gotName, c.want) << c.p.x << "," << c.p.y << " modal " << modal;
    // Undone after each point, so the next case starts without a modal pane.
    if (!modal.empty()) pane(modal)->setModal(false);
  }
}

TEST_F(PaneTree, FocusMovesAmongTabStopChildren) {
  build({{"V", "", zelRect(0, 0, 299, 299), 0}, {"X", "", zelRect(400, 0, 499, 99), 0}});
  auto* view = static_cast<View*>(pane("V"));
  Pane* p[4];
  const char* tags[] = {"P", "N", "Q", "R"};
  for (int i = 0; i < 4; ++i) {
    zelRect r(i * 20, 0, i * 20 + 9, 9);
    // The second child is a plain Pane and so no tab stop. It lies between P and Q, where the
    // search has to step over it.
    p[i] = i == 1 ? new Pane(r, &port) : new TabPane(r, &port);
    names[p[i]] = tags[i];
    view->Add(p[i]);
  }
  // This GetFocus gives the focus to the pane, and Focus() reads it. X holds it first so that the
  // move below has a loser as well as a winner.
  ws.GetFocus(pane("X"));
  port.clear();

  EXPECT_EQ(view->moveFocus(), p[0]);  // the earliest added tab stop
  EXPECT_EQ(ws.Focus(), p[0]);
  // The old holder hears of its loss before the new one hears of its gain.
  EXPECT_EQ(port.others(), (std::vector<std::string>{"X 1010", "P 1009"}));
  EXPECT_EQ(view->moveFocus(), p[0]);  // it keeps the focus

  struct Case {
    Pane* from;
    // The search skips N, wraps from R back to P, and can start at a child that is no tab stop, as
    // N leads to Q. A pane from outside the view leads to the first tab stop.
    Pane* want;
  } cases[] = {{p[0], p[2]}, {p[2], p[3]}, {p[3], p[0]}, {p[1], p[2]}, {pane("X"), p[0]}};
  for (const auto& c : cases) EXPECT_EQ(view->nextFocus(c.from), c.want) << names[c.from];

  // Bringing the view to the top keeps a focused child focused.
  ws.GetFocus(p[3]);
  port.clear();
  zelView_BringToTop(reinterpret_cast<zelHVIEW>(view));
  EXPECT_EQ(ws.Focus(), p[3]);
  // Only the raise itself is reported. A focus message here would mean that the focus had left the
  // child and come back.
  EXPECT_EQ(port.others(), std::vector<std::string>{"V 1012"});

  // No tab stop: nothing changes.
  View* x = static_cast<View*>(pane("X"));
  EXPECT_EQ(x->moveFocus(), nullptr);
  EXPECT_EQ(ws.Focus(), p[3]);

  // The pane with the focus loses it when hidden or destroyed.
  zelView_SetVisible(reinterpret_cast<zelHVIEW>(p[3]), 0);
  EXPECT_EQ(ws.Focus(), nullptr);
  // The result is the previous holder. It is 0 here because hiding R left the focus with nobody,
  // and 0 again below when Q already has it.
  EXPECT_EQ(zelView_SetFocus(reinterpret_cast<zelHVIEW>(p[2])), 0);
  EXPECT_EQ(zelView_SetFocus(reinterpret_cast<zelHVIEW>(p[2])), 0);  // already has it
  EXPECT_EQ(zelView_SetFocus(reinterpret_cast<zelHVIEW>(p[0])), reinterpret_cast<zelHVIEW>(p[2]));
  zelView_Destroy(reinterpret_cast<zelHVIEW>(p[0]));
  EXPECT_EQ(ws.Focus(), nullptr);
}

// Captures stack, so a pane that takes two must release two, while destroying it drops both at
// once. The later calls use a handle to a pane that is already gone.
TEST_F(PaneTree, DeadHandlesAreRefusedAndCapturesGoWithThePane) {
  build({{"A", "", zelRect(0, 0, 99, 99), 0}, {"B", "A", zelRect(0, 0, 9, 9), 0}});
  zelHVIEW b = handle("B");
  zelView_GetCapture(b);
  zelView_GetCapture(b);
  EXPECT_EQ(ws.CaptureList().Count(), 2);
  zelView_ReleaseCapture(b);
  EXPECT_EQ(ws.CaptureList().Count(), 1);
  zelView_GetCapture(b);

  zelView_SetValue(b, 14, 1234);
  zelView_SetValue(b, 3, 99);
  EXPECT_EQ(zelView_GetValue(b, 14), 1234);
  // The write to index 3 above is ignored, and reading it gives 0, not 99.
  EXPECT_EQ(zelView_GetValue(b, 3), 0);
  EXPECT_GE(zelView_GetTimer(b, 10), 0);

  // A pane that is not its child is left alone.
  EXPECT_EQ(desktop->DestroyChild(pane("B")), 0);
  zelView_Destroy(b);
  EXPECT_EQ(ws.CaptureList().Count(), 0);
  EXPECT_FALSE(Pane::IsPane(reinterpret_cast<Pane*>(b)));

  // A pane leaves the registry before its own part is torn down.
  bool liveInDestructor[2] = {true, true};
  auto* view = static_cast<View*>(pane("A"));
  view->Add(new ProbePane(zelRect(0, 0, 1, 1), &port, &liveInDestructor[0]));
  auto* probe = new ProbePane(zelRect(0, 0, 1, 1), &port, &liveInDestructor[1]);
  view->Add(probe);
  zelView_Destroy(reinterpret_cast<zelHVIEW>(probe));
  // With both probes gone too, no pane made in this test is alive when b is used again, even if
  // one of them had been given its old address.
  desktop->DestroyChild(view);
  byName.clear();
  EXPECT_FALSE(liveInDestructor[0]);
  EXPECT_FALSE(liveInDestructor[1]);

  // Every function answers 0 or does nothing for the dead handle.
  EXPECT_EQ(zelView_GetValue(b, 14), 0);
  EXPECT_EQ(zelView_GetTimer(b, 10), 0);
  EXPECT_EQ(zelView_SetFocus(b), 0);
  zelView_SetValue(b, 14, 1);
  zelView_SetVisible(b, 0);
  zelView_NewPosition(b, 1, 1, 2, 2);
  zelView_Redraw(b);
  zelView_RedrawRect(b, 0, 0, 1, 1);
  zelView_SetModal(b, 1);
  zelView_GetCapture(b);
  zelView_ReleaseTimer(b, -1);
  zelView_BringToTop(b);
  zelView_MoveTrack(b);
  zelView_Destroy(b);
  EXPECT_EQ(ws.CaptureList().Count(), 0);
  // A zero handle names no pane here, although zelView_Create takes 0 as the desktop's normal
  // layer.
  EXPECT_EQ(zelView_GetValue(0, 2), 0);
}

TEST_F(PaneTree, CoordinatesAndRedrawsOfANestedView) {
  build({{"A", "", zelRect(100, 50, 299, 249), 0}, {"C", "A", zelRect(10, 20, 59, 69), 0}});
  // C starts at (100 + 10, 50 + 20), so its origin maps to (110, 70) and the point (5, 7) to (115,
  // 77). Both calls convert the array in place.
  Point pts[2] = {Point(0, 0), Point(5, 7)};
  zelView_ClientToScreen(handle("C"), pts, 2);
  EXPECT_EQ(pts[0], Point(110, 70));
  EXPECT_EQ(pts[1], Point(115, 77));
  zelView_ScreenToClient(handle("C"), pts, 2);
  EXPECT_EQ(pts[1], Point(5, 7));

  // C is 50 by 50, so 40 to 99 is cut to 40 to 49, which is 150 to 159 across and 110 to 119 down
  // on the screen.
  zelView_RedrawRect(handle("C"), 40, 40, 99, 99);  // reaches past the pane: clipped
  // Redrawing a parent paints its child after it, since the child lies in front.
  zelView_Redraw(handle("A"));
  EXPECT_EQ(paints(), (std::vector<std::string>{"C (150, 110, 159, 119)", "A (100, 50, 299, 249)",
                                                "C (110, 70, 159, 119)"}));
  clearLogs();

  // Moving the parent carries the child along.
  zelView_NewPosition(handle("A"), 0, 0, 199, 199);
  EXPECT_EQ(pane("C")->absRect(), zelRect(10, 20, 59, 69));
  EXPECT_EQ(rectsOf(pane("C")->visibleRegion()), Rects{zelRect(10, 20, 59, 69)});
}

TEST_F(PaneTree, TheDesktopTakesTheScreenSizeAndDropsPenPresses) {
  ws.SetScreenSize(1024, 768);
  // The message carries only zeros, so the new size has to come from the window system. A width of
  // 1024 makes 1023 the last column.
  desktop->Deliver(Event(zelMSG_SCREENSIZE, 0, 0, 0, 0));
  EXPECT_EQ(desktop->rect(), zelRect(0, 0, 1023, 767));
  desktop->Deliver(Event(zelMSG_PENDOWN, 1, 2, 0, 0));
  desktop->Deliver(Event(zelMSG_PENMOVE, 1, 2, 0, 0));
  desktop->Deliver(Event(zelMSG_PENUP, 1, 2, 0, 0));
  // Of the four messages delivered to the desktop, just one goes on to the shell.
  EXPECT_EQ(shell.others(), std::vector<std::string>{"desktop 1001"});
  ws.SetScreenSize(800, 600);

  // The screen pane lies outside the tree: its region is fixed.
  EXPECT_EQ(rectsOf(Screen::s_Screen->visibleRegion()), Rects{zelRect(0, 0, 799, 599)});
  EXPECT_FALSE(Screen::s_Screen->IsVisibleWithParent());
}

// A is hidden and B is its child, yet both are reached, so visibility plays no part in a
// broadcast. Being created first puts A ahead of B.
TEST_F(PaneTree, BroadcastReachesEveryLivePaneInRegistrationOrder) {
  build({{"A", "", zelRect(0, 0, 9, 9), kHidden}, {"B", "A", zelRect(0, 0, 9, 9), 0}});
  tagMessage m{0, 4242, 1, 2, 3, 4, 0};
  zelMsgPort_Send(&m);
  // The screen pane has no port; the desktop's messages go to the shell.
  EXPECT_EQ(shell.others(), std::vector<std::string>{"desktop 4242"});
  EXPECT_EQ(port.others(), (std::vector<std::string>{"A 4242", "B 4242"}));
}

namespace {

class RecordingPainter : public FramePainter {
 public:
  // The list belongs to the caller and must outlive the painter, so it can be read after the
  // painter has been destroyed.
  explicit RecordingPainter(std::vector<std::string>* log) : m_pLog(log) {}
  void Bevel(const zelRect& r, uint32_t a, uint32_t b) override {
    m_pLog->push_back("bevel " + text(r) + " " + name(a) + "/" + name(b));
  }
  void Outline(const zelRect& r, uint32_t c) override { m_pLog->push_back("outline " + text(r) + " " + name(c)); }
  void Fill(const zelRect& r, uint32_t c) override { m_pLog->push_back("fill " + text(r) + " " + name(c)); }
  void Line(long x1, long y1, long x2, long y2, uint32_t c) override {
    // The rectangle serves only to print the two end points in the usual format.
    m_pLog->push_back("line " + text(zelRect(x1, y1, x2, y2)) + " " + name(c));
  }

 private:
  static std::string name(uint32_t c) {
    switch (c) {
      case zelBLACK: return "black";
      case zelWHITE: return "white";
      case zelGRAY: return "gray";
      case zelDARK: return "dark";
      // Prints an unlisted colour as its number, so a wrong colour shows up in the failure text.
      default: return std::to_string(c);
    }
  }
  std::vector<std::string>* m_pLog;
};

// Global because the opener is a plain function with no place for state. It survives from one test
// to the next, so a test that uses it clears it first.
std::vector<std::string> g_painted;

std::unique_ptr<FramePainter> openRecordingPainter(Pane*, const zelRect* clip) {
  // Logs the clip when there is one, which tells a clipped paint from drawing without a clip.
  g_painted.push_back(clip ? "open " + text(*clip) : "open");
  return std::make_unique<RecordingPainter>(&g_painted);
}

}  // namespace

// The child spans 10 to 49 by 10 to 29, so the first ring is (9, 9, 50, 30) and a second one (8,
// 8, 51, 31), each a pixel further out. Styles 0x6000 and 0x7000 draw only the top and left edges,
// and 0x8000 and 0xF000 draw nothing.
TEST(PanelFrame, EachStyleDrawsItsRingsOutsideTheChild) {
  const zelRect child(10, 10, 49, 29);
  struct Case {
    uint32_t style;
    std::vector<std::string> drawn;
  } cases[] = {
      {0x0000, {}},
      {0x1000, {"outline (9, 9, 50, 30) black"}},
      {0x2000, {"outline (9, 9, 50, 30) black", "outline (8, 8, 51, 31) black"}},
      {0x3000, {"bevel (9, 9, 50, 30) black/gray", "bevel (8, 8, 51, 31) dark/white"}},
      {0x4000, {"bevel (9, 9, 50, 30) dark/white"}},
      {0x5000, {"bevel (9, 9, 50, 30) white/dark", "bevel (8, 8, 51, 31) dark/white"}},
      {0x6000, {"line (12, 9, 46, 9) black", "line (9, 12, 9, 26) black"}},
      {0x7000, {"line (9, 9, 49, 9) black", "line (9, 10, 9, 29) black"}},
      {0x8000, {}},
      {0xF000, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> log;
    RecordingPainter painter(&log);
    // Sets the low four bits as well, to show that they have no effect on the choice of frame.
    DrawFrame(painter, child, c.style | 0x0F);
    EXPECT_EQ(log, c.drawn) << std::hex << c.style;
  }
}

// The clip is given in screen coordinates, from (100, 100), while the drawing uses the panel's
// own, from (0, 0). The panel draws through the painter directly, so its calls appear in this list
// and not as paint messages at the port.
TEST_F(PaneTree, APanelPaintsItselfAndItsChildrensFramesAtOnce) {
  g_painted.clear();
  Panel::s_pfnOpenPainter = openRecordingPainter;
  zelHVIEW panel = zelPanel_Create(0, 100, 100, 299, 199, reinterpret_cast<zelHPORT>(&port));
  auto* p = reinterpret_cast<Panel*>(panel);
  names[p] = "panel";
  zelView_SetVisible(panel, 1);
  auto* child = new Pane(zelRect(10, 10, 49, 29), &port);
  // Puts the frame style into the child's flags. It gives the single dark/white bevel that the
  // style table expects for a child of this size and place.
  child->flags() |= 0x4000;
  names[child] = "child";
  p->Add(child);
  p->ExecReq(Event(0, 0, 0, 0, 0));  // no pane: nothing
  Event redraw(0, 0, 0, 0, 0);
  // Request 0 needs the pane whose frame is to be drawn, which is why the same request without one
  // draws nothing. Request 1 below gives no pane and still draws the child's frame.
  redraw.pane() = child;
  p->ExecReq(redraw);
  p->ExecReq(Event(1, 0, 0, 0, 0));
  EXPECT_EQ(g_painted, (std::vector<std::string>{
                           "open (100, 100, 299, 199)",
                           "bevel (0, 0, 199, 99) gray/black",
                           "bevel (1, 1, 198, 98) white/dark",
                           "fill (2, 2, 197, 97) gray",
                           "open",
                           "bevel (9, 9, 50, 30) dark/white",
                           "open",
                           "bevel (9, 9, 50, 30) dark/white",
                       }));
  // The panel's paint never reaches its port.
  EXPECT_TRUE(port.paints().empty());
  // Clears the static hook, so later tests do not draw into this list. Even without a painter the
  // panel's own paint stays away from the port, and only the child's arrives.
  Panel::s_pfnOpenPainter = nullptr;
  zelView_Redraw(panel);
  EXPECT_EQ(port.paints(), std::vector<std::string>{"child (110, 110, 149, 129)"});
}

namespace {

// A list box is two panes: the list and its scroll bar beside it.
class PairedPane : public Pane {
 public:
  // Only refers to the bar. Both panes are added to the view as children of their own, so this
  // class must not delete it.
  PairedPane(const zelRect& r, Depute* d, Pane* bar) : Pane(r, d), m_pBar(bar) {}
  int ClassId() const override { return 4; }
  Pane* scrollBar() const override { return m_pBar; }

 private:
  Pane* m_pBar;
};

class CountingMenu : public Menu {
 public:
  void SetOwner(View* owner) override { this->owner = owner; }
  void AdjustPosition() override { ++adjusted; }
  // Always visible, so a missing paint cannot be put down to a hidden menu.
  bool IsVisible() const override { return true; }
  void Paint() override { ++painted; }
  View* owner = nullptr;
  int adjusted = 0;
  int painted = 0;
};

}  // namespace

TEST_F(PaneTree, AListAndItsScrollBarMoveShowAndGoTogether) {
  build({{"V", "", zelRect(0, 0, 399, 399), 0}});
  auto* view = static_cast<View*>(pane("V"));
  auto* bar = new Pane(zelRect(90, 0, 99, 49), &port);
  view->Add(bar);
  auto* list = new PairedPane(zelRect(0, 0, 79, 49), &port, bar);
  view->Add(list);
  names[bar] = "bar";
  names[list] = "list";
  auto h = reinterpret_cast<zelHVIEW>(list);

  zelView_NewPosition(h, 10, 10, 209, 109);
  // The rectangle given is shared out from its right edge at 209: the bar takes the last 12
  // columns, 198 to 209, six stay free, and the list ends at 191. The bar's earlier width of 10 is
  // not kept.
  EXPECT_EQ(list->rect(), zelRect(10, 10, 191, 109));
  EXPECT_EQ(bar->rect(), zelRect(198, 10, 209, 109));

  list->setVisible(false);
  clearLogs();
  zelView_SetVisible(h, 1);
  // Only the list's handle is shown, but the bar is painted too, after the list.
  EXPECT_EQ(port.paints(), (std::vector<std::string>{"list (10, 10, 191, 109)", "bar (198, 10, 209, 109)"}));

  zelView_Destroy(h);
  EXPECT_FALSE(Pane::IsPane(list));
  EXPECT_FALSE(Pane::IsPane(bar));
  // Destroying the list removes both panes from the view, so no entry for the bar is left behind.
  EXPECT_EQ(view->children().Count(), 0);
}

TEST_F(PaneTree, AViewTakesOneMenuAndLetsItFollowMovesAndExposes) {
  build({{"V", "", zelRect(0, 0, 99, 99), 0}});
  auto* view = static_cast<View*>(pane("V"));
  CountingMenu first, second;
  EXPECT_EQ(view->SetMenu(&first), nullptr);
  // A refused menu is reported by returning the one already in place. The second menu gets no
  // owner, while null above means that the first was accepted.
  EXPECT_EQ(view->SetMenu(&second), &first);
  EXPECT_EQ(first.owner, view);
  EXPECT_EQ(second.owner, nullptr);
  EXPECT_EQ(first.adjusted, 1);
  zelView_NewPosition(reinterpret_cast<zelHVIEW>(view), 5, 5, 104, 104);
  // Attaching adjusts the menu once and the move a second time. The repaint after the move also
  // paints it.
  EXPECT_EQ(first.adjusted, 2);
  EXPECT_EQ(first.painted, 1);
  view->SetMenu(nullptr);  // already has one: nothing changes
  EXPECT_EQ(view->menu(), &first);
}

TEST_F(PaneTree, ApplicationThreadsChangeTheTreeAtTheSameTime) {
  // Every flat call holds the window-system lock, so the tree, the regions
  // and the registry stay whole however the calls interleave.
  std::vector<std::thread> apps;
  // Each thread works 100 pixels to the right of the last with views 150 wide, so neighbours
  // overlap: 0 to 149 and 100 to 249 share 50 columns. The threads therefore cut each other's
  // regions and do not just share a list.
  for (int t = 0; t < 4; ++t) {
    apps.emplace_back([this, t] {
      auto port_ = reinterpret_cast<zelHPORT>(&port);
      for (int i = 0; i < 60; ++i) {
        zelHVIEW v = zelView_Create(0, t * 100, i, t * 100 + 149, i + 99, port_);
        zelHVIEW child = zelView_Create(v, 5, 5, 20, 20, port_);
        zelView_SetVisible(v, 1);
        zelView_NewPosition(v, t * 100 + 3, i + 3, t * 100 + 152, i + 102);
        zelView_BringToTop(child);
        tagMessage m{0, 4000 + t, 0, 0, 0, 0, 0};
        // Reaches panes of the other threads as well, so they may be created or destroyed while
        // the broadcast is under way.
        zelMsgPort_Send(&m);
        zelView_SetVisible(v, 0);
        // Takes the child along, so each round leaves nothing of its own in the tree.
        zelView_Destroy(v);
      }
    });
  }
  // The checks below read the tree directly and not through the flat calls, so they have to wait
  // until the threads are done.
  for (auto& a : apps) a.join();
  EXPECT_EQ(desktop->children().Count(), 0);
  // The desktop must be back to one whole rectangle. A region lost along the way or left in pieces
  // would fail here.
  EXPECT_EQ(rectsOf(desktop->visibleRegion()), Rects{zelRect(0, 0, 799, 599)});
}
