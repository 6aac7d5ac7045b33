#include "browser/script/ScriptWatchdog.h"

#include <js/Interrupt.h>

#include <cstdlib>

ScriptWatchdog::ScriptWatchdog(JSContext* cx, Clock::duration budget)
    : m_cx(cx), m_budget(budget), m_thread([this] { watch(); }) {}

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
    if (end && *end == 0 && seconds > 0 && seconds < 86400)
      return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }
  return std::chrono::seconds(10);
}

bool ScriptWatchdog::overdue(const Run& run, Clock::time_point now) const {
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

bool ScriptWatchdog::endRun() {
  bool stopped = false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_runs.empty()) {
      stopped = m_runs.back().stopped;
      m_runs.pop_back();
    }
    ++m_generation;
  }
  m_changed.notify_all();
  return stopped;
}

void ScriptWatchdog::pause() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_runs.empty()) return;
  Run& run = m_runs.back();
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
  while (!m_quit) {
    const bool running = !m_runs.empty() && m_runs.back().paused == 0 && !m_runs.back().stopped;
    if (!running || asked == m_generation) {
      m_changed.wait(hold);
      continue;
    }
    const Run& run = m_runs.back();
    const Clock::time_point deadline = run.since + run.left;
    const unsigned long generation = m_generation;
    if (m_changed.wait_until(hold, deadline) == std::cv_status::timeout && generation == m_generation &&
        !m_quit && overdue(m_runs.back(), Clock::now())) {
      // Answered by the engine's thread at its next interrupt check.
      JS_RequestInterruptCallback(m_cx);
      asked = m_generation;
    }
  }
}
