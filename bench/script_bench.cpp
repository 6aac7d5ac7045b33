// Page scripts: the engine of the browser thread beside SpiderMonkey's own
// shell (/usr/bin/js102) on the same texts in the same run.
//  - A script of loops, string building and property access, timed inside
//    by Date.now(): in a page's global through zel_jsProcess, and in js102
//    (goal: ours within 1.2 times js102's time).
//  - An onclick text compiled and run 1,000 times, microseconds each: through
//    zel_jsProcess as a link's onclick runs, and by evaluate() in js102.
//  - getElementById, microseconds per call.
//  - An innerHTML change through the view's layout and repaint of its
//    1280x720 page (the window system without its drawing layer: the paint
//    into the page's canvas is counted, the copy to the screen is not),
//    milliseconds.
// The page is the browser tests' document view (ScriptPageKit). Printed as
// lines of figures, min and median over the rounds. A run the box stopped
// before its end (its deadline, QJNBOX_SCRIPT_SECONDS, passed: under
// callgrind, say) gives no figure: its line says how many were stopped, and
// with none left it prints no figure and no goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CounterReporter.h"
#include "browser/tests/support/ScriptPageKit.h"

namespace {

constexpr int kRounds = 7;
constexpr int kClicks = 1000;
constexpr int kLookups = 100000;
const char* kShell = "/usr/bin/js102";

// Leaves its time in milliseconds in `elapsed`.
const char* kWorkScript =
    "var t0 = Date.now();"
    "var o = {a: 1, b: 2, c: 3, name: 'box'}, sum = 0, s = '';"
    "for (var i = 0; i < 400000; i++) {"
    "  o.a = o.b + i; o.b = o.c ^ i; o.c = o.a & 0xffff; sum += o.a + o.b + o.c;"
    "  s += String.fromCharCode(97 + i % 26);"
    "  if (s.length > 2000) s = s.substring(1000);"
    "}"
    "var parts = [];"
    "for (var j = 0; j < 50000; j++) parts.push(o.name + j + ':' + (j * 7 % 13));"
    "var joined = parts.join(',');"
    "var words = joined.split(',').length;"
    "var elapsed = Date.now() - t0;";

// What a link's onclick might say: counts, builds a text, reads properties.
const char* kOnclick =
    "var clicks = (typeof clicks == 'number' ? clicks : 0) + 1;"
    "var label = 'clicked ' + clicks + ' times';"
    "var state = {count: clicks, text: label}; state.count += label.length;";

const char* kPage =
    "<html><body><h1 id=title>Scripts</h1><p id=status>ready</p>"
    "<table width=100%><tr><td id=cell>one</td><td>two</td></tr></table>"
    "<div id=box>box</div><a href=x.htm id=link>a link</a></body></html>";

// The browser tests' page view, started and stopped by hand.
class ScriptPage : public ScriptPageKit {
 public:
  void TestBody() override {}
  void start() { SetUp(); }
  void stop() { TearDown(); }
  using ScriptPageKit::load;
  using ScriptPageKit::run;
  using ScriptPageKit::value;
  _HtmlDocView* docView() const { return view; }
  // Hands every message waiting for the view to it, as the browser's loop
  // does (layout requests, paints); the rest are dropped.
  void settleView() {
    tagMessage msg;
    while (zelMsgPort_Peek(win->m_hPort, &msg, 1)) {
      if (msg.view == view->m_hView) view->msgProc(&msg);
    }
  }
};

using Clock = std::chrono::steady_clock;
double microsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

// js102 runs `text` followed by `tail`, which prints the figure read back.
double shellFigure(const std::string& text, const std::string& tail) {
  char path[] = "/tmp/qjn-script-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  close(fd);
  std::ofstream(path) << text << "\n" << tail << "\n";
  const std::string cmd = std::string(kShell) + " -f " + path + " 2>&1";
  double figure = -1;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, p)) figure = std::atof(line);
    pclose(p);
  }
  std::remove(path);
  return figure;
}

