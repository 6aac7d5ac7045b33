// The deadline of page scripts: endless loops stop with "script stopped",
// recursion ends as a catchable error, the clock stops while a command
// waits, and the engine runs on after each.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "browser/tests/support/ScriptPageKit.h"

namespace {

class ScriptWatchdog : public ScriptPageKit {
 protected:
  void SetUp() override {
    setenv("QJNBOX_SCRIPT_SECONDS", "2", 1);
    ASSERT_NO_FATAL_FAILURE(ScriptPageKit::SetUp());
  }
  void TearDown() override {
    ScriptPageKit::TearDown();
    unsetenv("QJNBOX_SCRIPT_SECONDS");
  }
  // The result of a run and what it printed.
  std::pair<int, std::string> runPrinted(const std::string& script) {
    testing::internal::CaptureStdout();
    const int result = run(script);
    return {result, testing::internal::GetCapturedStdout()};
  }
};

const char kPage[] = "<html><body><div id=d>a</div></body></html>";

TEST_F(ScriptWatchdog, EndlessScriptsStop) {
  load(kPage);
  const char* loops[] = {
      "while (1);",
      // Not even a catch goes on.
      "try { for (;;) {} } catch (e) {} location.href = 'caught';",
      "function spin() { for (var i = 0;; ++i) {} } spin();",
  };
  for (const char* loop : loops) {
    drainPosted();
    const auto [result, out] = runPrinted(loop);
    EXPECT_EQ(result, 0) << loop;
    EXPECT_EQ(out, "script stopped\n") << loop;
    EXPECT_TRUE(locations(drainPosted()).empty()) << loop;
    // The next run has a deadline of its own.
    EXPECT_EQ(value("'next'"), "next");
  }
}

TEST_F(ScriptWatchdog, RecursionEndsAsAnError) {
  load(kPage);
  EXPECT_EQ(value("(function () { try { (function f() { f(); })(); } catch (e) { return e.message; } })()"),
            "too much recursion");
  const auto [result, out] = runPrinted("(function f() { f(); })();");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(value("'after'"), "after");
}

TEST_F(ScriptWatchdog, EndlessTimerStops) {
  load(kPage);
  ASSERT_EQ(run("setTimeout('while (1);', 10); setTimeout(function () { for (;;) {} }, 20);"), 1);
  testing::internal::CaptureStdout();
  advance(10);
  advance(10);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "script stopped\nscript stopped\n");
  EXPECT_EQ(value("'alive'"), "alive");
}

TEST_F(ScriptWatchdog, TheClockStopsWhileACommandWaits) {
  load(kPage, "file:///setup/wait.htm");
  ASSERT_TRUE(page()->isTrusted());
  // 0.5 s of script, a command of 2.5 s, 0.5 s more: within the 2 s of
  // script time, not within 2 s of the clock.
  const auto [result, out] = runPrinted(
      "function busy(ms) { var t = Date.now(); while (Date.now() - t < ms); }"
      "busy(500); zelTOOL.exec('sleep 2.5'); busy(500); location.href = 'finished';");
  EXPECT_EQ(out, "");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(locations(drainPosted()), std::vector<std::string>{"finished"});
}

}  // namespace

// The engine's own limit bounds its collected heap only: arrays, strings and
// array buffers hold their bytes beside it, and markup a script inserts
// becomes elements. Past their bounds a script stops with a line that says
// which; one that only passes through as much (garbage, or one element's
// content replaced again and again) runs to its end.
// A deadline no bomb reaches on a loaded machine under the sanitizers.
class ScriptMemoryBounds : public ScriptWatchdog {
 protected:
  void SetUp() override {
    setenv("QJNBOX_SCRIPT_SECONDS", "120", 1);
    ASSERT_NO_FATAL_FAILURE(ScriptPageKit::SetUp());
  }
};

TEST_F(ScriptMemoryBounds, ScriptsPastTheirMemoryBoundsStop) {
  const char kDivs[] = "<html><body><div id=d>a</div><div id=e>b</div><div id=f>c</div></body></html>";
  struct Case {
    const char* script;
    const char* printed;  // "" for a run to its end
  };
  const Case cases[] = {
      {"(function () { var a = [1]; for (;;) a = a.concat(a); })();", "script stopped: memory above 64 MiB\n"},
      {"(function () { var k = []; for (var i = 0; i < 48; ++i) k.push(new ArrayBuffer(16 << 20)); })();",
       "script stopped: memory above 64 MiB\n"},
      {"(function () { var t = new Array(1 << 20).join('x'), s = []; for (var i = 0;; ++i) s.push((t + i).toUpperCase());"
       " })();",
       "script stopped: memory above 64 MiB\n"},
      {"var m = new Array(900000).join('x'); document.d.innerHTML = m; document.e.innerHTML = m;"
       " document.f.innerHTML = m; location.href = 'all';",
       "script stopped: inserted markup above 2 MiB\n"},
      {"for (var i = 0; i < 40; ++i) { var b = new ArrayBuffer(16 << 20); b = null; } location.href = 'all';", ""},
      {"for (var i = 0; i < 40; ++i) document.d.innerHTML = new Array(200000).join(String(i % 10));"
       " location.href = 'all';",
       ""},
  };
  for (const Case& c : cases) {
    load(kDivs);
    drainPosted();
    const auto [result, out] = runPrinted(c.script);
    EXPECT_EQ(out, c.printed) << c.script;
    EXPECT_EQ(result, *c.printed ? 0 : 1) << c.script;
    EXPECT_EQ(locations(drainPosted()).size(), *c.printed ? 0u : 1u) << c.script;
    EXPECT_EQ(value("'next'"), "next") << c.script;
  }
}
