#include "document/page/PageMemory.h"
#include "webbase/text/ShownHead.h"

#include <cstdio>

bool PageMemory::take(size_t bytes) {
  size_t used = m_nUsed.load();
  do {
    if (bytes > m_nLimit || used > m_nLimit - bytes) return false;
  } while (!m_nUsed.compare_exchange_weak(used, used + bytes));
  return true;
}

void PageMemory::giveBack(size_t bytes) {
  size_t used = m_nUsed.load();
  while (!m_nUsed.compare_exchange_weak(used, used > bytes ? used - bytes : 0)) {
  }
}

bool PageMemory::leaveOut(const std::string& picture) {
  const std::lock_guard<std::mutex> lock(m_leftOutLock);
  return m_leftOut.insert(picture).second;
}

bool PageMemory::leftOut(std::string_view picture) const {
  const std::lock_guard<std::mutex> lock(m_leftOutLock);
  // Asked of every picture a page loads, and one may be 1 MiB: its copy
  // for the look-up is made only once some picture was left out.
  return !m_leftOut.empty() && m_leftOut.count(std::string(picture)) > 0;
}

void reportPageMemoryBound(const std::string& what) {
  std::printf("page memory bound reached, not shown: %s\n", shownHead(what).c_str());
  std::fflush(stdout);
}
