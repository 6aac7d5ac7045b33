#include "browser/script/ScriptShares.h"

namespace {

constexpr int kMeasureShare = 20;

}  // namespace

double ScriptShares::measured(size_t held, size_t* owner, size_t charged) {
  if (!m_based) {
    rebase(held);
    return 1;
  }
  const size_t last = m_last;
  m_last = held;
  if (held >= last) {
    if (owner) *owner += held - last;
    return 1;
  }
  const size_t shrank = last - held;
  if (charged == 0) return 1;
  return shrank >= charged ? 0 : static_cast<double>(charged - shrank) / static_cast<double>(charged);
}

void ScriptShares::rebase(size_t held) {
  m_last = held;
  m_based = true;
}

void ScriptShares::took(Clock::time_point start, Clock::time_point end) {
  m_next = end + (end - start) * (kMeasureShare - 1);
}
