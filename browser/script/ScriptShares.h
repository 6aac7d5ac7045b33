// What the engine holds for the scripts of all pages outside the pages' own
// zones: the code they compiled (the bytecode and data of each function,
// the texts it keeps of their sources, the inline caches' stubs), and the
// property names and symbol descriptions they made (the engine's shared
// atoms zone). The engine counts none of it by page, but each part grows
// only while a page's scripts run. It is measured at the meter's checks,
// and what it grew since the measure before is charged to the one page
// whose scripts ran in between (a measure is taken whenever the scripts of
// another page start or resume). What it shrank (a collection freed code or
// names) leaves every page's charge in proportion.
#pragma once

#include <chrono>
#include <cstddef>

class ScriptShares {
 public:
  using Clock = std::chrono::steady_clock;

  // A measure of what the engine holds outside the pages' zones: what it
  // grew is added to *owner (the charge of the page whose scripts ran since
  // the measure before; null when none did). Returns the part of every
  // charge that stays: below 1 when it shrank by more than it grew, given
  // `charged`, the sum of all charges.
  double measured(size_t held, size_t* owner, size_t charged);
  // A new base, nothing charged: after a collection of what pages that went
  // left behind.
  void rebase(size_t held);
  bool based() const { return m_based; }

  // Whether a measure asked for at a check is due: measuring (a walk of
  // the engine's heap) takes at most a twentieth of the time.
  bool due(Clock::time_point now) const { return now >= m_next; }
  // A measure began at start and has just ended.
  void took(Clock::time_point start, Clock::time_point end);

 private:
  size_t m_last = 0;
  bool m_based = false;
  Clock::time_point m_next{};
};
