#include "browser/script/ScriptEngine.h"

#include <js/CompilationAndEvaluation.h>
#include <js/Context.h>
#include <js/ContextOptions.h>
#include <js/GCAPI.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/MemoryCallbacks.h>
#include <js/Principals.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/String.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "browser/entry/BrowserApp.h"
#include "browser/load/PageLoad.h"
#include "browser/script/ScriptContext.h"
#include "browser/script/ScriptJobs.h"
#include "browser/script/ScriptMemory.h"
#include "browser/script/ScriptShares.h"
#include "browser/script/ScriptTimers.h"
#include "browser/script/ScriptWatchdog.h"
#include "browser/view/HtmlDocView.h"
#include "document/page/HTMLPage.h"
#include "platform/Clock.h"
#include "toolkit/core/FreeHeap.h"
#include "toolkit/input/RemoteControl.h"

namespace {

// The engine refuses its own heap past what all pages' scripts may hold,
// so its refusal never comes before the meter ends the page that holds it.
constexpr uint32_t kHeapLimit = kScriptMemoryTotal;
constexpr size_t kStackQuota = 1024 * 1024;

struct Engine {
  JSContext* cx = nullptr;
  // The engine's context belongs to the thread that made it.
  std::thread::id owner;
  std::unique_ptr<ScriptWatchdog> watchdog;
  // Live document records, so the engine's end drops their roots.
  std::set<_ZelBr_JSContext*> documents;
  // Cells of live elements, for the same reason.
  std::set<ElementCell*> cells;
  std::unique_ptr<ScriptMemoryMeter> meter;
  // The documents of the runs in progress, the innermost last.
  std::vector<_ZelBr_JSContext*> runs;
  // A global of a document that went waits for a collection: the engine
  // collects a page's zone only when something allocates in it, which
  // never happens again once its page went.
  bool collectDue = false;
  // The watchdog's sample or an out-of-memory report asks the next
  // interrupt check to count the young objects' memory too.
  std::atomic<bool> youngDue{false};
  // What the pages' scripts hold outside their zones (ScriptShares), and
  // the document whose scripts ran last, whether they run now and since
  // when, and what the engine's counters showed outside the documents'
  // zones then. Between two runs of one page nothing else makes names in
  // the engine (a global made for a page is noted apart): the counters are
  // read when another page's scripts run, not at each run's ends.
  ScriptShares shares;
  _ZelBr_JSContext* sharesOwner = nullptr;
  bool ownerRuns = false;
  ScriptShares::Clock::time_point ownerSince{};
  size_t outsideCounted = 0;
  // Since the last walk: what every zone's counters showed then and what
  // they showed outside the documents' zones, the collections up to then,
  // the texts compiled, and when it was.
  size_t countedAtWalk = 0;
  size_t outsideAtWalk = 0;
  uint32_t collectionsAtWalk = 0;
  size_t compiledSinceWalk = 0;
  ScriptShares::Clock::time_point walked{};
  // The pages' promise jobs, each run by its own page's run.
  std::unique_ptr<ScriptJobs> jobs;
};

Engine& engine() {
  static Engine e;
  return e;
}

bool g_initialized = false;

void shutDownAtExit() {
  if (!engine().cx) JS_ShutDown();
}

bool initOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_initialized = JS_Init();
    if (g_initialized) std::atexit(shutDownAtExit);
  });
  return g_initialized;
}

void reportStopped(const char* why) {
  const std::string line = why ? std::string("script stopped: ") + why : std::string("script stopped");
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  _BrowserApp::setStatus(line.c_str());
}

void dropCell(ElementCell* cell) {
  auto clear = [](JS::PersistentRootedObject* root) {
    if (root && *root) JS::SetReservedSlot(*root, kElementTag, JS::UndefinedValue());
  };
  clear(cell->own.get());
  for (auto& other : cell->others) clear(other.get());
  cell->own.reset();
  cell->others.clear();
}

bool cellInZone(const ElementCell* cell, JS::Zone* zone) {
  const JS::PersistentRootedObject* root = cell->own ? cell->own.get() : nullptr;
  if (!root && !cell->others.empty()) root = cell->others.front().get();
  return root && *root && JS::GetObjectZone(*root) == zone;
}

