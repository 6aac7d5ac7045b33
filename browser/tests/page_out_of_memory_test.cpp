// An allocation that fails while the browser builds, lays out or scripts a
// page ends that page only: the view shows an empty page, a line says why,
// and the next page loads and runs as ever.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "browser/tests/support/ScriptPageKit.h"
#include "document/parser/HTMLTreeBuilder.h"
#include "toolkit/winsys/View.h"
#include "webbase/net/FileJob.h"

// This program's allocations through new fail on demand: the one that
// comes after a chosen number of others, counted on the thread that builds
// the page from its first style copy on (the builder's hook), so the
// failure falls inside the page's parse, its scripts or its layout.
namespace {

thread_local long t_armAfter = -1;
thread_local long t_failAfter = -1;

void armOnFirstCopy(const _TagBeh*, const _TagBeh*) {
  if (t_armAfter < 0) return;
  t_failAfter = t_armAfter;
  t_armAfter = -1;
}

}  // namespace

bool failThisAllocation(size_t) { return t_failAfter >= 0 && t_failAfter-- == 0; }

#include "browser/tests/support/FailingNew.h"

namespace {

const char kPageUrl[] = "http://127.0.0.1/big.htm";

// A page of every kind of element the builder and layout know well, with
// pictures (an IMG, a cell's background, a sheet's background in the body)
// and an inline script that edits the page while it is read.
std::string markup() {
  std::string page = "<html><head><title>t</title><style>.c { color: red; background-image: url(b.png) }</style>"
                     "</head><body bgcolor=white><div id=d class=c>text <b>bold</b> <i id=i>it <u>u</u></i></div>"
                     "<style>.s { background-image: url(s.png) }</style><p class=s>styled";
  for (int i = 0; i < 40; ++i)
    page += "<table border=1><tr><td background=t.gif>" + std::to_string(i) + "</td><td><a href=x" + std::to_string(i) +
            ".htm>link</a></td></tr></table><p>para <img src=p.gif width=10 height=10><ul><li>a<li>b</ul>";
  page += "<form><input name=q value=v><select><option>1<option>2</select></form>"
          "<script>document.getElementById('i').innerHTML = 'new';"
          "document.getElementById('d').innerHTML = 'lead <b>inner</b><i>x</i>';</script>"
          "<div id=e>end</div></body></html>";
  return page;
}

class PageOutOfMemory : public ScriptPageKit {
 protected:
  // Hands the page's markup to the view as a finished file load, the
  // allocation after `failAfter` others failing.
  std::string deliver(const std::string& text, long failAfter) {
    auto* package = new _FilePackage;
    package->m_nStatus = 0;
    package->m_URL = String(kPageUrl);
    package->m_pData = new char[text.size() + 1];
    std::memcpy(package->m_pData, text.c_str(), text.size() + 1);
    package->m_lSize = static_cast<int32_t>(text.size() + 1);
    tagMessage msg{};
    msg.view = view->m_hView;
    msg.id = BROWSER_HTMLDOC_NOTIFY;
    msg.p1 = reinterpret_cast<intptr_t>(package);
    msg.p2 = kLoadRoadFile;
    msg.p4 = win->getXctID();
    testing::internal::CaptureStdout();
    t_armAfter = failAfter;
    _HTMLTreeBuilder::s_copyStyleHook = armOnFirstCopy;
    view->msgProc(&msg);
    _HTMLTreeBuilder::s_copyStyleHook = nullptr;
    failed = t_armAfter < 0 && t_failAfter < 0;
    made = t_armAfter < 0 && !failed ? failAfter - t_failAfter : 0;
    t_armAfter = t_failAfter = -1;
    return testing::internal::GetCapturedStdout();
  }
  // Whether the last delivery reached its failing allocation; if not, how
  // many allocations its build made.
  bool failed = false;
  long made = 0;
};

TEST_F(PageOutOfMemory, AFailedAllocationEndsThePageOnly) {
  QJN_NEEDS_FAILING_NEW();
  const std::string text = markup();
  // Allocations spread over the parse, the script in it and the layout; a
  // number past the page's need fails none.
  const long failAfter[] = {0, 1, 7, 40, 150, 600, 2500, 6000, 15000, 40000, 100000000};
  int ended = 0;
  bool sawWhole = false;
  for (long n : failAfter) {
    SCOPED_TRACE(n);
    const std::string out = deliver(text, n);
    const bool end = out.find(std::string("page ended: out of memory: ") + kPageUrl + "\n") != std::string::npos;
    ASSERT_TRUE(page());
    if (end) {
      ++ended;
      // The empty page stands in its place.
      EXPECT_FALSE(page()->getTagObjById("e"));
    } else {
      sawWhole = true;
      EXPECT_TRUE(page()->getTagObjById("e"));
    }
    // The browser goes on: the next page is built and its scripts run.
    load("<html><body><div id=n>next</div></body></html>");
    EXPECT_EQ(value("document.getElementById('n') ? 'next' : 'none'"), "next");
  }
  EXPECT_TRUE(sawWhole);
  EXPECT_GE(ended, 6);
}

// Pages whose inline scripts replace markup around what is being read or
// what a table holds: the removals inside the parse and the trees kept
// until it ends.
std::vector<std::pair<const char*, std::string>> sweptPages() {
  return {
      {"every kind of element", markup()},
      // The replaced block holds a captioned table: its removal looks at
      // what the parser holds as it goes.
      {"a captioned table replaced by a script",
       "<html><body><div id=d><p>x <b>y</b></p><table><caption>cap</caption><tr><td>1</td></tr></table></div>"
       "<script>document.getElementById('d').innerHTML='new';</script><div id=e>end</div></body></html>"},
      // The span's new markup replaces the span's parent: the span is kept
      // until that parse ends, and goes as it ends.
      {"inner markup replacing its parent",
       "<html><body><div id=o><a href=x.htm>a <span id=s>x</span></a></div><script>"
       "document.getElementById('s').innerHTML = '<b>in</b><script>document.getElementById(\\'o\\').innerHTML"
       " = \\'gone\\';<\\/script>after';</script><div id=e>end</div></body></html>"},
  };
}

// Every allocation of the page's build, from its first style copy through
// its tables, lists, pictures and form, the inline script and the layout,
// failing in turn until a build needs no more: the browser goes on, and the
// program's leak check at its end finds nothing a failure left behind (an
// element held only by a local, a script record whose run or page never
// finished being made); no failure touches a node it freed or leaves a
// destructor (the sanitizers and std::terminate would end the program).
TEST_F(PageOutOfMemory, EachFailedAllocationOfTheBuildLeavesNothingBehind) {
  QJN_NEEDS_FAILING_NEW();
  for (const auto& [name, text] : sweptPages()) {
    SCOPED_TRACE(name);
    // A sweep that goes on past twice what a whole build makes is one whose
    // failures leave the next build more to do.
    deliver(text, 1000000000);
    ASSERT_TRUE(page()->getTagObjById("e"));
    const long bound = 2 * made;
    ASSERT_GT(bound, 0);
    load("<html><body><div id=n>next</div></body></html>");
    long n = 0;
    int ended = 0;
    for (;; ++n) {
      ASSERT_LT(n, bound) << "every build still reached its failing allocation";
      const std::string out = deliver(text, n);
      ASSERT_TRUE(page()) << n;
      if (!failed) break;
      if (out.find(std::string("page ended: out of memory: ") + kPageUrl + "\n") != std::string::npos) ++ended;
      load("<html><body><div id=n>next</div></body></html>");
    }
    EXPECT_GT(n, 0) << "no allocation of the build was failed";
    EXPECT_GT(ended, 0);
    EXPECT_TRUE(page()->getTagObjById("e"));
    load("<html><body><div id=n>next</div></body></html>");
    EXPECT_EQ(value("document.getElementById('n') ? 'next' : 'none'"), "next");
  }
}

// Form controls a script's markup makes: when an allocation fails part way
// (in the builder, in an element, inside the window system as it attaches a
// control), every control made is one its element holds, so emptying the
// block again leaves the view's window as it was.
TEST_F(PageOutOfMemory, AFailedMarkupSetLeavesNoControlInTheWindow) {
  QJN_NEEDS_FAILING_NEW();
  load("<html><body><div id=d>d</div></body></html>");
  auto children = [&] { return reinterpret_cast<View*>(view->m_hView)->children().Count(); };
  const int before = children();
  const std::string set =
      "try { document.getElementById('d').innerHTML = '<form><input name=a><input type=checkbox>"
      "<input type=file name=f><select><option>1</select><textarea></textarea><input type=submit></form>'; }"
      " catch (e) {}";
  // The run's own copies, made before the engine starts, are not failed: the
  // failure reaches the caller, which ends the page.
  t_failAfter = 1000000;
  run(std::string(set.size(), ' '));
  const long own = 1000000 - t_failAfter;
  int failed = 0;
  for (long n = own; n < 100000; ++n) {
    t_failAfter = n;
    try {
      run(set);
    } catch (const std::bad_alloc&) {
      break;  // past the markup: the run's own work after the engine
    }
    const bool whole = t_failAfter >= 0;
    t_failAfter = -1;
    run("document.getElementById('d').innerHTML = '';");
    ASSERT_EQ(children(), before) << "after failing allocation " << n;
    if (whole) break;
    ++failed;
  }
  t_failAfter = -1;
  EXPECT_GT(failed, 50);
}

}  // namespace
