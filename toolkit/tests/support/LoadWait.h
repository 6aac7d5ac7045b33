// Waits in tests that hold on a machine busy with other work: a bound that
// holds on an idle machine stretches with how busy the machine is, and a
// test waits for the condition it checks rather than for a fixed window.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace loadwait {

// How many times over its cores the machine's runnable work asks for them
// (the last minute's load average over the cores, 1 to 10).
inline double busy() {
  double load = 0;
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  if (getloadavg(&load, 1) != 1 || cores <= 0) return 1;
  return std::min(10.0, std::max(1.0, load / static_cast<double>(cores)));
}

// A bound that holds on an idle machine, for how busy the machine is now.
inline std::chrono::milliseconds scaled(std::chrono::milliseconds idle) {
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(idle.count() * busy()));
}
inline int scaledMs(int ms) { return static_cast<int>(ms * busy()); }

// Polls `f` until it holds or the limit (stretched by busy()) has passed;
// returns whether it held.
template <class F>
bool eventually(F f, std::chrono::milliseconds limit = std::chrono::seconds(20),
                std::chrono::milliseconds step = std::chrono::milliseconds(5)) {
  const auto end = std::chrono::steady_clock::now() + scaled(limit);
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(step);
  }
  return f();
}

}  // namespace loadwait
