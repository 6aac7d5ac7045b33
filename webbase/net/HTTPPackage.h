// The result record of one HTTP exchange, handed to the job's callback with
// every event. The client holds one reference; a receiver that keeps the
// record past its callback adds one there and drops it with deRef().
#pragma once

#include <atomic>
#include <cstdint>

#include "webbase/text/Buffer.h"
#include "webbase/net/HTTPHeader.h"
#include "webbase/text/String.h"

// Event codes of an exchange (the package's m_nEvent during a callback).
enum : int32_t {
  HTTP_EVT_DONE = 2001,
  HTTP_EVT_FAILED = 2003,
  HTTP_EVT_CONNECTED = 2004,
  HTTP_EVT_CONNECTING = 2005,
  HTTP_EVT_DATA = 2008,
  HTTP_EVT_SENDING = 2009,
  HTTP_EVT_HEADERS = 2020,
  HTTP_EVT_WAITING = 2021,
};

class _HTTPPackage {
 public:
  _HTTPPackage() = default;
  _HTTPPackage(const _HTTPPackage&) = delete;
  _HTTPPackage& operator=(const _HTTPPackage&) = delete;

  void addRef() { m_lCount.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference; the last one deletes the record.
  void deRef();

  // The body's size so far: of the whole buffer, or of the pieces.
  long bodySize() const { return m_pBody ? m_pBody->m_lSize : m_BodyPieces.m_lTotal; }
  // The body in one block, kept by the package from then on: a body that came
  // in one piece is taken over, not copied, and pieces are joined once. Null
  // when the body is empty or cannot be joined.
  const _Buffer* wholeBody();

  int32_t m_nContentType = -1;  // the receiver's own classification
  int32_t m_lJobId = 0;
  String m_Version;  // "HTTP/1.1"
  String m_Status;   // "200"
  String m_Reason;   // rest of the status line, with its line end
  _Buffers m_BodyPieces{1536};
  _HTTPResponseHeader m_Headers;
  _Buffer* m_pBody = nullptr;  // the whole body in one buffer, or null
  int32_t m_lReceived = 0;     // bytes in m_pBody
  int32_t m_lContentLength = 0;
  int32_t m_nBodyBuffer = 0;   // 1: the body goes into m_pBody
  // Shared between the job thread and receivers on other threads.
  std::atomic<int32_t> m_lCount{1};
  int32_t m_nEvent = 0;
  int32_t m_lTotal = 0;  // body bytes so far
  String m_URL;

 private:
  ~_HTTPPackage();
};

typedef void (*HTTPJobCallBack)(void* user, _HTTPPackage* package);

// A new NUL-terminated array copy (free with delete[]); null when it cannot
// be allocated.
char* Buffer2Char(const _Buffer& buffer);
char* String2Char(String text);
