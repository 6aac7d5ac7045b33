// A bounded wait for a condition another thread brings about.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace polltest {

// How many times over its cores the machine's runnable work asks for them
// (the last minute's load average over the cores, 1 to 10): a bound that
// holds on an idle machine is that many times longer on a busy one.
inline double busy() {
  double load = 0;
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  if (getloadavg(&load, 1) != 1 || cores <= 0) return 1;
  return std::min(10.0, std::max(1.0, load / static_cast<double>(cores)));
}

// The limit holds on an idle machine; on a busy one it is busy() times longer.
template <class F>
bool eventually(F f, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit * busy());
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return f();
}

}  // namespace polltest
