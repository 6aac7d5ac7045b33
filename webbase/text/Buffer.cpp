/*
 * Stores bytes in single blocks and in lists of blocks, with sizes kept in 32 bits. Received data
 * enters a list through add(), or through room() followed by commit(), and leaves it as one buffer
 * through takeWhole(). Allocation does not throw: a failure shows as a null m_pData, a null
 * pointer or a 0 result. A null m_pData, not a zero capacity, is the test for missing storage,
 * because handing the storage to a String leaves the capacity recorded.
 */
#include "webbase/text/Buffer.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "toolkit/draw/PixelStore.h"
#include "webbase/text/HugePages.h"

namespace {

// Sizes are 32-bit fields; a request beyond them is treated like an
// allocation that failed rather than silently truncated.
bool fitsSize(long n) { return n > 0 && n <= INT32_MAX; }

}  // namespace

// Gives capacity only; m_lSize stays 0 until bytes are written. With n <= 0 or no memory, m_pData
// stays null.
_Buffer::_Buffer(long n) { allocate(n); }

_Buffer::_Buffer(const void* bytes, long n) {
  if (!bytes || !allocate(n)) return;
  memcpy(m_pData, bytes, static_cast<size_t>(n));
  m_lSize = static_cast<int32_t>(n);
}

// Copies the bytes in use, not the spare capacity, and leaves m_nFlag at 0, so a copy does not
// hand over its storage unless it is marked itself.
_Buffer::_Buffer(const _Buffer& other) {
  if (other.m_lSize <= 0 || !other.m_pData || !allocate(other.m_lSize)) return;
  memcpy(m_pData, other.m_pData, static_cast<size_t>(other.m_lSize));
  m_lSize = other.m_lSize;
}

_Buffer::_Buffer(_Buffers& pieces) {
  // The storage is exactly the recorded total, so the capacity doubles as the expected sum: pieces
  // of 1536, 1536 and 100 bytes need 3172.
  if (pieces.m_lTotal <= 0 || !allocate(pieces.m_lTotal)) return;
  int64_t count = 0;
  for (DListIterator<_Buffer*> it(pieces.m_List); it.Valid(); ++it) {
    const _Buffer* piece = *it;
    if (!piece || piece->m_lSize <= 0) continue;
    int64_t at = count;
    count += piece->m_lSize;
    // Stops before a piece would be written past the end. The 64-bit count is then above the
    // capacity, so the check below drops the buffer.
    if (count > m_lCapacity) break;
    memcpy(m_pData + at, piece->m_pData, static_cast<size_t>(piece->m_lSize));
  }
  // Total and pieces disagree: no buffer at all rather than one with unset bytes.
  if (count != m_lCapacity) {
    freeStorage();
    return;
  }
  m_lSize = m_lCapacity;
}

_Buffer::~_Buffer() { releaseData(); }

// Leaves m_pData pointing at freed memory, so a caller that lives on must set it right afterwards.
// Clearing m_fStored makes the next storage go back through delete[].
void _Buffer::releaseData() {
  if (m_fStored)
    zelPixels_Free(reinterpret_cast<unsigned char*>(m_pData));
  else
    delete[] m_pData;
  m_fStored = false;
}

void _Buffer::freeStorage() {
  releaseData();
  m_pData = nullptr;
  m_lSize = 0;
  m_lCapacity = 0;
}

// The old storage goes first, so the contents are lost even when this fails, and m_lSize is 0
// afterwards.
bool _Buffer::allocate(long n) {
  freeStorage();
  if (!fitsSize(n)) return false;
  m_pData = new (std::nothrow) char[static_cast<size_t>(n)];
  if (!m_pData) return false;
  m_lCapacity = static_cast<int32_t>(n);
  return true;
}

_Buffer& _Buffer::operator=(long n) {
  // A negative size is ignored, while 0 drops the storage.
  if (n < 0) return *this;
  if (n == 0)
    freeStorage();
  else
    allocate(n);
  return *this;
}

_Buffer& _Buffer::operator=(const _Buffer& other) {
  if (this == &other || other.m_lSize < 0) return *this;
  if (other.m_lSize == 0) {
    freeStorage();
    // An empty source with storage passes on its capacity, ready to be filled.
    if (other.m_pData) allocate(other.m_lCapacity);
    return *this;
  }
  if (!other.m_pData) return *this;
  // Storage that is big enough is reused, so the capacity may stay above that of the source.
  if (!m_pData || m_lCapacity < other.m_lSize) {
    if (!allocate(other.m_lSize)) return *this;
  }
  memcpy(m_pData, other.m_pData, static_cast<size_t>(other.m_lSize));
  m_lSize = other.m_lSize;
  return *this;
}

int _Buffer::setSize(long n) {
  if (n < 0) n = 0;
  if (n > m_lCapacity) n = m_lCapacity;
  m_lSize = static_cast<int32_t>(n);
  return 1;
}

