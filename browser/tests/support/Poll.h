// A bounded wait for a condition another thread brings about.
#pragma once

#include <chrono>

#include "toolkit/tests/support/LoadWait.h"

namespace polltest {

// How many times over its cores the machine is busy (1 to 10): a bound that
// holds on an idle machine is that many times longer on a busy one.
using loadwait::busy;

// The limit holds on an idle machine; on a busy one it is busy() times longer.
template <class F>
bool eventually(F f, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return loadwait::eventually(f, limit);
}

}  // namespace polltest
