/*
 * Limits how long page scripts run. Runs form a stack and the innermost alone is checked against
 * its deadline, so beginRun and endRun must pair like brackets, with pause and resume paired
 * inside them. A second thread sleeps until that deadline or the next sample and merely asks for
 * an interrupt; the engine's thread then calls expired, which decides and marks the run stopped.
 * One mutex guards the stack, and a generation number tells the thread whether anything changed
 * since it last asked.
 */
#include "browser/script/ScriptWatchdog.h"

#include <js/Interrupt.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr auto kSampleEvery = std::chrono::milliseconds(50);

}  // namespace

// The thread is the last member, so everything watch() reads is set up before it starts.
ScriptWatchdog::ScriptWatchdog(JSContext* cx, Clock::duration budget, std::function<void()> sample)
    : m_cx(cx), m_budget(budget), m_sample(std::move(sample)), m_thread([this] { watch(); }) {}

ScriptWatchdog::~ScriptWatchdog() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_quit = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

ScriptWatchdog::Clock::duration ScriptWatchdog::budgetFromEnvironment() {
  const char* text = std::getenv("QJNBOX_SCRIPT_SECONDS");
  if (text && *text) {
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    // The whole text must be a number above zero and below one day: "2.5" is taken; "10s", "0" and
    // "86400" fall back to 10 s.
    if (end && *end == 0 && seconds > 0 && seconds < 86400)
      return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }
  return std::chrono::seconds(10);
}

bool ScriptWatchdog::overdue(const Run& run, Clock::time_point now) const {
  // left is what remained at since: a 10 s run paused after 4 s has 6 s left, counted from its
  // resume.
  return run.paused == 0 && !run.stopped && now - run.since >= run.left;
}

void ScriptWatchdog::beginRun() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_runs.push_back(Run{m_budget, Clock::now()});
    ++m_generation;
  }
  m_changed.notify_all();
}

bool ScriptWatchdog::endRun(const char** why) {
  bool stopped = false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_runs.empty()) {
      stopped = m_runs.back().stopped;
      if (why) *why = m_runs.back().why;
      m_runs.pop_back();
    }
    ++m_generation;
  }
  m_changed.notify_all();
  return stopped;
}

void ScriptWatchdog::stopRun(const char* why) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_runs.empty() || m_runs.back().stopped) return;
    m_runs.back().stopped = true;
    m_runs.back().why = why;
    ++m_generation;
  }
  m_changed.notify_all();
}

void ScriptWatchdog::pause() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_runs.empty()) return;
  Run& run = m_runs.back();
  // Pauses nest: the first takes the elapsed time off, and the clock restarts at the last matching
  // resume.
  if (run.paused++ == 0) run.left -= Clock::now() - run.since;
  ++m_generation;
}

void ScriptWatchdog::resume() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_runs.empty()) return;
    Run& run = m_runs.back();
    if (run.paused > 0 && --run.paused == 0) run.since = Clock::now();
    ++m_generation;
  }
  m_changed.notify_all();
}

bool ScriptWatchdog::expired() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_runs.empty()) return false;
  Run& run = m_runs.back();
  if (run.stopped) return true;
  if (!overdue(run, Clock::now())) return false;
  run.stopped = true;
  return true;
}

void ScriptWatchdog::watch() {
  std::unique_lock<std::mutex> hold(m_lock);
  unsigned long asked = ~0UL;
  // Every run's start and end wakes the thread: a sample is taken only
  // once runs went on for its period (a burst of short runs, each checked
  // as it returns, is not sampled at each of them).
  Clock::time_point sampleAt = Clock::now() + kSampleEvery;
  while (!m_quit) {
    const bool running = !m_runs.empty() && m_runs.back().paused == 0 && !m_runs.back().stopped;
    if (!running) {
      m_changed.wait(hold);
      sampleAt = Clock::now() + kSampleEvery;
      continue;
    }
    const Run& run = m_runs.back();
    Clock::time_point wake = sampleAt;
    // Once asked, the past deadline is left out; otherwise wait_until would return at once and the
    // loop would spin.
    if (asked != m_generation) wake = std::min(wake, run.since + run.left);
    m_changed.wait_until(hold, wake);
    if (m_quit || m_runs.empty()) continue;
    const Clock::time_point now = Clock::now();
    // The wait released the lock, so the stack may have changed; the innermost run is read again.
    if (asked != m_generation && overdue(m_runs.back(), now)) {
      // Answered by the engine's thread at its next interrupt check.
      JS_RequestInterruptCallback(m_cx);
      asked = m_generation;
    }
    if (now < sampleAt) continue;
    sampleAt = now + kSampleEvery;
    // Called with the lock held: a sample that called back into the watchdog would deadlock.
    if (m_sample && m_runs.back().paused == 0 && !m_runs.back().stopped) m_sample();
  }
}
