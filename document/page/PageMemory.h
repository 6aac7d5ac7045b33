// The memory bound of one top page with its frames, their documents and
// their decoded pictures. A page's parse stops reading once the bound is
// reached; past it, further frames and pictures are left out with a line
// that says so ("page memory bound reached, not shown: " and what), and the
// page stays. The top page makes the record; the pages of its frames share
// it, and the picture loads hold it while they decode on loader threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "webbase/image/DecodeBudget.h"
#include "webbase/text/ObList.h"

// Chosen for a box of 512 MB, beside the signage, the script engine's own
// 64 MiB and the process's fixed needs.
constexpr size_t kPageMemoryLimit = size_t{160} << 20;

class PageMemory : public DecodeBudget {
 public:
  explicit PageMemory(size_t limit = kPageMemoryLimit) : m_nLimit(limit) {}

  // Takes bytes when they fit (pictures, before they are decoded).
  bool take(size_t bytes) override;
  // Adds what was measured after the fact (a document's parse and layout).
  void add(size_t bytes) { m_nUsed.fetch_add(bytes); }
  void giveBack(size_t bytes);
  size_t used() const { return m_nUsed.load(); }
  size_t limit() const { return m_nLimit; }
  // True while bytes more would still fit.
  bool fits(size_t bytes) const { return bytes <= m_nLimit && used() <= m_nLimit - bytes; }
  // A picture the bound left out, by its address: true the first time (the
  // caller then says so). The page does not fetch it again.
  bool leaveOut(const std::string& picture);
  bool leftOut(std::string_view picture) const;

 private:
  std::atomic<size_t> m_nUsed{0};
  const size_t m_nLimit;
  // Pictures are left out on loader threads.
  mutable std::mutex m_leftOutLock;
  std::unordered_set<std::string> m_leftOut;
};

// What a decoded picture (its resource keeps it) or a script timer's text
// holds of the bound, given back when it goes.
class PageCharge : public _Object {
 public:
  PageCharge(std::shared_ptr<PageMemory> memory, size_t bytes) : m_pMemory(std::move(memory)), m_nBytes(bytes) {}
  ~PageCharge() override {
    if (m_pMemory) m_pMemory->giveBack(m_nBytes);
  }
  PageCharge(const PageCharge&) = delete;
  PageCharge& operator=(const PageCharge&) = delete;

 private:
  std::shared_ptr<PageMemory> m_pMemory;
  size_t m_nBytes;
};

// "page memory bound reached, not shown: " and what, on standard output.
void reportPageMemoryBound(const std::string& what);