// What the zones of the documents' scripts hold (those whose scripts ended
// too: their zones go with their globals only).
size_t zonesInUse() {
  size_t held = 0;
  for (_ZelBr_JSContext* c : engine().documents)
    if (c->counter) held += engine().meter->inUse(*c->counter);
  return held;
}

// What the engine's counters show outside the live documents' zones: the
// shared atoms zone (the names scripts made), the zones of documents that
// went until they are collected, the meter's own. Cheap: nothing is walked.
size_t outsideCounters() {
  const size_t all = engine().meter->inUse();
  const size_t pages = zonesInUse();
  return all > pages ? all - pages : 0;
}

uint32_t collections() { return JS_GetGCParameter(engine().cx, JSGC_NUMBER); }

// The script time of the document whose scripts ran last, while they run.
void noteRan() {
  Engine& e = engine();
  const ScriptShares::Clock::time_point now = ScriptShares::Clock::now();
  if (e.sharesOwner && e.ownerRuns) e.sharesOwner->share.ran += now - e.ownerSince;
  e.ownerSince = now;
}

// Between two walks: what the counters show grew outside the documents'
// zones since the last reading (names its scripts made), and the script
// time since, are the document's whose scripts ran last; the weights the
// next walk shares out growth by.
void noteMade() {
  Engine& e = engine();
  if (!e.meter) return;
  const size_t outside = outsideCounters();
  if (_ZelBr_JSContext* c = e.sharesOwner) {
    if (outside > e.outsideCounted)
      c->share.made[ScriptShares::kNames] += static_cast<double>(outside - e.outsideCounted);
  }
  noteRan();
  e.outsideCounted = outside;
}

// The document whose scripts run changes (to none when null: the one that
// ran stays the owner of what the counters show grow until another's
// scripts run). What the one before made is noted first. No walk: the
// counters are read.
void switchOwner(_ZelBr_JSContext* c) {
  Engine& e = engine();
  if (!c || e.sharesOwner == c) {
    if (e.ownerRuns != (c != nullptr)) noteRan();
    e.ownerRuns = c != nullptr;
    return;
  }
  noteMade();
  e.sharesOwner = c;
  e.ownerRuns = true;
}

// What the counters show grow from now until a page's scripts run is no
// page's.
void noOwner() {
  Engine& e = engine();
  noteMade();
  e.sharesOwner = nullptr;
  e.ownerRuns = false;
}

// A text a document's scripts compile: a weight of the code the next walk
// finds grown, never a count.
void noteCompiled(_ZelBr_JSContext* c, size_t length) {
  c->share.made[ScriptShares::kCode] += static_cast<double>(length);
  engine().compiledSinceWalk += length;
}

// Collections of zones; one of the young objects alone only moves them
// into their zones' heaps, where the counters see them.
uint32_t zoneCollections() { return JS_GetGCParameter(engine().cx, JSGC_MAJOR_GC_NUMBER); }

// Whether a routine walk would find anything the counters cannot show:
// nothing moved (no megabyte in the counters, no collection of zones, no
// text of 64 KiB compiled), the last walk stands, for up to 10 s, longer
// while the walks before found nothing the counters could not show and
// while keys come (ScriptShares::walkWanted). What grows unseen by the
// counters (a function's code as it is first called, its machine code)
// grows only from code compiled before.
bool walkWanted(ScriptShares::Clock::time_point now) {
  Engine& e = engine();
  const size_t counted = e.meter->inUse();
  ScriptShares::Moved moved;
  moved.counted = counted > e.countedAtWalk ? counted - e.countedAtWalk : e.countedAtWalk - counted;
  moved.compiled = e.compiledSinceWalk;
  moved.collected = zoneCollections() != e.collectionsAtWalk;
  moved.age = now - e.walked;
  moved.sinceKey = std::chrono::milliseconds(platform::monotonicMs() - ir_lastKeyMs());
  const size_t outside = outsideCounters();
  moved.outside = outside > e.outsideAtWalk ? outside - e.outsideAtWalk : e.outsideAtWalk - outside;
  return e.shares.walkWanted(moved);
}

