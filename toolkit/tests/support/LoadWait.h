// Waits in tests that hold on a machine busy with other work: a bound that
// holds on an idle machine stretches with how busy the machine is, and a
// test waits for the condition it checks rather than for a fixed window.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace loadwait {

// How many times over its cores the machine's runnable work asks for them
// (1 to 10): the larger of the last minute's load average and the threads
// runnable at this moment, over the cores. The average alone lags a minute
// behind work that has just started (a test run's first tests).
inline double busy() {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  double load = 0;
  if (FILE* f = fopen("/proc/loadavg", "r")) {
    double average = 0;
    long runnable = 0;
    if (fscanf(f, "%lf %*f %*f %ld", &average, &runnable) == 2)
      load = std::max(average, static_cast<double>(runnable));
    fclose(f);
  } else if (getloadavg(&load, 1) != 1) {
    load = 0;
  }
  if (cores <= 0) return 1;
  return std::min(10.0, std::max(1.0, load / static_cast<double>(cores)));
}

// A bound that holds on an idle machine, for how busy the machine is now.
inline std::chrono::milliseconds scaled(std::chrono::milliseconds idle) {
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(idle.count() * busy()));
}
inline int scaledMs(int ms) { return static_cast<int>(ms * busy()); }

// Polls `f` until it holds or the limit has passed, stretched by busy() (the
// most it has been since the wait began); returns whether it held.
template <class F>
bool eventually(F f, std::chrono::milliseconds limit = std::chrono::seconds(20),
                std::chrono::milliseconds step = std::chrono::milliseconds(5)) {
  const auto start = std::chrono::steady_clock::now();
  double scale = busy();
  for (int polls = 0;; ++polls) {
    if (f()) return true;
    // Reading the load costs a file read: once every 20 polls.
    if (polls % 20 == 19) scale = std::max(scale, busy());
    if (std::chrono::steady_clock::now() - start >= limit * scale) return f();
    std::this_thread::sleep_for(step);
  }
}

}  // namespace loadwait