std::string evaluateLoop(const char* text) {
  std::string quoted;
  for (const char* c = text; *c; ++c) {
    if (*c == '\'' || *c == '\\') quoted += '\\';
    quoted += *c;
  }
  return "var __t = performance.now(); for (var __i = 0; __i < " + std::to_string(kClicks) +
         "; __i++) evaluate('" + quoted + "'); print((performance.now() - __t) * 1000 / " +
         std::to_string(kClicks) + ");";
}

// stopped: the rounds whose run of ours the box stopped before its end.
void printLine(const char* what, const std::vector<double>& ours, const std::vector<double>& theirs,
               const char* unit, double goal, int stopped = 0) {
  const Spread us = spreadOf(ours), them = spreadOf(theirs);
  if (!us) {
    std::printf("%s: not measured, every run of ours stopped before its end (%d of %d)\n", what, stopped, kRounds);
    return;
  }
  std::printf("%s: ours %.2f / %.2f %s (min / median)", what, us.min, us.median, unit);
  if (stopped > 0) std::printf(" of the %zu runs not stopped (%d stopped before their end)", us.count, stopped);
  if (them && them.min > 0) {
    std::printf(", js102 %.2f / %.2f %s, ours / js102 %.2f (min) / %.2f (median)", them.min, them.median, unit,
                us.min / them.min, us.median / them.median);
    // The runs stopped were the slowest: what is left says nothing of the
    // goal.
    if (goal > 0 && stopped > 0)
      std::printf(" (goal within %.1f: not judged, runs stopped)", goal);
    else if (goal > 0)
      std::printf(" (goal within %.1f: %s)", goal, us.median / them.median <= goal ? "met" : "NOT met");
  }
  std::printf("\n");
}

}  // namespace

int main() {
  const bool shell = access(kShell, X_OK) == 0;
  if (!shell) std::printf("js102 not installed: ours alone\n");
  ScriptPage page;
  page.start();
  page.load(kPage);

  std::vector<double> workOurs, workShell, clickOurs, clickShell, lookups, inner;
  int workStopped = 0, clicksStopped = 0, lookupsStopped = 0, innerStopped = 0;
  for (int round = 0; round < kRounds; ++round) {
    // The script of loops, timed inside.
    if (page.run(kWorkScript) == 1)
      workOurs.push_back(std::atof(page.value("elapsed").c_str()));
    else
      ++workStopped;
    if (shell) workShell.push_back(shellFigure(kWorkScript, "print(elapsed);"));

    // The onclick, compiled and run each time.
    void* global = page.docView()->document()->m_pJSContext;
    const long length = static_cast<long>(std::char_traits<char>::length(kOnclick));
    auto t = Clock::now();
    int clicked = 0;
    for (int i = 0; i < kClicks; ++i) clicked += zel_jsProcess(global, kOnclick, length);
    if (clicked == kClicks)
      clickOurs.push_back(microsSince(t) / kClicks);
    else
      ++clicksStopped;
    if (shell) clickShell.push_back(shellFigure("", evaluateLoop(kOnclick)));

    // getElementById, timed inside over many calls.
    const std::string lookup = "var t1 = Date.now(); for (var k = 0; k < " + std::to_string(kLookups) +
                               "; k++) document.getElementById(k % 2 ? 'cell' : 'box'); var took = Date.now() - t1;";
    if (page.run(lookup) == 1)
      lookups.push_back(std::atof(page.value("took").c_str()) * 1000.0 / kLookups);
    else
      ++lookupsStopped;

    // An innerHTML change to the repainted page.
    page.settleView();
    const std::string change = "document.getElementById('box').innerHTML = '<b>round " + std::to_string(round) +
                               "</b> <i>of the box</i> ' + 'and more text '.repeat(20);";
    t = Clock::now();
    const bool changed = page.run(change) == 1;
    page.settleView();
    page.docView()->OnDraw(nullptr);
    if (changed)
      inner.push_back(microsSince(t) / 1000.0);
    else
      ++innerStopped;
  }
  page.stop();

  printLine("loops, strings and properties", workOurs, workShell, "ms", 1.2, workStopped);
  printLine("onclick compiled and run", clickOurs, clickShell, "us each", 0, clicksStopped);
  printLine("getElementById", lookups, {}, "us per call", 0, lookupsStopped);
  printLine("innerHTML to the repainted 1280x720 page", inner, {}, "ms", 0, innerStopped);
  return 0;
}