// Walks the engine's heap (ScriptMemoryMeter::walk): each document is
// charged what its own zone and realm hold, and its share of what no zone
// of a page holds (ScriptShares). Every walk, forced or not, counts in the
// twentieth of the time walks may take: a routine one (not forced) comes
// only when that share allows and something may have moved; a forced one
// (a check past a bound, after its collection) pushes the next routine one
// back. collector: the document whose check past its bound collected every
// zone just before (ScriptShares::measured).
void measureShares(bool forced, ScriptShares::Share* collector = nullptr) {
  Engine& e = engine();
  const ScriptShares::Clock::time_point start = ScriptShares::Clock::now();
  if (!e.meter || (!forced && (!e.shares.due(start) || !walkWanted(start)))) return;
  noteMade();
  const std::optional<ScriptMemoryMeter::Walk> walk = e.meter->walk();
  if (!walk) return;
  // Made with the engine's allocator, which fails with no exception (this
  // runs inside the engine's hooks).
  js::Vector<ScriptShares::Share*, 16, js::SystemAllocPolicy> pages;
  size_t beyondMoved = 0;
  for (_ZelBr_JSContext* c : e.documents) {
    if (!c->counter) continue;
    const size_t counted = e.meter->inUse(*c->counter);
    const size_t found = walk->zone(JS::GetObjectZone(*c->counter));
    const size_t beyond = found > counted ? found - counted : 0;
    beyondMoved += beyond > c->beyond ? beyond - c->beyond : c->beyond - beyond;
    c->beyond = beyond;
    if (!pages.append(&c->share)) return;
  }
  e.shares.measured(walk->outside, pages.begin(), pages.length(), collector);
  e.shares.looked(beyondMoved);
  // The walk moved the young objects out first: what they hold now counts
  // in their zones', and the next reading starts here.
  e.outsideCounted = outsideCounters();
  e.outsideAtWalk = e.outsideCounted;
  e.countedAtWalk = e.meter->inUse();
  e.collectionsAtWalk = zoneCollections();
  e.compiledSinceWalk = 0;
  e.walked = ScriptShares::Clock::now();
  e.shares.took(start, e.walked);
}

// A document's scripts go: what they made since the last reading is noted,
// and what the document is charged stays outside every page until the
// engine gives it back (no page is charged what it made).
void noteGone(_ZelBr_JSContext* c) {
  Engine& e = engine();
  noteMade();
  if (e.sharesOwner == c) e.sharesOwner = nullptr;
  e.shares.gone(c->share);
}

// Lets the engine take back what a document's scripts hold: its global, the
// objects of its elements and its waiting timers go (the page stays shown
// and no script of it runs again), then every zone is collected; with no
// script on the stack the collection also gives the engine's empty blocks
// back at once (else its background work does, a little later). What the
// C heap got back goes to the kernel then, as when a page is left: the page
// stays shown, and no change of page would give it back.
void dropScripts(_ZelBr_JSContext* c) {
  Engine& e = engine();
  noteHeapInUse();
  noteGone(c);
  c->beyond = 0;
  if (c->global && *c->global) {
    JS::Zone* zone = JS::GetObjectZone(*c->global);
    for (ElementCell* cell : e.cells)
      if (cellInZone(cell, zone)) dropCell(cell);
    JS::SetReservedSlot(*c->global, kGlobalRecord, JS::UndefinedValue());
  }
  e.jobs->drop(c);
  c->global.reset();
  c->counter.reset();
  c->globalDue = false;
  if (auto* view = dynamic_cast<_HtmlDocView*>(c->record->view)) view->clearJsTimers();
  JS::PrepareForFullGC(e.cx);
  JS::NonIncrementalGC(e.cx, e.runs.empty() ? JS::GCOptions::Shrink : JS::GCOptions::Normal, JS::GCReason::API);
  // Its zone left the documents' with what the collection left of it: the
  // next reading starts here.
  e.outsideCounted = outsideCounters();
  if (giveBackFreedHeap()) traceHeapGivenBack();
}

// Ends a document's scripts for the reason why: at once when none of them
// runs, else as its innermost run stops (its runs stop at their next check).
void endScripts(_ZelBr_JSContext* c, const char* why) {
  if (c->ended) return;
  c->ended = why;
  if (c->running > 0) return;
  reportStopped(why);
  dropScripts(c);
}

// What a document's scripts hold: their zone and their share of what the
// engine holds outside the zones (the code they compiled, their names).
size_t documentInUse(_ZelBr_JSContext* c) {
  const size_t zone = c->counter ? engine().meter->inUse(*c->counter) : 0;
  return zone + c->beyond + c->share.counted();
}

