// Growable byte buffers. `_Buffer` carries request texts, received socket
// data and response bodies; `_Buffers` collects data of unknown length as a
// list of pieces so nothing already received is copied again until the
// pieces are joined with `_Buffer(_Buffers&)`.
//
// A buffer marked with setFlag() gives its storage to the String made by
// `operator String` instead of copying it: that is how a whole response body
// reaches the browser without a second copy. Such a buffer is allocated with
// one byte more than it holds, for the NUL.
#pragma once

#include <cstdint>

#include "toolkit/core/DList.h"
#include "webbase/text/String.h"

class _Buffers;

class _Buffer {
 public:
  explicit _Buffer(long n = 0);
  _Buffer(const void* bytes, long n);
  _Buffer(const _Buffer& other);
  explicit _Buffer(_Buffers& pieces);
  ~_Buffer();

  _Buffer& operator=(long n);
  _Buffer& operator=(const _Buffer& other);

  // Clamps n to 0 .. capacity.
  int setSize(long n);
  int setFlag();
  // Appends n bytes, growing to exactly the needed size. 0 when memory runs
  // out (the buffer is then unchanged).
  int addData(const void* bytes, long n);
  // Drops the storage and allocates n bytes (none for n <= 0). 0 on failure.
  int init(long n);
  // As init, with storage from the picture store for the sizes it keeps: a
  // body the size of a picture comes and goes with each picture, and fresh
  // storage of that size costs a page fault per 4 KiB received. Such
  // storage is copied, not handed over, by operator String.
  int initStored(long n);

  operator String();

  // Read and written directly by the buffer's users.
  int32_t m_lSize = 0;      // bytes in use
  int32_t m_lCapacity = 0;  // bytes of storage
  int32_t m_nFlag = 0;      // 1: hand the storage over to a String
  char* m_pData = nullptr;

 private:
  bool m_fStored = false;  // m_pData came from the picture store

  void freeStorage();
  // Frees m_pData the way it was allocated (and nothing else).
  void releaseData();
  // Replaces the storage by n fresh bytes; false (and no storage) on failure.
  bool allocate(long n);
};

class _Buffers {
 public:
  // The HTTP and FTP clients collect in pieces of 1536 bytes.
  explicit _Buffers(long pieceSize = 1536);
  ~_Buffers();
  _Buffers(const _Buffers&) = delete;
  _Buffers& operator=(const _Buffers&) = delete;

  // Appends an exact-size copy of b as a new piece (nothing for an empty b).
  _Buffers& operator<<(const _Buffer& b);
  // Appends b's bytes, filling the last piece before making a new one.
  _Buffers& operator+=(const _Buffer& b);
  // Appends n bytes as operator+= does: 1 when all of them were stored, 0
  // when some had to be dropped (no storage for a piece, or the totals would
  // pass their 32 bits). A new piece has room for `expected` bytes when that
  // is more (what the caller knows is still to come, these bytes included),
  // so a body of known length can stay in one piece.
  int add(const void* bytes, long n, long expected = 0);
  // Room for up to `want` more bytes straight after the stored ones, so a
  // receiver can write into the pieces without a buffer in between: the
  // free end of the last piece, or else a new piece of the largest of the
  // piece size, `want` and `expected` (what the receiver knows is still to
  // come). `n` gets the room's size. Null when no piece can be had (or the
  // totals would pass their 32 bits).
  char* room(long want, long& n, long expected = 0);
  // Counts n bytes written into the room; a new piece left empty is removed.
  void commit(long n);
  // Deletes every piece.
  void empty();
  // All bytes as one buffer, the pieces left empty: the only piece itself
  // when there is one (no copy), else a joined copy as `_Buffer(_Buffers&)`
  // makes it. Null (the pieces untouched) when there are no bytes or they
  // cannot be joined. The caller deletes the buffer.
  _Buffer* takeWhole();

  int32_t m_lTotal = 0;          // sum of the pieces' sizes
  int32_t m_lTotalCapacity = 0;  // sum of the capacities of pieces added
  int32_t m_lPieceSize;
  DList<_Buffer*> m_List;

 private:
  // Stores bytes in a new piece of at least the piece size and `expected`;
  // false when it cannot be allocated.
  bool addPiece(const char* bytes, long n, long expected);
};
