// Running page scripts: results of zel_jsProcess, one global per page, the
// document's lookups and the byte-for-byte strings.
#include <gtest/gtest.h>

#include <js/GCAPI.h>

#include "browser/script/ScriptContext.h"
#include "browser/tests/support/ScriptPageKit.h"

namespace {

using ScriptEngine = ScriptPageKit;

TEST_F(ScriptEngine, ResultsOfRuns) {
  load("<html><body><div id=x>a</div></body></html>");
  struct Row {
    const char* text;
    long length;  // -1: the whole text
    int result;
  } rows[] = {
      {"1+1", -1, 1},
      {"var a = 1;", -1, 1},
      // A last NUL byte is not part of the text.
      {"var b = 2;\0", 11, 1},
      {"", 0, 0},
      {"\0", 1, 0},
      {"var = ;", -1, 0},
      {"throw 1;", -1, 0},
      {"undefinedName + 1", -1, 0},
      {"try { undefinedName } catch (e) {} 3", -1, 1},
      {"document.write('x')", -1, 0},
  };
  for (const Row& r : rows) {
    const long n = r.length < 0 ? static_cast<long>(strlen(r.text)) : r.length;
    EXPECT_EQ(zel_jsProcess(page()->m_pJSContext, r.text, n), r.result) << r.text;
  }
  EXPECT_EQ(zel_jsProcess(nullptr, "1", 1), 0);
  EXPECT_EQ(zel_jsProcess(page()->m_pJSContext, nullptr, 1), 0);
}

TEST_F(ScriptEngine, DocumentLookups) {
  load("<html><body><div id=X>a</div><form name=f><input name=q value=v></form>"
       "<a id=lnk href='/next.htm'>n</a></body></html>");
  struct Row {
    const char* expression;
    const char* sent;
  } rows[] = {
      {"document.all.x === document.getElementById('X')", "true"},
      {"document.x === document.getElementById('x')", "true"},
      {"document.getElementById('nope')", "null"},
      {"document.getElementById()", "undefined"},
      {"typeof document.write", "undefined"},
      {"typeof document.forms", "undefined"},
      {"document.f === document.getElementById('f')", "false"},
      {"typeof document.f", "object"},
      {"window.document === document", "true"},
      {"window.location === location", "true"},
      {"typeof window.window", "undefined"},
      {"typeof self", "undefined"},
      {"typeof navigator", "undefined"},
      {"document.f.q.value", "v"},
      {"document.lnk.href", "HTTP://127.0.0.1/next.htm"},
      {"location.href", "http://127.0.0.1/page.htm"},
  };
  for (const Row& r : rows) EXPECT_EQ(value(r.expression), r.sent) << r.expression;
}

TEST_F(ScriptEngine, NamesDoNotCrossPages) {
  load("<html><body>one</body></html>");
  ASSERT_EQ(run("var kept = 'one';"), 1);
  EXPECT_EQ(value("kept"), "one");
  load("<html><body>two</body></html>");
  EXPECT_EQ(value("typeof kept"), "undefined");
}

TEST_F(ScriptEngine, PageBytesComeBackUnchanged) {
  load("<html><body><div id=d>a</div></body></html>");
  // BIG5 and UTF-8 bytes of pages in other charsets.
  const std::string texts[] = {"\xa4\xa4\xa4\xe5", "\xe4\xb8\xad\xe6\x96\x87", "plain"};
  for (const std::string& t : texts) {
    ASSERT_EQ(run("document.d.innerHTML = '" + t + "'"), 1);
    EXPECT_EQ(value("document.d.innerHTML"), t);
    EXPECT_EQ(value("'" + t + "'.length"), std::to_string(t.size()));
  }
}

TEST_F(ScriptEngine, PageWithoutEngineRunsNothing) {
  // A page's global is made by its first script: a page that ran none
  // before the engine ended runs none in a new engine either.
  load("<html><body>x</body></html>");
  brjs_uninit();
  EXPECT_EQ(run("1"), 0);
  ASSERT_EQ(brjs_init(), 0);
  EXPECT_EQ(run("1"), 0);
  brjs_uninit();
  load("<html><body>x</body></html>");
  EXPECT_EQ(run("1"), 0);
  ASSERT_EQ(brjs_init(), 0);
  load("<html><body>x</body></html>");
  EXPECT_EQ(run("1"), 1);
}

TEST_F(ScriptEngine, PromiseReactionsRunAfterTheScript) {
  load("<html><body><div id=d>a</div></body></html>");
  struct Row {
    const char* script;  // sets r through a reaction
    const char* r;
  } rows[] = {
      {"Promise.resolve(1).then(function (v) { r = v; })", "1"},
      {"new Promise(function (ok) { ok(2); }).then(function (v) { r = v; })", "2"},
      {"(async function () { await 1; r = 3; })()", "3"},
      {"Promise.all([1, Promise.resolve(2), new Promise(function (ok) { ok(3); })]).then(function (v) { r = v.join(); })",
       "1,2,3"},
      {"Promise.resolve('2 + 2').then(function (v) { r = eval(v); })", "4"},
      {"Promise.resolve().then(function () { r = new Function('return 5')(); })", "5"},
      {"Promise.reject(6).catch(function (v) { r = v; })", "6"},
      // After the script's own end, in the order queued; a reaction that
      // throws leaves the next to run.
      {"r = 'a'; Promise.resolve().then(function () { r += 'c'; }); r += 'b'", "abc"},
      {"Promise.resolve().then(function () { throw 1; }); Promise.resolve().then(function () { r = 7; })", "7"},
      {"(async function () { for (var i = 0; i < 3; ++i) await i; r = 'awaited ' + i; })()", "awaited 3"},
      {"Promise.resolve().then(function () { document.d.innerHTML = 'then'; r = document.d.innerHTML; })", "then"},
  };
  for (const Row& row : rows) {
    ASSERT_EQ(run("var r = 0;"), 1);
    EXPECT_EQ(run(row.script), 1) << row.script;
    EXPECT_EQ(value("r"), row.r) << row.script;
  }
  // A page's reactions are its own: the next page has none of them.
  ASSERT_EQ(run("var r = 0; Promise.resolve().then(function () { r = 1; });"), 1);
  load("<html><body>next</body></html>");
  EXPECT_EQ(value("typeof r"), "undefined");
}

// Each page builds data, element, style and timer objects.
const char* const kHoldingScript =
    "var kept = []; for (var i = 0; i < 20000; ++i) kept.push({n: i, s: 'x' + i});"
    "document.d.innerHTML = '<b id=b>' + kept.length + '</b>'; document.b.style.color = 'red';"
    "setTimeout(function () { kept.pop(); }, 100000); setTimeout('kept.pop()', 100000);";

TEST_F(ScriptEngine, PageChangesKeepTheHeap) {
  auto heap = [] {
    JS_GC(scriptContext());
    return JS_GetGCParameter(scriptContext(), JSGC_BYTES);
  };
  const std::string script = kHoldingScript;
  const std::string markup = "<html><body><div id=d>a</div></body></html>";
  load(markup);
  ASSERT_EQ(run(script), 1);
  const uint32_t first = heap();
  for (int i = 0; i < 10; ++i) {
    load(markup);
    ASSERT_EQ(run(script), 1);
  }
  EXPECT_LE(heap(), 2 * first);
}

TEST_F(ScriptEngine, WhatAPageHeldGoesWithIt) {
  // The engine's heap as it stands: nothing here collects.
  auto heap = [] { return JS_GetGCParameter(scriptContext(), JSGC_BYTES); };
  load("<html><body><div id=d>a</div></body></html>");
  ASSERT_EQ(run("1"), 1);
  JS_GC(scriptContext());
  const uint32_t empty = heap();
  for (int i = 0; i < 3; ++i) {
    load("<html><body><div id=d>a</div></body></html>");
    ASSERT_EQ(run(std::string(kHoldingScript) + "for (var j = 0; j < 100000; ++j) kept.push([j]);"), 1);
    ASSERT_GT(heap(), empty + (4u << 20));
    // A page without scripts of its own follows: nothing of the engine's
    // runs until the box is idle.
    load("<html><body>small</body></html>");
    EXPECT_LE(heap(), empty + (256u << 10)) << "visit " << i;
  }
}

}  // namespace

