/*
 * Derives the box's wall time from the machine's real-time clock plus one shared atomic offset, so
 * setting the time stores a difference and the clock runs on from there.
 */
#include "platform/Clock.h"

#include <sys/time.h>

#include <atomic>

namespace platform {
namespace {
std::atomic<int64_t> g_offsetUs{0};

int64_t machineUs() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
}  // namespace

void wallTimeval(struct timeval* tv) {
  int64_t us = machineUs() + g_offsetUs.load();
  tv->tv_sec = static_cast<time_t>(us / 1000000);
  tv->tv_usec = static_cast<suseconds_t>(us % 1000000);
}

time_t wallTime() {
  struct timeval tv;
  wallTimeval(&tv);
  return tv.tv_sec;
}

void setWallTime(time_t t) {
  // With the machine at 1000 s, setting 1600 stores 600000000 microseconds.
  g_offsetUs.store(static_cast<int64_t>(t) * 1000000 - machineUs());
}

uint64_t monotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

}  // namespace platform