int _Buffer::setFlag() {
  m_nFlag = 1;
  return 1;
}

int _Buffer::addData(const void* bytes, long n) {
  if (n <= 0 || !bytes) return 1;
  // After a hand-over the capacity is still recorded but the storage is
  // gone, so the room is only real when there is storage.
  if (m_pData && m_lCapacity - m_lSize >= n) {
    memcpy(m_pData + m_lSize, bytes, static_cast<size_t>(n));
    m_lSize += static_cast<int32_t>(n);
    return 1;
  }
  // Without storage the recorded size counts for nothing, and the new bytes become the whole
  // content.
  int32_t used = m_pData ? m_lSize : 0;
  if (!fitsSize(static_cast<long>(used) + n)) return 0;
  long grown = used + n;
  char* fresh = new (std::nothrow) char[static_cast<size_t>(grown)];
  if (!fresh) return 0;
  if (used > 0) memcpy(fresh, m_pData, static_cast<size_t>(used));
  memcpy(fresh + used, bytes, static_cast<size_t>(n));
  // Freed only after both copies, so a failure above leaves the buffer intact and `bytes` may
  // point into the old storage. Growth is exact: 7 bytes added to 10 in a capacity of 16 give a
  // capacity of 17.
  releaseData();
  m_pData = fresh;
  m_lSize = static_cast<int32_t>(grown);
  m_lCapacity = static_cast<int32_t>(grown);
  return 1;
}

int _Buffer::init(long n) {
  freeStorage();
  if (n <= 0) return 1;
  return allocate(n) ? 1 : 0;
}

int _Buffer::initStored(long n) {
  freeStorage();
  if (n <= 0) return 1;
  if (!fitsSize(n)) return 0;
  // Smaller storage is what the store would give anyway, and a String may
  // adopt it.
  if (static_cast<size_t>(n) < kPixelShelfFrom) return allocate(n) ? 1 : 0;
  m_pData = reinterpret_cast<char*>(zelPixels_New(static_cast<size_t>(n)));
  if (!m_pData) return 0;
  m_fStored = true;
  m_lCapacity = static_cast<int32_t>(n);
  return 1;
}

_Buffer::operator String() {
  if (m_lSize <= 0 || !m_pData) return String();
  if (m_nFlag != 1) return String(m_pData, 0, m_lSize);
  String text;
  // Adopting needs a spare byte for the NUL: 100 bytes in a capacity of 101 are handed over, 100
  // in 100 are copied.
  if (m_lCapacity > m_lSize && !m_fStored) {
    text = String(m_pData, 0, m_lSize, true);
  } else {
    // No room for the closing NUL, or storage a String cannot free: the
    // same text (up to the first NUL, as adopting would give) is copied.
    const void* nul = memchr(m_pData, '\0', static_cast<size_t>(m_lSize));
    long len = nul ? static_cast<const char*>(nul) - m_pData : m_lSize;
    text = String(m_pData, 0, len);
    releaseData();
  }
  // The storage now belongs to the String or is already freed, so the destructor must not see it.
  m_pData = nullptr;
  m_lSize = 0;
  return text;
}

// Clamps the piece size to 0 .. INT32_MAX; with 0, a piece is as big as the request or `expected`
// asks.
_Buffers::_Buffers(long pieceSize)
    : m_lPieceSize(static_cast<int32_t>(pieceSize < 0 ? 0 : pieceSize < INT32_MAX ? pieceSize : INT32_MAX)) {}

_Buffers::~_Buffers() { empty(); }

void _Buffers::empty() {
  // The list holds bare pointers, and Flush() does not delete the buffers, so that happens here
  // first.
  for (DListIterator<_Buffer*> it(m_List); it.Valid(); ++it) delete *it;
  m_List.Flush();
  m_lTotal = 0;
  m_lTotalCapacity = 0;
}

_Buffers& _Buffers::operator<<(const _Buffer& b) {
  if (b.m_lSize <= 0 || !b.m_pData) return *this;
  // Written as subtractions because adding first could overflow the 32-bit totals.
  if (b.m_lSize > INT32_MAX - m_lTotal || b.m_lSize > INT32_MAX - m_lTotalCapacity) return *this;
  auto* piece = new (std::nothrow) _Buffer(b);
  if (!piece || !piece->m_pData) {
    delete piece;
    return *this;
  }
  m_List.AddTail(piece);
  m_lTotal += piece->m_lSize;
  m_lTotalCapacity += piece->m_lCapacity;
  return *this;
}

