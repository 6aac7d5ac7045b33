// The deadline of page scripts: endless loops stop with "script stopped",
// recursion ends as a catchable error, the clock stops while a command
// waits, and the engine runs on after each.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>

#include <js/ArrayBuffer.h>
#include <js/PropertyAndElement.h>

#include "browser/script/ScriptContext.h"
#include "browser/script/ScriptMemory.h"
#include "browser/tests/support/Poll.h"
#include "browser/tests/support/ScriptPageKit.h"

namespace {

class ScriptWatchdog : public ScriptPageKit {
 protected:
  void SetUp() override {
    std::snprintf(m_budget, sizeof m_budget, "%.2f", seconds());
    setenv("QJNBOX_SCRIPT_SECONDS", m_budget, 1);
    ASSERT_NO_FATAL_FAILURE(ScriptPageKit::SetUp());
  }
  // The seconds of a run: an endless loop takes them all, and stopping it
  // is what is looked at, not when. A run that ends on its own (a recursion
  // down to the stack's end) has them, as many times over as the machine
  // is busy.
  virtual double seconds() const { return 0.5 * polltest::busy(); }
  void TearDown() override {
    ScriptPageKit::TearDown();
    unsetenv("QJNBOX_SCRIPT_SECONDS");
  }
  char m_budget[24] = "";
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
      // The deadline ends a match, however long it would backtrack.
      "/(x+x+)+y/.test('x'.repeat(60));",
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

TEST_F(ScriptWatchdog, EndlessReactionsStopAndTheirRestGoes) {
  load(kPage);
  const char* chains[] = {
      "n = 0; (function f() { ++n; Promise.resolve().then(f); })();",
      "n = 0; (async function () { for (;;) { ++n; await 0; } })();",
  };
  for (const char* chain : chains) {
    const auto [result, out] = runPrinted(chain);
    EXPECT_EQ(result, 0) << chain;
    EXPECT_EQ(out, "script stopped\n") << chain;
    // The stopped run's queued reactions went with it: the next runs are
    // the page's own, at their own pace.
    const std::string n = value("n");
    EXPECT_NE(n, "0") << chain;
    EXPECT_EQ(value("n"), n) << chain;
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

// A budget with a margin of a second over the script's own time, so that a
// loaded machine's overheads outside the busy loops cannot stop the run; and
// below the run's 3.5 s on the clock, however busy the machine.
class ScriptClock : public ScriptWatchdog {
 protected:
  double seconds() const override { return 2; }
};

TEST_F(ScriptClock, TheClockStopsWhileACommandWaits) {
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
// A deadline no bomb reaches under the sanitizers: 120 s of script on an
// idle machine, as many times longer as the machine is busy. The code cases
// below compile about 70 MB of text each, some 15 s of a core alone; beside
// other work the run gets a share of a core, and a fixed 120 s stopped them
// by the deadline before their bound (then every further case ran to its
// deadline too).
class ScriptMemoryBounds : public ScriptWatchdog {
 protected:
  double seconds() const override { return 120 * polltest::busy(); }
  // "progress" on the page's global: a buffer of one number owned here,
  // which the page's script writes as it goes and the test reads after the
  // script's end, whatever became of its page's scripts.
  void watchProgress() {
    progress = 0;
    ASSERT_EQ(run("1"), 1);  // the page's first run makes its global
    JSContext* cx = scriptContext();
    JS::RootedObject global(cx, *static_cast<_ZelBr_JSContext*>(page()->m_pJSContext)->global);
    JSAutoRealm realm(cx, global);
    JS::RootedObject buffer(cx, JS::NewArrayBufferWithUserOwnedContents(cx, sizeof progress, &progress));
    ASSERT_TRUE(buffer && JS_DefineProperty(cx, global, "progress", buffer, 0));
  }

  alignas(8) double progress = 0;

  // Runs the script on a fresh page of the markup: it prints what it is
  // expected to ("" for a run to its end, which then navigates) and, when
  // stopped, made at most `most` turns (0: no count).
  void runToItsBound(const char* page, const std::string& script, const char* printed, double most) {
    load(page);
    ASSERT_NO_FATAL_FAILURE(watchProgress());
    drainPosted();
    const auto [result, out] = runPrinted("var p = new Float64Array(progress); " + script);
    EXPECT_EQ(out, printed) << script;
    EXPECT_EQ(result, *printed ? 0 : 1) << script;
    EXPECT_EQ(locations(drainPosted()).size(), *printed ? 0u : 1u) << script;
    // Stopped near its bound, not hundreds of megabytes past it.
    if (most > 0) EXPECT_LE(progress, most) << script;
  }
};

TEST_F(ScriptMemoryBounds, ScriptsPastTheirMemoryBoundsStop) {
  const char kDivs[] = "<html><body><div id=d>a</div><div id=e>b</div><div id=f>c</div></body></html>";
  struct Case {
    const char* script;
    const char* printed;  // "" for a run to its end
    double most;          // the most turns n a stopped script may have made (0: no count)
  };
  const Case cases[] = {
      {"(function () { var a = [1]; for (;;) a = a.concat(a); })();", "script stopped: memory above 64 MiB\n", 0},
      {"(function () { var k = []; for (var i = 0; i < 48; ++i) k.push(new ArrayBuffer(16 << 20)); })();",
       "script stopped: memory above 64 MiB\n", 0},
      {"(function () { var t = new Array(1 << 20).join('x'), s = []; for (var i = 0;; ++i) s.push((t + i).toUpperCase());"
       " })();",
       "script stopped: memory above 64 MiB\n", 0},
      {"var m = new Array(900000).join('x'); document.d.innerHTML = m; document.e.innerHTML = m;"
       " document.f.innerHTML = m; location.href = 'all';",
       "script stopped: inserted markup above 2 MiB\n", 0},
      // What typed arrays and buffers made in pieces, a growing array of
      // numbers, a map and parsed JSON hold counts as it is made (1 MB, 8 MiB,
      // 8 B, about 100 B and about 8 MB a turn).
      {"var n = 0; (function () { var k = []; for (; n < 400; p[0] = ++n) k.push(new Uint8Array(1e6).fill(1)); })();"
       " location.href = 'all';",
       "script stopped: memory above 64 MiB\n", 100},
      {"var n = 0; (function () { var b = new ArrayBuffer(8 << 20), k = []; for (; n < 50; p[0] = ++n) k.push(b.slice(0)); })();"
       " location.href = 'all';",
       "script stopped: memory above 64 MiB\n", 12},
      {"var n = 0; (function () { var k = []; for (; n < 5e7; p[0] = ++n) k.push(n + 0.5); })(); location.href = 'all';",
       "script stopped: memory above 64 MiB\n", 16e6},
      {"var n = 0; (function () { var k = new Map(); for (; n < 1e7; p[0] = ++n) k.set(n, {a: n}); })(); location.href = 'all';",
       "script stopped: memory above 64 MiB\n", 2e6},
      {"var n = 0; (function () { var t = '[' + new Array(100000).join('{\"a\":[1,2,3]},') + '1]', k = [];"
       " for (; n < 400; p[0] = ++n) k.push(JSON.parse(t)); })(); location.href = 'all';",
       "script stopped: memory above 64 MiB\n", 12},
      // Near the bound: 60 MiB held, then 5 MiB more, and the script works
      // on (what young objects hold counts once they are moved, within
      // 50 ms of the run).
      {"(function () { var k = []; for (var i = 0; i < 60; ++i) k.push(new Uint8Array(1 << 20));"
       " k.push(new Uint8Array(5 << 20)); for (var t = Date.now(); Date.now() - t < 10000;);"
       " location.href = 'all'; })();",
       "script stopped: memory above 64 MiB\n", 0},
      // Reactions run as part of the run that queued them, counted with it.
      {"var k = []; (function f() { k.push(new Uint8Array(1 << 20).fill(1)); Promise.resolve().then(f); })();",
       "script stopped: memory above 64 MiB\n", 0},
      {"for (var i = 0; i < 40; ++i) { var b = new ArrayBuffer(16 << 20); b = null; } location.href = 'all';", "", 0},
      {"(function () { var k = []; for (var i = 0; i < 40; ++i) k.push(new Uint8Array(1 << 20));"
       " k.push(new Uint8Array(16 << 20)); location.href = 'all'; })();",
       "", 0},
      {"for (var i = 0; i < 40; ++i) document.d.innerHTML = new Array(200000).join(String(i % 10));"
       " location.href = 'all';",
       "", 0},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(runToItsBound(kDivs, c.script, c.printed, c.most));
    // A page stopped for what its scripts hold keeps none of it: no script
    // of it runs again. The next page's do.
    const bool ended = std::string(c.printed) == "script stopped: memory above 64 MiB\n";
    EXPECT_EQ(value("'next'"), ended ? "<none>" : "next") << c.script;
    load(kDivs);
    EXPECT_EQ(value("'next'"), "next") << c.script;
  }
}

// The code a page keeps, its texts and machine code included, counts against
// its bound as the engine holds it: functions made by new Function or eval
// and kept, and regular expressions compiled to machine code, stop the page
// near its bound; code compiled and dropped stops nothing.
TEST_F(ScriptMemoryBounds, CodeThePageKeepsCounts) {
  struct Case {
    const char* script;
    const char* printed;  // "" for a run to its end
    double most;          // the most turns n a stopped script may have made (0: no count)
  };
  // 2 MB of text that does not compress (the engine keeps a compressed
  // copy of a function's text).
#define RANDOM_TEXT "var c = '/*'; while (c.length < 2e6) c += Math.random().toString(36).slice(2);"
  const Case cases[] = {
      // 2 MB of text a turn, of which the engine keeps more than a megabyte.
      {RANDOM_TEXT " var k = []; c += '*/ return n;';"
       " for (var n = 0; n < 100; p[0] = ++n) k.push(new Function(c + n)); location.href = 'all';",
       "script stopped: memory above 64 MiB\n", 64},
      {RANDOM_TEXT " var k = []; c += '*/ (function () { return n; })';"
       " for (var n = 0; n < 100; p[0] = ++n) k.push(eval(c + '//' + n)); location.href = 'all';",
       "script stopped: memory above 64 MiB\n", 64},
      // 20,000 statements, 200 KB a turn, each function run (the engine's
      // reporter finds about 280 KB of each).
      {"var k = [], b = 'var x = 0;' + 'x = x + 1;'.repeat(20000);"
       " for (var n = 0; n < 400; p[0] = ++n) { var f = new Function(b + 'return ' + n); f(); k.push(f); }"
       " location.href = 'all';",
       "script stopped: memory above 64 MiB\n", 250},
      // Regular expressions of 2,000 alternatives tried 12 times: the
      // engine compiles each to about 230 KB of machine code at its
      // eleventh run, and keeps it with the expression through collections (the rest of what it holds
      // is about 160 KB).
      {"var k = []; for (var n = 0; n < 1000; p[0] = ++n) { var a = [];"
       " for (var i = 0; i < 2000; ++i) a.push('w' + n + 'x' + i + 'y'); var r = new RegExp(a.join('|'));"
       " for (var i = 0; i < 12; ++i) r.test('w' + n + 'x1999y'); k.push(r); } location.href = 'all';",
       "script stopped: memory above 64 MiB\n", 250},
      // Caught or not, the run stops.
      {RANDOM_TEXT " var k = []; c += '*/ return n;';"
       " try { for (var n = 0; n < 100; p[0] = ++n) k.push(new Function(c + n)); } catch (e) {} location.href = 'all';",
       "script stopped: memory above 64 MiB\n", 64},
      // Compiled, run and dropped: 200 MB of text in all.
      {"var c = '/*' + 'x'.repeat(2e6) + '*/ return n;';"
       " for (var n = 0; n < 50; ++n) { new Function(c + n)(); eval(c.slice(0, -9) + n); } location.href = 'all';",
       "", 0},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(runToItsBound(kPage, c.script, c.printed, c.most));
    load(kPage);
    EXPECT_EQ(value("'next'"), "next") << c.script;
  }
#undef RANDOM_TEXT
}

// Memory a script held and dropped, or a page before it held, is no longer
// counted: 40 MB held, then 24 MB asked for, runs to its end.
TEST_F(ScriptMemoryBounds, MemoryNoLongerHeldLeavesItsRoom) {
  const char kFill[] = "var f = new Float64Array(5e6); for (var i = 0; i < 5e6; i += 512) f[i] = i;";
  const std::string steps[][2] = {
      // (script of the first page, script of the page after it)
      {std::string(kFill) + " f = null; var g = new Float64Array(3e6); g[1] = 1; location.href = 'all';", ""},
      {kFill, "var g = new Float64Array(3e6); g[1] = 1; location.href = 'all';"},
      {std::string(kFill) + " f = null;", "var g = new Float64Array(3e6); g[1] = 1; location.href = 'all';"},
  };
  for (const auto& step : steps) {
    load(kPage);
    drainPosted();
    auto [result, out] = runPrinted(step[0]);
    if (!step[1].empty()) {
      EXPECT_EQ(result, 1) << step[0];
      load(kPage);
      std::tie(result, out) = runPrinted(step[1]);
    }
    EXPECT_EQ(out, "") << step[0] << " / " << step[1];
    EXPECT_EQ(result, 1) << step[0] << " / " << step[1];
    EXPECT_EQ(locations(drainPosted()), std::vector<std::string>{"all"}) << step[0] << " / " << step[1];
  }
}

// What the engine builds in one block, a long string or an array buffer,
// is made whole (nothing refuses the engine a block it asks for): the run
// stops at its next step, before its next call into the box that acts on
// the page, and the next page's scripts run.
TEST_F(ScriptMemoryBounds, OneBlockPastTheBoundStopsTheRun) {
  const char* scripts[] = {
      // 100 M two-byte characters, made at the first look into the string.
      "var s = '\\u0100'.repeat(1e8); s.indexOf('x'); location.href = 'all';",
      "var s = '\\u0100'; for (var i = 0; i < 26; ++i) s += s; s.charCodeAt(1); location.href = 'all';",
      "var b = new ArrayBuffer(1 << 30); location.href = 'all';",
      // Lookups between count nothing, and let nothing act.
      "var b = new ArrayBuffer(1 << 30); var e = document.getElementById('d').innerHTML; location.href = 'all';",
      // Caught or not, the run stops.
      "try { var s = 'ab'.repeat(5e7); s.indexOf('x'); } catch (e) {} location.href = 'caught';",
  };
  for (const char* script : scripts) {
    load(kPage);
    drainPosted();
    const auto [result, out] = runPrinted(script);
    EXPECT_EQ(out, "script stopped: memory above 64 MiB\n") << script;
    EXPECT_EQ(result, 0) << script;
    EXPECT_TRUE(locations(drainPosted()).empty()) << script;
    load(kPage);
    EXPECT_EQ(value("'next'"), "next") << script;
  }
}

// The memory samples of a run (every 50 ms) and the counts after its
// collections leave the engine's regular expressions alone: a match that
// lasts through many of them ends with its result, not with the engine's
// error for a match it had to restart too often, whether the engine
// interprets the expression or runs its machine code (from its eleventh
// run). Each match backtracks for about a second here.
TEST_F(ScriptMemoryBounds, LongMatchesOutlastTheMemorySamples) {
  load(kPage);
  const char* matches[] = {
      "/(x+x+)+y/.test('x'.repeat(24))",
      "(function () { var r = /(x+x+)+y/; for (var i = 0; i < 12; ++i) r.test('xxxy');"
      " return r.test('x'.repeat(24)); })()",
  };
  for (const char* match : matches)
    EXPECT_EQ(value(std::string("(function () { try { return ") + match + "; } catch (e) { return e.message; } })()"),
              "false")
        << match;
}

TEST_F(ScriptMemoryBounds, DeepJsonIsRefusedAtOnce) {
  load(kPage);
  struct Case {
    const char* expression;
    const char* sent;
  } cases[] = {
      {"(function () { try { JSON.parse('['.repeat(1e7) + ']'.repeat(1e7)); return 'parsed'; }"
       " catch (e) { return e.message; } })()",
       "JSON nested deeper than 1000 levels"},
      {"(function () { try { JSON.parse('{\"a\":'.repeat(2e6) + '1' + '}'.repeat(2e6)); return 'parsed'; }"
       " catch (e) { return e.message; } })()",
       "JSON nested deeper than 1000 levels"},
      // Up to the bound, and brackets inside strings, parse as ever.
      {"JSON.parse('['.repeat(1000) + ']'.repeat(1000)).length", "1"},
      {"JSON.parse('[\"' + '['.repeat(5000) + '\\\\\"{\"]')[0].length", "5002"},
      {"JSON.parse('{\"a\":[1,{\"b\":2}]}', function (k, v) { return k === 'b' ? 3 : v; }).a[1].b", "3"},
      {"JSON.parse(12)", "12"},
      {"(function () { try { JSON.parse('[1,'); } catch (e) { return e.name; } })()", "SyntaxError"},
  };
  for (const Case& c : cases) EXPECT_EQ(value(c.expression), c.sent) << c.expression;
}

// Each page's scripts count what they hold on their own. A frame's page past
// the bound is stopped and keeps nothing: its global and all it holds go,
// its scripts run no more and the page stays; the page beside it goes on,
// its timer chain included.
class PagesBesideAFrame : public ScriptMemoryBounds {
 protected:
  void TearDown() override {
    dropFrames();
    meter.reset();
    ScriptMemoryBounds::TearDown();
  }
  // A frame of the window with its own view and page, the only one.
  void* loadFrame(const std::string& markup) {
    dropFrames();
    return addFrame(markup);
  }
  // One frame more.
  void* addFrame(const std::string& markup) {
    auto* frameView = new _HtmlDocView;
    frameViews.push_back(frameView);
    frameView->create(reinterpret_cast<void*>(win->m_hView), nullptr, String(""), String(""), 0, 400, 399, 599,
                      reinterpret_cast<void*>(win->m_hPort), kHtmlViewFrame);
    frameView->m_szURL = "http://127.0.0.1/frame.htm";
    auto* frame =
        new _HTMLPage(frameView, String(markup.c_str()), String("http://127.0.0.1/frame.htm"), String("text/html"));
    frameView->m_pDocument = frame;
    frame->parse();
    frame->layout();
    frame->createHtmlOBJ();
    return frame->m_pJSContext;
  }
  void dropFrames() {
    for (_HtmlDocView* frameView : frameViews) delete frameView;
    frameViews.clear();
  }
  int runIn(void* handle, const std::string& script) {
    return zel_jsProcess(handle, script.data(), static_cast<long>(script.size()));
  }
  // What the scripts of every page hold in the engine.
  size_t engineHolds() {
    if (!meter) meter = ScriptMemoryMeter::make(scriptContext());
    return meter ? meter->inUse() : 0;
  }

  std::vector<_HtmlDocView*> frameViews;
  std::unique_ptr<ScriptMemoryMeter> meter;
};

TEST_F(PagesBesideAFrame, OnlyThePageThatHoldsTheMemoryStops) {
  const char* frameScripts[] = {
      "var k = []; for (var i = 0; i < 400; ++i) k.push(new Uint8Array(1e6).fill(1));",
      // Made in one block and never touched, by the script's last step.
      "var b = new Uint8Array(4e8);",
      "var s = '\\u0100'.repeat(1e8); s.indexOf('x');",
      "var m = new Map(); for (var i = 0;; ++i) m.set(i, {a: i});",
  };
  for (const char* script : frameScripts) {
    load(kPage);
    drainPosted();
    ASSERT_EQ(run("var ticks = 0; function tick() { ++ticks; document.getElementById('d').innerHTML = ticks;"
                  " setTimeout(tick, 100); } tick();"),
              1);
    const size_t before = engineHolds();
    void* frame = loadFrame("<html><body><div id=f>frame</div></body></html>");
    ASSERT_EQ(runIn(frame, "setTimeout('location.href = \"frame timer\"', 200); var kept = 1;"), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(runIn(frame, script), 0) << script;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "script stopped: memory above 64 MiB\n") << script;
    // What the frame held went with its stop.
    EXPECT_LT(engineHolds(), before + (16 << 20)) << script;
    // The frame's scripts are over; the top page's chain ticks on and has
    // the room it had.
    testing::internal::CaptureStdout();
    EXPECT_EQ(runIn(frame, "location.href = 'frame after'"), 0) << script;
    for (int i = 0; i < 5; ++i) advance(100);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << script;
    EXPECT_EQ(value("ticks >= 5 && document.getElementById('d') != null"), "true") << script;
    EXPECT_EQ(run("var t = new Uint8Array(48 << 20).fill(1); t = null; location.href = 'top';"), 1) << script;
    EXPECT_EQ(locations(drainPosted()), std::vector<std::string>{"top"}) << script;
  }
}

// The names a page makes (kept in the engine's zone shared by all pages) count
// against its bound as its runs make them, not only at the next walk of the
// engine's heap: beside a frame of 1.2 million objects a walk takes tens of
// milliseconds and the walks' share of the time keeps them a second apart,
// while runs of one 2 MB name each come back to back.
TEST_F(PagesBesideAFrame, NamesCountAsTheyAreMadeBetweenWalksOfALargeHeap) {
  load(kPage);
  drainPosted();
  void* objects = addFrame(kPage);
  ASSERT_EQ(runIn(objects, "for (var h = null, i = 0; i < 1200000; ++i) h = {n: h};"), 1);
  ASSERT_EQ(run("var o = {}, n = 0;"), 1);
  testing::internal::CaptureStdout();
  int made = 0;
  while (made < 80 && run("o[(n++) + 'a'.repeat(2e6)] = n;") == 1) ++made;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "script stopped: memory above 64 MiB\n");
  // 64 MiB is 33 names; a run's check may find a name more beside the page's
  // own young strings.
  EXPECT_LE(made, 36);
  EXPECT_EQ(runIn(objects, "location.href = 'objects'"), 1);
  EXPECT_EQ(locations(drainPosted()), std::vector<std::string>{"objects"});
}

// All pages together stay within their bound: past it, the page that holds
// the most is ended, though another runs; the running page goes on.
TEST_F(PagesBesideAFrame, PastTheBoundOfAllPagesThePageThatHoldsTheMostEnds) {
  load(kPage);
  drainPosted();
  ASSERT_EQ(run("var keep = new Uint8Array(40 << 20).fill(1);"), 1);
  void* most = addFrame(kPage);
  ASSERT_EQ(runIn(most, "var keep = new Uint8Array(60 << 20).fill(1);"), 1);
  void* growing = addFrame(kPage);
  testing::internal::CaptureStdout();
  // The count of all pages is read at the run's next interrupt check
  // (within 50 ms).
  EXPECT_EQ(runIn(growing, "var keep = []; for (var i = 0; i < 40; ++i) keep.push(new Uint8Array(1 << 20).fill(1));"
                           " for (var t = Date.now(); Date.now() - t < 500;); location.href = 'grown';"),
            1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "script stopped: the pages' script memory above 128 MiB\n");
  EXPECT_EQ(locations(drainPosted()), std::vector<std::string>{"grown"});
  EXPECT_EQ(runIn(most, "location.href = 'most'"), 0);
  EXPECT_EQ(value("keep.length"), "41943040");
  EXPECT_LT(engineHolds(), size_t{100} << 20);
}