// What the engine holds for the scripts of every page: the live pages' and
// what pages that went left (names a page keeps as keys of its own cost it
// no growth when a frame that went made them).
size_t allInUse() {
  size_t all = engine().shares.left();
  for (_ZelBr_JSContext* c : engine().documents) all += documentInUse(c);
  return all;
}

// Whether a page's run waits under the running one's (in a message box):
// what the page holds goes only once that run returns, ended or not.
bool waitsUnder(const _ZelBr_JSContext* c, const _ZelBr_JSContext* running) {
  return c != running && c->running > 0;
}

// What the pages whose runs wait under the running one hold.
size_t heldUnder(const _ZelBr_JSContext* running) {
  size_t held = 0;
  for (_ZelBr_JSContext* c : engine().documents)
    if (waitsUnder(c, running)) held += documentInUse(c);
  return held;
}

// Whether a document's scripts stay within their bound; past it, what a
// collection of their zone leaves counts, as walked. When the document is
// charged what no page's zone holds, every zone is collected too before it
// is stopped: only that gives back the names no zone uses any more and the
// code no script holds (the engine lets the shared texts go at the
// collection after the one that freed their scripts). A document seen
// making names since the last walk goes there at once: a collection of its
// zone alone gives none of them back. The collection of every zone gives
// back what other pages dropped too: that lowers their charges, not this
// document's.
bool documentFits(JSContext* cx, _ZelBr_JSContext* c) {
  if (documentInUse(c) <= kScriptMemoryLimit) return true;
  if (c->share.made[ScriptShares::kNames] <= 0) {
    JS::PrepareZoneForGC(cx, JS::GetObjectZone(*c->global));
    JS::NonIncrementalGC(cx, JS::GCOptions::Normal, JS::GCReason::API);
    measureShares(true);
    if (documentInUse(c) <= kScriptMemoryLimit) return true;
    if (c->share.total() == 0) return false;
  }
  for (int i = 0; i < 2; ++i) {
    JS::PrepareForFullGC(cx);
    JS::NonIncrementalGC(cx, JS::GCOptions::Normal, JS::GCReason::API);
  }
  measureShares(true, &c->share);
  return documentInUse(c) <= kScriptMemoryLimit;
}

// The document whose scripts hold the most of those whose memory can go at
// once.
_ZelBr_JSContext* largestHolder(const _ZelBr_JSContext* running) {
  _ZelBr_JSContext* most = nullptr;
  size_t held = 0;
  for (_ZelBr_JSContext* c : engine().documents) {
    const size_t mine = c->ended || waitsUnder(c, running) ? 0 : documentInUse(c);
    if (mine <= held) continue;
    most = c;
    held = mine;
  }
  return most;
}

// Why the running document's scripts are to stop for memory, or null. Its
// own zone's count is read as it stands, first with any collection the
// engine asked for (a young string or array that grew past its nursery's
// share is then moved and counted); young tells to move every young object
// first. Past a bound, garbage is collected before anything is refused:
// only what the collection leaves counts. Past the bound of all pages
// together (looked at when all tells), the page whose scripts hold the most
// is ended, whichever runs; but when what pages waiting under this run hold
// takes the total past it, this run, which asks for more, stops: ending
// another page would not bring the total down before those runs return.
// What the engine holds outside the pages' zones is measured anew here at
// the interrupt checks (all) when due, and the names made since are read
// from the counters; a call into the box reads the page's charge as last
// measured (its clock read and a due measure's heap walk would cost more
// than the call), and past the bound it is measured at once.
const char* memoryPassed(JSContext* cx, bool young, bool all) {
  Engine& e = engine();
  _ZelBr_JSContext* c = e.runs.empty() ? nullptr : e.runs.back();
  if (!c) return nullptr;
  if (c->ended) return c->ended;
  JS_MaybeGC(cx);
  if (young) e.meter->moveYoung();
  if (all) {
    noteMade();
    measureShares(false);
  }
  if (!documentFits(cx, c)) return kScriptMemoryPassed;
  if (!all || allInUse() <= kScriptMemoryTotal) return nullptr;
  JS_GC(cx);
  measureShares(true);
  const size_t inUse = allInUse();
  if (inUse <= kScriptMemoryTotal) return nullptr;
  if (inUse <= kScriptMemoryTotal + heldUnder(c)) return kScriptTotalPassed;
  _ZelBr_JSContext* most = largestHolder(c);
  if (!most || most == c) return kScriptTotalPassed;
  endScripts(most, kScriptTotalPassed);
  return nullptr;
}

