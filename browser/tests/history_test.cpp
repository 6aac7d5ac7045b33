// The back-and-forward list: recording, steps, frame states of one page,
// the bound on entries and two threads using it at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "browser/history/History.h"
#include "layout/tree/HtmlView.h"

namespace {

// Drives a back-and-forward list through its public calls and compares the answers, the entry
// count, the page indexes and the current top URL with fixed values. Each test starts from an
// empty list of its own, so no state passes between them. The first test plays tables of steps;
// the later ones cover null texts, frame trees, printed status, trimming and concurrent use. The
// two small converters here turn the list's two kinds of returned text into std::string, so that a
// failure prints readable text and a null answer shows as "(null)".
std::string text(const HistoryText& t) { return t ? std::string(t.get()) : "(null)"; }
std::string str(const String& s) { return std::string(s.data() ? s.data() : "", static_cast<size_t>(s.length())); }

// One step of a case: "+link top" records, "<" steps back, ">" forward.
struct Step {
  const char* op;
  // For "+" the link is the first argument and the top page the second: "+", "X", "F" loads X in a
  // frame of page F. The steps "<" and ">" leave both empty.
  const char* link;
  const char* top;
  const char* answer;  // back/forward: the returned URL ("(null)": none)
};

struct Expect {
  int size;
  // Indexes number pages from 1, not entries. After F and then X inside F there are two entries,
  // but cur is still 1. With a single page recorded, prev is 0.
  long cur, prev;
  const char* parent;
};

TEST(History, RecordsAndStepsAsTheUserMoves) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    Expect end;
  } cases[] = {
      {"A then B", {{"+", "A", "A", ""}, {"+", "B", "B", ""}}, {2, 2, 1, "B"}},
      {"one entry, index 1", {{"+", "A", "A", ""}}, {1, 1, 0, "A"}},
      {"back on the first entry does nothing", {{"+", "A", "A", ""}, {"<", "", "", "(null)"}}, {1, 1, 0, "A"}},
      {"forward on the last entry does nothing", {{"+", "A", "A", ""}, {">", "", "", "(null)"}}, {1, 1, 0, "A"}},
      {"back then a new load drops the forward entry",
       {{"+", "A", "A", ""}, {"+", "B", "B", ""}, {"<", "", "", "A"}, {"+", "D", "D", ""}, {">", "", "", "(null)"}},
       {2, 2, 1, "D"}},
      {"the same URL again replaces its entry",
       {{"+", "A", "A", ""}, {"+", "B", "B", ""}, {"+", "B", "B", ""}},
       {2, 2, 1, "B"}},
      {"a frame load shares its page's index",
       {{"+", "F", "F", ""}, {"+", "X", "F", ""}},
       {2, 1, 1, "F"}},
      {"back from X to F stays on one page",
       {{"+", "F", "F", ""}, {"+", "X", "F", ""}, {"<", "", "", "F"}},
       {2, 1, 1, "F"}},
      {"back and forward between pages",
       {{"+", "A", "A", ""}, {"+", "B", "B", ""}, {"<", "", "", "A"}, {">", "", "", "B"}},
       {2, 2, 1, "B"}},
  };
  for (const Case& c : cases) {
    _HISTORY h;
    for (const Step& s : c.steps) {
      // Made a std::string so that == compares the characters; on the plain pointers it would
      // compare addresses.
      const std::string op = s.op;
      if (op == "+") { EXPECT_EQ(h.addHistoryNode(s.link, s.top), 1) << c.what; }
      if (op == "<") { EXPECT_EQ(text(h.back()), s.answer) << c.what; }
      if (op == ">") { EXPECT_EQ(text(h.forward()), s.answer) << c.what; }
    }
    EXPECT_EQ(h.size(), c.end.size) << c.what;
    EXPECT_EQ(h.currentIndex(), c.end.cur) << c.what;
    EXPECT_EQ(h.previousIndex(), c.end.prev) << c.what;
    EXPECT_EQ(str(h.getParentURL()), c.end.parent) << c.what;
  }
}

TEST(History, NullTextsAreRefused) {
  _HISTORY h;
  EXPECT_EQ(h.addHistoryNode(nullptr, "A"), 0);
  EXPECT_EQ(h.addHistoryNode("A", nullptr), 0);
  EXPECT_EQ(h.size(), 0);
  // The refused calls left nothing behind, so this also covers removing from an empty list: it
  // answers 0, and the top URL is empty instead of a stale one.
  EXPECT_EQ(h.removeCurHstryNode(), 0);
  EXPECT_EQ(str(h.getParentURL()), "");
}

