// Page scripts made of random texts and of the host objects' names run on a
// built page in a document view: innerHTML replacing elements whose objects
// scripts still hold, focus, style, timers firing and cleared, pages
// replaced between runs. The deadline is short, so endless texts end fast.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "browser/fuzz/FuzzViewStage.h"
#include "browser/script/ScriptEngine.h"
#include "browser/view/HtmlDocView.h"
#include "browser/window/BrowserMessages.h"
#include "document/page/HTMLPage.h"
#include "layout/fuzz/FuzzReader.h"
#include "toolkit/winsys/Desktop.h"
#include "toolkit/winsys/Shell.h"
#include "toolkit/winsys/Timer.h"
#include "toolkit/winsys/ViewApi.h"
#include "toolkit/winsys/WinSys.h"
#include "webbase/markup/TagNames.h"

namespace {

const char* const kPages[] = {
    "<html><body><div id=d style='color:#00f'>a<b id=b>b</b></div><form name=f id=fo>"
    "<input type=text id=i name=q value=v><input type=hidden name=h value=1></form>"
    "<img id=pic src='p.png' width=2 height=2><a id=l href='/x.htm'>x</a></body></html>",
    "<html><body><div id=d><div id=e><span id=s>s</span></div></div></body></html>",
    "<html><body>\xa4\xa4<div id=D>\xe4\xb8\xad</div></body></html>",
};

const char* const kObjects[] = {
    "document", "document.all", "document.d", "document.all.d", "document.getElementById('e')", "document.b",
    "document.f", "document.f.q", "document.f.h", "document.i", "document.pic", "document.l", "document.s",
    "window", "location", "kept", "document.nope", "document.d.style", "document.i.style",
};
const char* const kMembers[] = {
    ".innerHTML = '<i id=b>n</i><p id=e>p</p>'", ".innerHTML = ''", ".innerHTML",
    ".focus()", ".value", ".value = 'w'", ".src", ".src = 'q.png'", ".href", ".style.color = '#f00'",
    ".color = 'red'", ".backgroundImage = 'u'", ".style", "", ".document", ".location.href", ".reload",
    ".getElementById()", ".getElementById('d')", ".x = 1", ".write('x')",
    ".value = 'x'.repeat(524288)", ".value = 'x'.repeat(524289)", ".src = 'x'.repeat(1048577)",
    ".style.color = 'x'.repeat(65537)", "['x'.repeat(65537)]",
};
const char* const kStatements[] = {
    "kept = document.d", "kept = document.f.q", "kept = document.d.style", "kept = document.b",
    "t = setTimeout('document.d.innerHTML = 1', 10)", "t = setTimeout(function () { kept && kept.focus(); }, 0)",
    "clearTimeout(t)", "clearTimeout('a')", "setTimeout()", "setTimeout('x', -5)", "location.href = 'x.htm'",
    "throw 1", "for (var i = 0; i < 100; ++i) s += i",
    "var s = ''", "zelTOOL.exec('true')", "kept && kept.focus && kept.focus.call(this)",
    "var a = Object.getOwnPropertyDescriptor(document.d, 'innerHTML'); a && a.get.call(location)", "qjn_Get_Directory_Info('/')", "new Array(1000).join('x')",
    "t = setTimeout('//' + 'x'.repeat(2097150), 10)", "t = setTimeout('x'.repeat(2097153), 10)",
    "location.href = 'x'.repeat(1048577)", "document.getElementById('x'.repeat(65537))",
    // Code the page keeps, and a page stopped for its memory (its scripts
    // end until the next page).
    "kept = eval('(function () { return document.d; })')", "t = setTimeout(new Function('kept = document.b'), 0)",
    "kept = [kept, new Uint8Array(70 << 20)]",
    // Compiles of every kind, counted as the engine measures them: with no
    // script under them (a timer's bound eval), generators and async
    // functions, dense and hot code, names and symbols in the shared zone.
    "t = setTimeout(eval.bind(window, 'kept = new Function(\"return document.d\")'), 0)",
    "kept = Object.getPrototypeOf(function* () {}).constructor('yield 1')",
    "kept = Object.getPrototypeOf(async function () {}).constructor('await 1')",
    "kept = new Function('b', '[' + 'a,'.repeat(3000) + ']=b')",
    "kept = new Function('var x = 0;' + 'x = (x * 31 + 1) | 0;'.repeat(300) + 'return x'); for (var i = 0; i < 105; ++i) kept()",
    "var o = {}; for (var k = 0; k < 20; ++k) o[k + 'a'.repeat(1e5)] = k",
    "kept = Symbol('s'.repeat(1e5))",
    // Promise reactions and async functions, which run as the run ends:
    // endless chains, reactions that throw, compile or keep a page's
    // objects, and resolutions a timer brings.
    "Promise.resolve(1).then(function (v) { kept = document.d; kept.innerHTML = v; })",
    "kept = new Promise(function (ok) { t = setTimeout(ok, 0); }).then(function () { kept && kept.focus(); })",
    "(async function () { await 0; kept = eval('document.b'); })()",
    "Promise.all([1, Promise.reject(2)]).catch(function () { throw 3; })",
    "(function f() { Promise.resolve().then(f); })()",
    "(async function () { for (;;) await 0; })()",
    "Promise.resolve().then(function () { location.href = 'javascript:kept = 1'; })",
    "Promise.resolve().then(function () { kept = [kept, new Uint8Array(70 << 20)]; })",
};

// Scripts' deadline and the timers' clock are set before the view is made.
struct ShortScripts {
  ShortScripts();
};

struct Stage : ShortScripts, FuzzViewStage {
  Stage() : FuzzViewStage(639, 479) {}
  static uint32_t clock() { return now; }

