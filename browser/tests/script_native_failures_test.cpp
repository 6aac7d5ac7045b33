// A failed allocation of the box inside a script's call into it: each
// native, property and resolve hook turns it into the engine's "out of
// memory" error, whether the call comes from an inline script, a loop the
// engine compiled or a timer's function; the engine goes on and the next
// page's scripts run. A failure in the run's own work outside the engine
// leaves the run's count and deadline as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "browser/script/ScriptContext.h"
#include "browser/tests/support/ScriptPageKit.h"

// This program's allocations through new fail on demand: the first one of a
// chosen size on the arming thread.
namespace {

thread_local size_t t_failSize = 0;
thread_local bool t_failed = false;

}  // namespace

bool failThisAllocation(size_t n) {
  if (t_failSize == 0 || n != t_failSize) return false;
  t_failSize = 0;
  t_failed = true;
  return true;
}

#include "browser/tests/support/FailingNew.h"

namespace {

const char kPage[] =
    "<html><body><div id=d style='color:#0000ff'>d</div><form name=f><input id=i name=q value=v></form>"
    "</body></html>";

// The text a call copies into the box: 7,777 characters, whose copy is one
// allocation of 7,778 bytes.
constexpr size_t kLongCopy = 7778;

struct Call {
  const char* name;
  const char* page;  // its address (trusted pages see the box's names)
  const char* body;  // a statement using x
};

const Call kCalls[] = {
    {"getElementById", "http://127.0.0.1/p.htm", "document.getElementById(x);"},
    {"value", "http://127.0.0.1/p.htm", "document.i.value = x;"},
    {"innerHTML", "http://127.0.0.1/p.htm", "document.d.innerHTML = x;"},
    {"style colour", "http://127.0.0.1/p.htm", "document.d.style.color = x;"},
    {"location.href", "http://127.0.0.1/p.htm", "location.href = x;"},
    {"setTimeout text", "http://127.0.0.1/p.htm", "setTimeout(x, 100000);"},
    {"document resolve", "http://127.0.0.1/p.htm", "document[x];"},
    {"window resolve", "http://127.0.0.1/p.htm", "window[x];"},
    {"global resolve", "http://127.0.0.1/p.htm", "this[x];"},
    {"zelTOOL.exec", "file:///setup/tool.htm", "zelTOOL.exec(x);"},
};

class ScriptNativeFailures : public ScriptPageKit {
 protected:
  void TearDown() override {
    t_failSize = 0;
    ScriptPageKit::TearDown();
  }
  void arm(size_t size) {
    t_failed = false;
    t_failSize = size;
  }
  // The browser goes on: a new page is built and its scripts run.
  void expectNextPageRuns() {
    load("<html><body><div id=n>next</div></body></html>");
    EXPECT_EQ(value("document.getElementById('n') ? 'next' : 'none'"), "next");
  }
};

// What a script that catches the failure sends.
const char kCaught[] = "caught out of memory";

TEST_F(ScriptNativeFailures, FromAnInlineScript) {
  QJN_NEEDS_FAILING_NEW();
  for (const Call& c : kCalls) {
    SCOPED_TRACE(c.name);
    load(kPage, c.page);
    drainPosted();
    arm(kLongCopy);
    run(std::string("var x = 'y'.repeat(7777); try { ") + c.body + " } catch (e) { location.href = 'caught ' + e; }");
    t_failSize = 0;
    EXPECT_TRUE(t_failed);
    EXPECT_EQ(locations(drainPosted()), std::vector<std::string>{kCaught});
    expectNextPageRuns();
  }
}

TEST_F(ScriptNativeFailures, FromACompiledLoop) {
  QJN_NEEDS_FAILING_NEW();
  for (const Call& c : kCalls) {
    SCOPED_TRACE(c.name);
    load(kPage, c.page);
    drainPosted();
    arm(kLongCopy);
    // The engine has compiled the loop and the function long before the
    // last turn, the only one that makes the call (calls that post to the
    // view on every turn would fill its port).
    run(std::string("function f(x) { if (x) { ") + c.body +
        " } } var long = 'y'.repeat(7777), n = 0;"
        " try { for (n = 0; n < 3000; ++n) f(n == 2999 ? long : ''); } catch (e) { location.href = 'caught ' + e; }"
        " location.href = 'at ' + n;");
    t_failSize = 0;
    EXPECT_TRUE(t_failed);
    EXPECT_EQ(locations(drainPosted()), (std::vector<std::string>{kCaught, "at 2999"}));
    expectNextPageRuns();
  }
}

TEST_F(ScriptNativeFailures, FromATimersFunction) {
  QJN_NEEDS_FAILING_NEW();
  for (const Call& c : kCalls) {
    SCOPED_TRACE(c.name);
    load(kPage, c.page);
    drainPosted();
    ASSERT_EQ(run(std::string("var x = 'y'.repeat(7777); setTimeout(function () { try { ") + c.body +
                  " } catch (e) { location.href = 'caught ' + e; } }, 10);"),
              1);
    arm(kLongCopy);
    const std::vector<std::string> sent = locations(advance(10));
    t_failSize = 0;
    EXPECT_TRUE(t_failed);
    EXPECT_EQ(sent, std::vector<std::string>{kCaught});
    expectNextPageRuns();
  }
}

// A run whose own copy of the script text fails leaves as it came: the
// failure goes to the caller (which ends the page), the document's count of
// runs is back to none, so the document goes when the page does.
TEST_F(ScriptNativeFailures, ARunThatFailsBeforeTheEngineLeavesNoCount) {
  QJN_NEEDS_FAILING_NEW();
  load(kPage);
  const std::string script = "location.href = 'ran';" + std::string(5000, ' ');
  arm((script.size() + 1) * sizeof(char16_t));
  EXPECT_THROW(run(script), std::bad_alloc);
  EXPECT_TRUE(t_failed);
  EXPECT_EQ(static_cast<_ZelBr_JSContext*>(page()->m_pJSContext)->running, 0);
  EXPECT_TRUE(locations(drainPosted()).empty());
  EXPECT_EQ(value("'again'"), "again");
  expectNextPageRuns();
}

}  // namespace