// eval and new Function (and the generator and async kinds) compile for the
// document whose run is on the stack, whose share what they make is: with
// no run there is no page to charge, and nothing is compiled. A document
// past its bound compiles nothing more and its script ends.
bool onRuntimeCode(JSContext* cx, JS::RuntimeCode kind, JS::HandleString code) {
  if (kind != JS::RuntimeCode::JS) return true;
  Engine& e = engine();
  _ZelBr_JSContext* c = e.runs.empty() ? nullptr : e.runs.back();
  if (!c) return false;
  if (code) noteCompiled(c, JS::GetStringLength(code));
  measureShares(false);
  if (!c->ended && documentFits(cx, c)) return true;
  e.watchdog->stopRun(c->ended ? c->ended : kScriptMemoryPassed);
  JS_RequestInterruptCallback(cx);
  return false;
}

const JSSecurityCallbacks kRuntimeCodeCallbacks = {onRuntimeCode, nullptr};

// No page makes WebAssembly: a module's machine code lies outside the zone
// counts a page's bound reads, and neither the box's own pages nor its
// setup use it. Every compiler tier goes, so no global has the WebAssembly
// object, and so does asm.js, which the engine compiles to the same code
// (its modules then run as plain script).
void turnOffWebAssembly(JSContext* cx) {
  JS::ContextOptionsRef(cx)
      .setWasm(false)
      .setWasmForTrustedPrinciples(false)
      .setWasmBaseline(false)
      .setWasmIon(false)
      .setWasmCranelift(false)
      .setAsmJS(false);
}

// Each collection, each sample of the watchdog (every 50 ms of a run) and
// each out-of-memory report of the engine brings an interrupt check, where
// the count is read. The check may wait for a regular expression's match to
// end: the engine restarts a match from its start after an urgent interrupt
// and gives up with "too much recursion" after a few restarts, which a long
// match under the samples (and the collections of the checks themselves)
// would reach. Only a stop's interrupt is urgent (the deadline's, or a page
// past its bound at a compile), and ends a match.
void requestCount(JSContext* cx) { JS_RequestInterruptCallbackCanWait(cx); }

void onCollected(JSContext* cx, JSGCStatus status, JS::GCReason, void*) {
  if (status == JSGC_END) requestCount(cx);
}

// On the watchdog's thread.
void sampleScriptMemory(JSContext* cx) {
  engine().youngDue = true;
  requestCount(cx);
}

// Where the engine ran out of memory (its heap limit, or an allocation
// that failed): the script gets the engine's error; the next check counts
// what is held.
void onOutOfMemory(JSContext* cx, void*) { sampleScriptMemory(cx); }

bool onInterrupt(JSContext* cx) {
  Engine& e = engine();
  if (!e.watchdog) return true;
  if (const char* why = memoryPassed(cx, e.youngDue.exchange(false), true)) e.watchdog->stopRun(why);
  return !e.watchdog->expired();
}

void destroyDocument(_ZelBr_JSContext* c) {
  Engine& e = engine();
  noteGone(c);
  engine().documents.erase(c);
  if (engine().jobs) engine().jobs->drop(c);
  if (c->global) engine().collectDue = true;
  if (c->global && *c->global) JS::SetReservedSlot(*c->global, kGlobalRecord, JS::UndefinedValue());
  c->global.reset();
  c->counter.reset();
  // Its zone now counts outside the documents' until it is collected: the
  // next reading starts here.
  if (e.meter) e.outsideCounted = outsideCounters();
  delete c;
}

// Gives the engine back what the globals of documents that went held, in
// one collection once no script runs (a native that called into the box
// may hold script objects a collection would move).
void collectDroppedGlobals() {
  Engine& e = engine();
  if (!e.collectDue || !e.cx || JS::GetCurrentRealmOrNull(e.cx)) return;
  e.collectDue = false;
  noteMade();
  JS_GC(e.cx);
  // The collection only gave back: the next reading starts here.
  e.outsideCounted = outsideCounters();
}