TEST(History, LoadingTheFramesetAgainReplacesItsFrameStates) {
  _HISTORY h;
  h.addHistoryNode("P", "P");
  h.addHistoryNode("F", "F");
  // Id 0 rewrites the current entry itself, so this adds no entry: the list is still P, F.
  h.updateFrmHistorySRCByFrmID(0, "F", "F");
  h.addHistoryNode("X", "F");
  // Both entries of F carry frame trees, as the view records them.
  ASSERT_EQ(h.searchFrmHistoryNodeByID(0), nullptr);
  // One object on the stack is handed to two entries, so the list must not take it over and delete
  // it.
  _FrameInfo live;
  h.updateFrmTreeByID(&live, 1);
  ASSERT_NE(h.searchFrmHistoryNodeByID(0), nullptr);
  // The tree goes to the current entry, so the test steps back to give F its own and forward again
  // to X before the new load.
  h.back();
  h.updateFrmTreeByID(&live, 1);
  h.forward();
  h.addHistoryNode("F", "F");
  // Three entries, P, F and X in F, become two: the new load of F takes the place of both states
  // of that page, and one step back already reaches P.
  EXPECT_EQ(h.size(), 2);
  EXPECT_EQ(str(h.getParentURL()), "F");
  EXPECT_EQ(text(h.back()), "P");
}

TEST(History, FrameIdZeroIsTheEntryItself) {
  _HISTORY h;
  h.addHistoryNode("A", "A");
  // The second text becomes the top URL, yet no frame tree appears: the search for id 0 still
  // finds nothing.
  EXPECT_EQ(h.updateFrmHistorySRCByFrmID(0, "B", "T"), 1);
  EXPECT_EQ(str(h.getParentURL()), "T");
  EXPECT_EQ(h.searchFrmHistoryNodeByID(0), nullptr);
  EXPECT_EQ(h.updateFrmHistorySRCByFrmID(-1, "B", "T"), 0);
  EXPECT_EQ(h.updateFrmHistorySRCByFrmID(2, "B", "T"), 0);  // no frame tree
}

TEST(History, RecordedFramesOutliveTheirEntry) {
  _HISTORY h;
  h.addHistoryNode("F", "F");
  _FrameInfo live;
  live.m_szSrc = std::string("F");
  h.updateFrmTreeByID(&live, 1);
  // A minimal view whose image loading does nothing, so the copy can be asked for without a
  // browser window.
  struct : _HtmlView {
    int loadTagImage(_TagBeh*) override { return 0; }
  } top;
  std::unique_ptr<_FrameInfo> copy = h.copyFrmHistoryNodeByView(&top, &top);
  ASSERT_NE(copy, nullptr);
  // The copy must be a separate object from the entry's tree; otherwise removing the entry below
  // would leave the caller with a dangling pointer.
  EXPECT_NE(copy.get(), h.searchFrmHistoryNodeByID(0));
  EXPECT_EQ(h.removeCurHstryNode(), 1);
  EXPECT_EQ(*copy->m_szSrc, "F");
  EXPECT_EQ(h.copyFrmHistoryNodeByView(&top, &top), nullptr);
}

TEST(History, StatusNamesTheHeadsTexts) {
  _HISTORY h;
  h.addHistoryNode("A", "A");
  testing::internal::CaptureStdout();
  h.status();
  // Both texts are expected as 0 although A is recorded, so this output does not show the current
  // entry.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "History Status:\nParent URL is 0\nLink URL is 0\n");
}

TEST(History, KeepsTheLastHundredEntries) {
  _HISTORY h;
  for (int i = 0; i < 150; ++i) {
    const std::string u = "http://h/" + std::to_string(i);
    h.addHistoryNode(u.c_str(), u.c_str());
  }
  EXPECT_EQ(h.size(), _HISTORY::kMaxEntries);
  std::string last;
  // The walk back ends at the null answer, so last holds the oldest URL. Of loads 0 to 149 the
  // newest hundred stay, 50 to 149, which makes it number 50.
  for (HistoryText t = h.back(); t; t = h.back()) last = t.get();
  EXPECT_EQ(last, "http://h/50");
}

TEST(History, StepsAndRecordsFromTwoThreads) {
  _HISTORY h;
  std::atomic<bool> done{false};
  std::thread toolbar([&] {
    while (!done.load()) {
      HistoryText b = h.back();
      HistoryText f = h.forward();
      (void)h.getParentURL();
      // Checked after forward() has run too: a returned text must stay whole while the list moves
      // on and the other thread drops entries.
      if (b) { EXPECT_EQ(std::string(b.get()).rfind("http://", 0), 0u); }
    }
  });
  for (int i = 0; i < 2000; ++i) {
    const std::string u = "http://h/" + std::to_string(i % 300);
    h.addHistoryNode(u.c_str(), u.c_str());
    // Runs at i = 0 as well, which removes the sole entry, so the toolbar thread also meets an
    // empty list.
    if (i % 7 == 0) h.removeCurHstryNode();
  }
  // Must come before join, as the toolbar thread loops until it sees this flag.
  done = true;
  toolbar.join();
  // Just the bound is checked, because the final count depends on how the threads interleave: a
  // load made after a step back drops the forward entries.
  EXPECT_LE(h.size(), _HISTORY::kMaxEntries);
}

}  // namespace