  void load(const char* markup) { open(markup)->layout(); }
  // Fires due timers and drops what scripts posted (freeing location texts).
  void pass(uint32_t ms) {
    now += ms;
    _Timer::Kick();
    tagMessage msg;
    while (zelMsgPort_Peek(port, &msg, 1)) {
      if (msg.id == zelMSG_TIMER) {
        view->msgProc(&msg);
      } else if (msg.id == BROWSER_LOCATION_NOTIFY) {
        std::free(reinterpret_cast<void*>(msg.p1));
      }
    }
  }

  static uint32_t now;
};
uint32_t Stage::now = 1000;

ShortScripts::ShortScripts() {
  setenv("QJNBOX_SCRIPT_SECONDS", "0.05", 1);
  _Timer::SetClockForTest(Stage::clock);
}

std::string script(FuzzReader& in) {
  std::string text;
  for (int n = 1 + in.byte() % 4; n > 0; --n) {
    switch (in.byte() % 4) {
      case 0:
        text += in.text(48);
        break;
      case 1:
        text += std::string(in.pick(kObjects)) + in.pick(kMembers);
        break;
      default:
        text += in.pick(kStatements);
        break;
    }
    text += ";\n";
  }
  return text;
}

}  // namespace

// Leaks are checked at exit. Each run reaches much of layout (innerHTML
// lays the page out), so the rare-feature bookkeeping is left out too: it
// costs more than the run.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzWithoutLeakCheckPerInput(argc, argv, {"-entropic=0"});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Stage& stage = fuzzStage<Stage>();
  FuzzReader in(data, size);
  if (!stage.view->document() || in.byte() % 16 == 0) stage.load(in.pick(kPages));
  for (int n = 1 + in.byte() % 3; n > 0 && stage.view->document(); --n) {
    const std::string text = script(in);
    zel_jsProcess(stage.view->document()->m_pJSContext, text.data(), static_cast<long>(text.size()));
    stage.pass(in.byte() % 30);
  }
  return 0;
}