// The engine frees the stubs of a zone's inline caches only at a collection
// of the zone while none of its scripts' machine code is on the stack, never
// at the checks inside a run: a page whose hot code it keeps dropping would
// hold its stubs until its bound. So as a page's run returns with its zone
// found holding a quarter of its bound beyond its counters, the zone is
// collected, and walked again (a walk that counts in the share of time).
void collectOutsideRuns(_ZelBr_JSContext* c) {
  Engine& e = engine();
  if (!c->counter || !c->global || !*c->global || c->beyond < kScriptMemoryLimit / 4 || !e.cx ||
      JS::GetCurrentRealmOrNull(e.cx))
    return;
  JS::PrepareZoneForGC(e.cx, JS::GetObjectZone(*c->global));
  JS::NonIncrementalGC(e.cx, JS::GCOptions::Normal, JS::GCReason::API);
  measureShares(true);
}

// The document's global, made on its first use; false when there is none.
bool haveGlobal(_ZelBr_JSContext* c) {
  if (c->global) return true;
  if (!c->globalDue) return false;
  c->globalDue = false;
  // What making it adds outside the zones is no page's: the page that ran
  // last owns only what its scripts made.
  noOwner();
  JSContext* cx = engine().cx;
  JS::RootedObject global(cx, newDocumentGlobal(cx, c->record.get()));
  JS::RootedObject counter(cx);
  if (global) {
    JSAutoRealm realm(cx, global);
    counter = ScriptMemoryMeter::newZoneCounter(cx);
  }
  if (!counter) {
    JS_ClearPendingException(cx);
    return false;
  }
  // Made whole before the record takes them: a failed allocation leaves no
  // half-made record behind.
  auto globalRoot = std::make_unique<JS::PersistentRootedObject>(cx, global);
  auto counterRoot = std::make_unique<JS::PersistentRootedObject>(cx, counter);
  c->cx = cx;
  c->global = std::move(globalRoot);
  c->counter = std::move(counterRoot);
  return true;
}

// One run of a document's scripts: counted, and under a deadline of its
// own, from its start to its end, whichever way it leaves (a failed
// allocation of the run's own work goes on to the caller).
class DocumentRun {
 public:
  explicit DocumentRun(_ZelBr_JSContext* c) : m_c(c), m_collections(collections()) {
    // What the counters showed grow outside the pages' zones so far was
    // made by the document whose scripts ran before.
    Engine& e = engine();
    switchOwner(c);
    // Counted only once the run is recorded everywhere: a constructor that
    // fails gets no destructor, and a count left behind would keep the
    // document from ever going.
    e.runs.push_back(c);
    try {
      e.watchdog->beginRun();
    } catch (...) {
      e.runs.pop_back();
      switchOwner(e.runs.empty() ? nullptr : e.runs.back());
      throw;
    }
    ++c->running;
  }
  ~DocumentRun() {
    Engine& e = engine();
    if (!m_ended) e.watchdog->endRun();
    e.runs.pop_back();
    // The run whose box this one ran in goes on for its own document.
    switchOwner(e.runs.empty() ? nullptr : e.runs.back());
    if (--m_c->running == 0) {
      if (m_c->removed)
        destroyDocument(m_c);
      else if (m_c->ended)
        dropScripts(m_c);
      else
        collectOutsideRuns(m_c);
    }
    collectDroppedGlobals();
  }
  DocumentRun(const DocumentRun&) = delete;
  DocumentRun& operator=(const DocumentRun&) = delete;

  // True when the run was stopped; why then tells the reason.
  bool end(const char** why) {
    m_ended = true;
    return engine().watchdog->endRun(why);
  }

  // Counts what the run's last steps made before the run returns, so a
  // block they made never stays with the page: when the engine collected
  // during the run or asks to now (what a large block does), or the run
  // left names in the shared zone, the page's count is read.
  void lastCheck(JSContext* cx) {
    JS_MaybeGC(cx);
    const size_t counted = m_c->beyond + m_c->share.counted();
    noteMade();
    measureShares(false);
    if (collections() == m_collections && m_c->beyond + m_c->share.counted() <= counted) return;
    if (const char* why = memoryPassed(cx, false, false)) engine().watchdog->stopRun(why);
  }

 private:
  _ZelBr_JSContext* m_c;
  const uint32_t m_collections;
  bool m_ended = false;
};

