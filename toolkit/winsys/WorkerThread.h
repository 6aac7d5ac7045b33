// The record behind a worker-thread handle (zelThread_Create).
#pragma once
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "toolkit/core/Message.h"

class Pane;

struct ThreadItem {
  // Status values.
  static constexpr int kCreated = 0;
  static constexpr int kReturned = 1;
  static constexpr int kRunning = 2;
  static constexpr int kReleased = 3;

  zelThreadFunc fn = nullptr;
  void* arg = nullptr;
  zelHVIEW view = 0;  // told with zelMSG_THREADEND when the function returns
  std::atomic<int> status{kCreated};
  std::atomic<int> result{100};
  pthread_t threadCopy{};
  pthread_t thread{};
  // The finished thread waits here for zelThread_Release instead of polling,
  // so a release (which joins) returns at once: owners that release many
  // short-lived workers one after another must not pile threads up.
  std::mutex releaseMutex;
  std::condition_variable released;
};
