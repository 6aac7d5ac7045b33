// The browser's document load table: the count of pending loads and the
// documents whose pictures are still arriving.
#pragma once

#include <atomic>

class _DocumentTable {
 public:
  _DocumentTable() = default;
  _DocumentTable(const _DocumentTable&) = delete;
  _DocumentTable& operator=(const _DocumentTable&) = delete;
  ~_DocumentTable() = default;

  // Forgets every pending load.
  void resetCounter();

  std::atomic<long> m_lPending{0};
};