template <class Body>
int runInDocument(void* handle, Body body) {
  auto* c = static_cast<_ZelBr_JSContext*>(handle);
  Engine& e = engine();
  if (!c || !(c->global || c->globalDue) || c->removed || c->ended || !e.cx) return 0;
  if (std::this_thread::get_id() != e.owner) {
    std::printf("script refused off the browser thread\n");
    std::fflush(stdout);
    return 0;
  }
  if (!haveGlobal(c)) return 0;
  JSContext* cx = c->cx;
  DocumentRun run(c);
  bool ok = false;
  {
    JSAutoRealm realm(cx, *c->global);
    JS::RootedValue result(cx);
    ok = body(cx, &result);
    if (ok && !result.isUndefined()) ok = JS::ToString(cx, result) != nullptr;
    JS_ClearPendingException(cx);
    // The page's promise jobs run once no script of it is on the stack (a
    // run inside a box its outer run opened leaves them to that run); a
    // page that went or was ended runs none.
    if (c->running == 1) {
      if (c->removed || c->ended)
        e.jobs->drop(c);
      else
        e.jobs->run(cx, c, [&] { return !c->removed && !c->ended && !e.watchdog->expired(); });
    }
    run.lastCheck(cx);
  }
  const char* why = nullptr;
  if (run.end(&why)) {
    ok = false;
    reportStopped(why);
    // A page stopped for what its scripts hold keeps none of it: its
    // scripts end and their memory goes as the run returns.
    if (why == kScriptMemoryPassed || why == kScriptTotalPassed) c->ended = why;
  }
  return ok ? 1 : 0;
}

}  // namespace

JSContext* scriptContext() { return engine().cx; }

void keepCell(ElementCell* cell) { engine().cells.insert(cell); }

bool insertedMarkupFits(JSObject* element, size_t length) {
  // What the live elements' objects of the element's page hold as their
  // last innerHTML, but the one being replaced (each page's objects are in
  // a zone of their own).
  size_t held = 0;
  JS::Zone* page = JS::GetObjectZone(element);
  auto add = [&](const std::unique_ptr<JS::PersistentRootedObject>& root) {
    JSObject* obj = root ? root->get() : nullptr;
    if (!obj || obj == element || !isElementObject(obj) || JS::GetObjectZone(obj) != page) return;
    const JS::Value inner = JS::GetReservedSlot(obj, kElementInner);
    if (inner.isString()) held += JS::GetStringLength(inner.toString());
  };
  for (const ElementCell* cell : engine().cells) {
    add(cell->own);
    for (const auto& other : cell->others) add(other);
  }
  return length <= kInsertedMarkupLimit && held <= kInsertedMarkupLimit - length;
}

int brjs_init() {
  Engine& e = engine();
  if (e.cx) return 0;
  JSContext* cx = initOnce() ? JS_NewContext(kHeapLimit) : nullptr;
  if (cx) {
    JS_SetNativeStackQuota(cx, kStackQuota);
    turnOffWebAssembly(cx);
    JS_SetGCCallback(cx, onCollected, nullptr);
    JS::SetOutOfMemoryCallback(cx, onOutOfMemory, nullptr);
    JS_SetSecurityCallbacks(cx, &kRuntimeCodeCallbacks);
    e.jobs = std::make_unique<ScriptJobs>([] { return engine().runs.empty() ? nullptr : engine().runs.back(); });
    JS::SetJobQueue(cx, e.jobs.get());
    if (!JS::InitSelfHostedCode(cx) || !JS_AddInterruptCallback(cx, onInterrupt) ||
        !(e.meter = ScriptMemoryMeter::make(cx))) {
      JS_DestroyContext(cx);
      cx = nullptr;
      e.jobs.reset();
    }
  }
  if (!cx) {
    std::printf("script engine failed to start\n");
    std::fflush(stdout);
    return 1;
  }
  e.cx = cx;
  e.owner = std::this_thread::get_id();
  e.watchdog =
      std::make_unique<ScriptWatchdog>(cx, ScriptWatchdog::budgetFromEnvironment(), [cx] { sampleScriptMemory(cx); });
  return 0;
}

