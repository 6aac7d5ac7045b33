// The browser's bookkeeping of loads in flight: one count of pending page and
// image loads, and one slot per live document counting the image loads that
// still write into it, so that a document is not taken down while a loader
// thread is about to deliver a picture into it. Called from the browser
// thread and from the loader's job threads; every change holds the table's
// lock.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>

class _Loader;

class _DocumentTable {
 public:
  // Two top pages at the view cap, each with its frames and inline frames.
  static constexpr int kSlots = 130;
  // The current page-load transaction id, against which image loads are
  // checked.
  using XctSource = long (*)();

  // Checks image loads against the browser window's transaction id.
  _DocumentTable();
  explicit _DocumentTable(XctSource current);
  _DocumentTable(const _DocumentTable&) = delete;
  _DocumentTable& operator=(const _DocumentTable&) = delete;
  ~_DocumentTable() = default;

  // Every slot cleared, pending count 0.
  void reset();
  void resetCounter();
  // The pending count, read without the lock.
  long getTotalCount() const { return m_lTotalCount.load(); }
  // Pending count += n (n may be negative); the new count.
  long addCount(long n);
  // Pending count -1 when it is above 0, checked and counted in one step:
  // true when it counted.
  bool countDown();

  // The first free slot takes the key; a full table changes nothing. 0.
  long addDoc(long key);
  // The same for a document whose loads carry the loader client tag.
  long addDoc(long key, long clientTag);
  // Loader client tags of the browser's views (their page loads); a full
  // list refuses more.
  void addClientTag(long tag);
  void removeClientTag(long tag);
  // Stops the loads of the browser's views and live documents only, not
  // those of the box's other applications.
  void stopClients(_Loader* loader);
  // Closes the key's slot to new image references, waits until those taken
  // are given back, then frees it: 1; 0 for key 0, a locked or unknown key.
  long deleteDoc(long key);
  // The lock flag of the key's slot, read without the lock; 0 without slot.
  long isLock(long key) const;
  // An image load takes a reference before it writes into the document:
  // 1; 0 for key 0, an id that is not the current transaction, an unknown
  // key or a slot being deleted.
  long DocAddRefImg(long xctId, long key);
  // Gives a reference back (never below 0): 1; 0 for key 0 or unknown key.
  long DocRmvRefImg(long unused, long key);
  // The lock flag of the key's slot: 1; 0 without slot.
  long setLock(long key, bool locked);
  // Takes the table's lock and keeps it when the key has a slot: its lock
  // flag set and one reference more, 1. Otherwise releases it again, 0.
  long DocLock(long key);
  // Follows a DocLock that returned 1: one reference less (none left clears
  // the lock flag too), then releases the table's lock. 1; 0 (also
  // releasing) without slot.
  long DocUnlock(long key);

 private:
  struct Slot {
    std::atomic<long> key{0};
    long imageRefs = 0;
    std::atomic<long> locked{0};
    long closing = 0;
    long clientTag = 0;
  };

  // The slot of the key, or null; key 0 finds nothing. Under the lock, or
  // for the lock-free readers, on the atomic fields only.
  Slot* find(long key);
  const Slot* find(long key) const;
  static void clear(Slot& slot);

  std::array<Slot, kSlots> m_slots;
  std::array<long, kSlots> m_viewTags{};
  std::atomic<long> m_lTotalCount{0};
  mutable std::mutex m_lock;
  // Signalled when an image reference is given back.
  std::condition_variable m_refsReturned;
  XctSource m_currentXct;
};
