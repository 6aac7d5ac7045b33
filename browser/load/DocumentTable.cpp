/*
 * Keeps a fixed array of slots, one per document key, in which image loads count themselves in and
 * out through DocAddRefImg and DocRmvRefImg. deleteDoc closes a slot to new references and sleeps
 * until the count is 0, so taking a document down waits for its loads. DocLock and DocUnlock form
 * a pair that holds the table's mutex from one call to the other. The pending count and the list
 * of view tags stand beside the slots under the same mutex.
 */
#include "browser/load/DocumentTable.h"

#include "layout/tree/BrowserServices.h"
#include "webbase/net/Loader.h"

_DocumentTable::_DocumentTable() : _DocumentTable(getXctID) {}

_DocumentTable::_DocumentTable(XctSource current) : m_currentXct(current) { reset(); }

void _DocumentTable::clear(Slot& slot) {
  slot.key = 0;
  slot.imageRefs = 0;
  slot.locked = 0;
  slot.closing = 0;
  slot.clientTag = 0;
}

// Key 0 marks free slots, so without this test it would match the first free one.
_DocumentTable::Slot* _DocumentTable::find(long key) {
  if (key == 0) return nullptr;
  for (Slot& slot : m_slots)
    if (slot.key.load() == key) return &slot;
  return nullptr;
}

const _DocumentTable::Slot* _DocumentTable::find(long key) const {
  return const_cast<_DocumentTable*>(this)->find(key);
}

void _DocumentTable::reset() {
  std::lock_guard<std::mutex> hold(m_lock);
  for (Slot& slot : m_slots) clear(slot);
  m_lTotalCount = 0;
  // A deleteDoc still waiting sees its slot gone.
  m_refsReturned.notify_all();
}

void _DocumentTable::resetCounter() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_lTotalCount = 0;
}

long _DocumentTable::addCount(long n) {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_lTotalCount += n;
}

// Test and decrement share one lock, so two loads ending together cannot both take the last count.
bool _DocumentTable::countDown() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_lTotalCount.load() <= 0) return false;
  --m_lTotalCount;
  return true;
}

long _DocumentTable::addDoc(long key) { return addDoc(key, 0); }

// Returns 0 in every case, so the result does not tell whether a slot was taken.
long _DocumentTable::addDoc(long key, long clientTag) {
  if (key == 0) return 0;  // 0 marks a free slot
  std::lock_guard<std::mutex> hold(m_lock);
  for (Slot& slot : m_slots) {
    if (slot.key.load() != 0) continue;
    clear(slot);
    slot.key = key;
    slot.clientTag = clientTag;
    break;
  }
  return 0;
}

// The wait releases the mutex, which lets DocRmvRefImg in. With two references out, closing turns
// new ones away and the second return wakes this thread with the count at 0. The key is compared
// again because reset may have cleared the slot meanwhile. A caller must not hold a reference of
// its own here, or it waits for itself.
long _DocumentTable::deleteDoc(long key) {
  if (key == 0) return 0;
  std::unique_lock<std::mutex> hold(m_lock);
  Slot* slot = find(key);
  if (!slot || slot->locked.load()) return 0;
  slot->closing = 1;
  m_refsReturned.wait(hold, [&] { return slot->key.load() != key || slot->imageRefs == 0; });
  if (slot->key.load() == key) clear(*slot);
  return 1;
}

long _DocumentTable::isLock(long key) const {
  const Slot* slot = find(key);
  return slot ? slot->locked.load() : 0;
}

// m_currentXct runs with the mutex held, so it must not call back into a locking method of the
// table.
long _DocumentTable::DocAddRefImg(long xctId, long key) {
  if (key == 0) return 0;
  std::lock_guard<std::mutex> hold(m_lock);
  if (xctId != m_currentXct()) return 0;  // a page no longer shown
  Slot* slot = find(key);
  if (!slot || slot->closing) return 0;
  ++slot->imageRefs;
  return 1;
}

// The transaction id is ignored: a reference taken before the page changed must still come back,
// or deleteDoc would go on waiting.
long _DocumentTable::DocRmvRefImg(long, long key) {
  std::lock_guard<std::mutex> hold(m_lock);
  Slot* slot = find(key);
  if (!slot) return 0;
  if (slot->imageRefs > 0) --slot->imageRefs;
  m_refsReturned.notify_all();
  return 1;
}

long _DocumentTable::setLock(long key, bool locked) {
  std::lock_guard<std::mutex> hold(m_lock);
  Slot* slot = find(key);
  if (!slot) return 0;
  slot->locked = locked ? 1 : 0;
  return 1;
}

// After a 1 the same thread must call DocUnlock, and until then no other method that takes the
// mutex, which is not recursive.
long _DocumentTable::DocLock(long key) {
  m_lock.lock();
  Slot* slot = find(key);
  if (!slot) {
    m_lock.unlock();
    return 0;
  }
  slot->locked = 1;
  ++slot->imageRefs;
  return 1;  // the lock stays taken until DocUnlock
}

// Takes no lock itself but always releases one, so it must not follow a DocLock that returned 0.
long _DocumentTable::DocUnlock(long key) {
  Slot* slot = find(key);
  long done = 0;
  if (slot) {
    if (slot->imageRefs > 0) --slot->imageRefs;
    if (slot->imageRefs == 0) slot->locked = 0;
    m_refsReturned.notify_all();
    done = 1;
  }
  m_lock.unlock();
  return done;
}

void _DocumentTable::addClientTag(long tag) {
  if (tag == 0) return;
  std::lock_guard<std::mutex> hold(m_lock);
  for (long& t : m_viewTags) {
    if (t != 0) continue;
    t = tag;
    return;
  }
}

void _DocumentTable::removeClientTag(long tag) {
  if (tag == 0) return;
  std::lock_guard<std::mutex> hold(m_lock);
  for (long& t : m_viewTags)
    if (t == tag) t = 0;
}

void _DocumentTable::stopClients(_Loader* loader) {
  if (!loader) return;
  // Stopping deletes waiting jobs, whose ends may give image references
  // back: the tags are gathered first and stopped outside the lock.
  std::array<long, 2 * kSlots> tags{};
  // No bounds check is needed: each of the two lists adds at most kSlots tags, 260 together, the
  // size of the array.
  size_t n = 0;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    for (long t : m_viewTags)
      if (t != 0) tags[n++] = t;
    for (const Slot& slot : m_slots)
      if (slot.key.load() != 0 && slot.clientTag != 0) tags[n++] = slot.clientTag;
  }
  for (size_t i = 0; i < n; ++i) loader->stopClient(tags[i]);
}
