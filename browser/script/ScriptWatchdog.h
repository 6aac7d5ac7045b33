// The deadline of page scripts: every run gets its own budget of script
// time; one thread asks the engine to interrupt a run that passed it, and
// the interrupt answers "stop" only for that run. The clock of a run stops
// while a box or a command it called waits; a run started inside such a
// wait (a box's own message loop) has a budget of its own. The same thread
// samples the engine's memory while a run goes on.
#pragma once

#include <jsapi.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ScriptWatchdog {
 public:
  using Clock = std::chrono::steady_clock;

  // sample is called on the watchdog's thread every 50 ms while a run goes
  // on (not while it waits in a box); it must be cheap and thread-safe.
  ScriptWatchdog(JSContext* cx, Clock::duration budget, std::function<void()> sample = nullptr);
  ~ScriptWatchdog();
  ScriptWatchdog(const ScriptWatchdog&) = delete;
  ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

  void beginRun();
  // Ends the innermost run: true when it was stopped; why then tells the
  // reason given to stopRun (null for the deadline).
  bool endRun(const char** why = nullptr);
  // Marks the innermost run stopped for the reason why (a constant text):
  // its natives end it, and its next interrupt check answers "stop".
  void stopRun(const char* why);
  void pause();
  void resume();
  // Asked by the interrupt on the engine's thread: the innermost run is
  // past its deadline (it is then marked stopped).
  bool expired();

  // The budget of a run: QJNBOX_SCRIPT_SECONDS when set to a positive
  // number of seconds, else 10 s.
  static Clock::duration budgetFromEnvironment();

 private:
  struct Run {
    Clock::duration left;
    Clock::time_point since;
    int paused = 0;
    bool stopped = false;
    const char* why = nullptr;
  };
  void watch();
  bool overdue(const Run& run, Clock::time_point now) const;

  JSContext* m_cx;
  Clock::duration m_budget;
  std::function<void()> m_sample;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Run> m_runs;
  // Bumped by every change, so the thread asks once per overdue state.
  unsigned long m_generation = 0;
  bool m_quit = false;
  std::thread m_thread;
};