bool _Buffers::addPiece(const char* bytes, long n, long expected) {
  // The largest of the three wins: 100 bytes with a piece size of 1536 and 50000 expected get a
  // piece of 50000.
  long cap = n > m_lPieceSize ? n : m_lPieceSize;
  if (expected > cap) cap = expected;
  if (cap > INT32_MAX - m_lTotalCapacity) return false;
  auto* piece = new (std::nothrow) _Buffer(cap);
  if (!piece || !piece->m_pData) {
    delete piece;
    return false;
  }
  // The hint comes before the copy, as it helps only pages that have not been touched yet.
  preferHugePages(piece->m_pData, static_cast<size_t>(cap));
  memcpy(piece->m_pData, bytes, static_cast<size_t>(n));
  piece->m_lSize = static_cast<int32_t>(n);
  m_List.AddTail(piece);
  m_lTotal += piece->m_lSize;
  m_lTotalCapacity += piece->m_lCapacity;
  return true;
}

_Buffers& _Buffers::operator+=(const _Buffer& b) {
  add(b.m_pData, b.m_lSize);
  return *this;
}

int _Buffers::add(const void* data, long n, long expected) {
  if (n <= 0 || !data) return 1;
  if (n > INT32_MAX - m_lTotal) return 0;
  const char* bytes = static_cast<const char*>(data);
  if (m_List.Count() > 0) {
    // Tail() is an end marker without a buffer; the last piece is the node before it.
    _Buffer* last = m_List.Tail()->m_pPrev->m_Value;
    long room = last->m_pData ? last->m_lCapacity - last->m_lSize : 0;
    if (room >= n) {
      memcpy(last->m_pData + last->m_lSize, bytes, static_cast<size_t>(n));
      last->m_lSize += static_cast<int32_t>(n);
      m_lTotal += static_cast<int32_t>(n);
      return 1;
    }
    // Fills the gap first: with 36 bytes free and 100 to add, 36 go here and 64 into a new piece.
    // If that piece fails, the 36 stay stored and counted.
    if (room > 0) {
      memcpy(last->m_pData + last->m_lSize, bytes, static_cast<size_t>(room));
      last->m_lSize = last->m_lCapacity;
      m_lTotal += static_cast<int32_t>(room);
      bytes += room;
      n -= room;
    }
  }
  // A first piece of at least the piece size is an exact copy, as with <<.
  return addPiece(bytes, n, expected) ? 1 : 0;
}

_Buffer* _Buffers::takeWhole() {
  if (m_lTotal <= 0) return nullptr;
  if (m_List.Count() == 1) {
    _Buffer* only = m_List.Head()->m_pNext->m_Value;
    if (!only || only->m_lSize != m_lTotal) return nullptr;
    // Drops the node but not the buffer, which now belongs to the caller.
    m_List.Flush();
    m_lTotal = 0;
    m_lTotalCapacity = 0;
    return only;
  }
  auto* joined = new (std::nothrow) _Buffer(*this);
  if (!joined || !joined->m_pData || joined->m_lSize != m_lTotal) {
    delete joined;
    return nullptr;
  }
  // The pieces go only after the join has succeeded, so for a moment both copies are in memory.
  empty();
  return joined;
}

char* _Buffers::room(long want, long& n, long expected) {
  n = 0;
  if (want <= 0 || m_lTotal >= INT32_MAX) return nullptr;
  _Buffer* last = m_List.Count() > 0 ? m_List.Tail()->m_pPrev->m_Value : nullptr;
  if (!last || !last->m_pData || last->m_lSize >= last->m_lCapacity) {
    long cap = want > m_lPieceSize ? want : m_lPieceSize;
    if (expected > cap) cap = expected;
    if (cap > INT32_MAX - m_lTotalCapacity) return nullptr;
    last = new (std::nothrow) _Buffer(cap);
    if (!last || !last->m_pData) {
      delete last;
      return nullptr;
    }
    preferHugePages(last->m_pData, static_cast<size_t>(cap));
    m_List.AddTail(last);
    m_lTotalCapacity += last->m_lCapacity;
  }
  long free = last->m_lCapacity - last->m_lSize;
  if (free > INT32_MAX - m_lTotal) free = INT32_MAX - m_lTotal;
  // May be less than `want`: with 36 bytes free and 100 wanted, n is 36. Nothing is counted until
  // commit(), so another room() before it would give the same place again.
  n = free < want ? free : want;
  return last->m_pData + last->m_lSize;
}

void _Buffers::commit(long n) {
  if (m_List.Count() == 0) return;
  _Buffer* last = m_List.Tail()->m_pPrev->m_Value;
  if (n > 0) {
    const long free = last->m_lCapacity - last->m_lSize;
    if (n > free) n = free;
    last->m_lSize += static_cast<int32_t>(n);
    m_lTotal += static_cast<int32_t>(n);
    return;
  }
  // A piece that already holds bytes stays, even when nothing was added to it.
  if (last->m_lSize > 0) return;
  m_lTotalCapacity -= last->m_lCapacity;
  delete last;
  // RemoveNode() is given the node before the one to remove.
  m_List.RemoveNode(m_List.Tail()->m_pPrev->m_pPrev);
}
