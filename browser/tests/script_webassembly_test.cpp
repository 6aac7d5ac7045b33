// WebAssembly is no part of a page's scripts: the engine's machine code for
// a module lies outside what the page's memory count reads, so no page may
// make one, whether through the WebAssembly object or through an asm.js
// module (which the engine compiles the same way).
#include <gtest/gtest.h>

#include <js/friend/UsageStatistics.h>

#include <string>

#include "browser/script/ScriptContext.h"
#include "browser/tests/support/ScriptPageKit.h"

namespace {

// The modules the engine compiled, as its use counters tell them.
int g_asmModules = 0;
int g_wasmModules = 0;

void countUse(JSObject*, JSUseCounter counter) {
  if (counter == JSUseCounter::ASMJS) ++g_asmModules;
  if (counter == JSUseCounter::WASM) ++g_wasmModules;
}

class ScriptWebAssembly : public ScriptPageKit {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ScriptPageKit::SetUp());
    JS_SetSetUseCounterCallback(scriptContext(), countUse);
    g_asmModules = g_wasmModules = 0;
  }
};

// The eight bytes of an empty module.
const char* const kEmptyModule = "new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0])";

TEST_F(ScriptWebAssembly, NoPageFindsItOrMakesAModule) {
  load("<html><body>x</body></html>");
  struct Row {
    const char* expression;
    const char* sent;
  } rows[] = {
      {"typeof WebAssembly", "undefined"},
      {"eval('typeof WebAssembly')", "undefined"},
      {"new Function('return typeof WebAssembly')()", "undefined"},
      {"Object.getOwnPropertyNames(this).indexOf('WebAssembly')", "-1"},
  };
  for (const Row& r : rows) EXPECT_EQ(value(r.expression), r.sent) << r.expression;
  EXPECT_EQ(value(std::string("(function () { try { return typeof new WebAssembly.Module(") + kEmptyModule +
                  "); } catch (e) { return e.name; } })()"),
            "ReferenceError");
  // An asm.js module runs as plain script: its function still answers.
  EXPECT_EQ(value("(function (stdlib) { 'use asm'; function f(x) { x = x | 0; return (x + 1) | 0; }"
                  " return f; })(this)(41)"),
            "42");
  EXPECT_EQ(g_asmModules, 0);
  EXPECT_EQ(g_wasmModules, 0);
  // The next page finds none either.
  load("<html><body>y</body></html>");
  EXPECT_EQ(value("typeof WebAssembly"), "undefined");
}

}  // namespace