void brjs_uninit() {
  Engine& e = engine();
  if (!e.cx) return;
  e.watchdog.reset();
  for (ElementCell* cell : e.cells) dropCell(cell);
  for (_ZelBr_JSContext* c : e.documents) {
    // The document outlives the engine: its later removal frees the record
    // only.
    if (c->global && *c->global) JS::SetReservedSlot(*c->global, kGlobalRecord, JS::UndefinedValue());
    c->global.reset();
    c->counter.reset();
    c->beyond = 0;
    c->share = ScriptShares::Share();
    c->cx = nullptr;
    c->globalDue = false;
  }
  e.meter.reset();
  e.shares = ScriptShares();
  e.sharesOwner = nullptr;
  e.ownerRuns = false;
  e.jobs->clear();
  e.outsideCounted = 0;
  e.countedAtWalk = 0;
  e.compiledSinceWalk = 0;
  JS_DestroyContext(e.cx);
  e.cx = nullptr;
  e.jobs.reset();
}

void* brjs_createDocumentObject(_HtmlView* view, _HTMLDocument* document) {
  // Held until the engine's set has it: a failed allocation leaves nothing.
  auto made = std::make_unique<_ZelBr_JSContext>();
  _ZelBr_JSContext* c = made.get();
  c->record = std::make_unique<_JaData_HTMLDocument>();
  c->record->document = dynamic_cast<_HTMLPage*>(document);
  c->record->view = view;
  c->record->trusted = document && document->isTrusted();
  Engine& e = engine();
  if (e.cx) {
    e.documents.insert(c);
    c->globalDue = true;
  }
  return made.release();
}

void brjs_removeDocumentObject(void* handle) {
  auto* c = static_cast<_ZelBr_JSContext*>(handle);
  if (!c) {
    collectDroppedGlobals();
    return;
  }
  // The frames of a page that goes go first: the page collects once for
  // all of them.
  const _HTMLPage* outer = c->record->document ? c->record->document->outerPage() : nullptr;
  const bool insideGoingPage = outer && outer->m_fDying;
  c->record->document = nullptr;
  c->record->view = nullptr;
  if (c->running > 0) {
    c->removed = true;
    return;
  }
  destroyDocument(c);
  if (!insideGoingPage) collectDroppedGlobals();
}

int zel_jsProcess(void* handle, const char* text, long length) {
  if (!text || length <= 0) return 0;
  if (text[length - 1] == 0) --length;
  if (length == 0) return 0;
  return runInDocument(handle, [&](JSContext* cx, JS::MutableHandleValue result) {
    // A page byte is one UTF-16 unit: the page's bytes come back unchanged
    // whatever its charset.
    std::u16string units(static_cast<size_t>(length), u'\0');
    for (long i = 0; i < length; ++i) units[static_cast<size_t>(i)] = static_cast<unsigned char>(text[i]);
    noteCompiled(static_cast<_ZelBr_JSContext*>(handle), units.size());
    JS::SourceText<char16_t> source;
    if (!source.init(cx, units.data(), units.size(), JS::SourceOwnership::Borrowed)) return false;
    JS::CompileOptions options(cx);
    options.setFileAndLine("page", 1);
    JS::RootedScript script(cx, JS::Compile(cx, options, source));
    if (!script) return false;
    return JS_ExecuteScript(cx, script, result);
  });
}

int brjs_runTimer(void* handle, const _TimerInfo& timer) {
  if (timer.m_lFunction == 0) return zel_jsProcess(handle, timer.m_pText.get(), timer.m_nLength);
  return runInDocument(handle, [&](JSContext* cx, JS::MutableHandleValue result) {
    return callTimerFunction(cx, timer.m_lFunction, result);
  });
}

void brjs_removeDocElementObject(void* handle) {
  auto* cell = static_cast<ElementCell*>(handle);
  if (!cell) return;
  engine().cells.erase(cell);
  dropCell(cell);
  delete cell;
}

bool endScript(const char* why) {
  if (engine().watchdog) engine().watchdog->stopRun(why);
  return false;
}

bool scriptMemoryChecked(JSContext* cx) {
  // The bound of all pages is left to the interrupt checks: a call reads
  // its own page's count only.
  const char* why = memoryPassed(cx, false, false);
  return !why || endScript(why);
}

bool scriptNotEnded() {
  const Engine& e = engine();
  const _ZelBr_JSContext* c = e.runs.empty() ? nullptr : e.runs.back();
  return !c || !c->ended || endScript(c->ended);
}

ScriptClockPause::ScriptClockPause() {
  if (engine().watchdog) engine().watchdog->pause();
}

ScriptClockPause::~ScriptClockPause() {
  if (engine().watchdog) engine().watchdog->resume();
}
