/*
 * Carries one HTTP exchange over a TCP socket: srvConnect() turns the host into an address and
 * connects, then sndRequest() writes the request and receives until the body is complete or the
 * peer closes. Progress goes to the caller's callback as events in m_NetST, while the bytes land
 * in m_NetST.m_Data, a body buffer or body pieces. Resolved addresses are kept in one static list
 * guarded by sm_pMtxn2ip. The stop flag is tested between steps, and once it is seen the call ends
 * without a further event.
 */
#include "webbase/net/TCPSocket.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/Clock.h"
#include "toolkit/device/Socket.h"

_ObList _XBXTCPSocket::sm_n2ipNodeList;
_Mutex* const _XBXTCPSocket::sm_pMtxn2ip = new _Mutex();
bool _XBXTCPSocket::sm_fCacheOn = false;

namespace {

// The stop flag is looked at this often while a receive waits.
constexpr int kStopPollMs = 100;

// Limits for the whole process, atomic because requests on other threads read them; sndRequest()
// copies them, so a change takes effect with the next request.
std::atomic<int> s_headMs{_XBXTCPSocket::kDefaultTimeLimits.headMs};
std::atomic<int> s_rateWindowMs{_XBXTCPSocket::kDefaultTimeLimits.rateWindowMs};
std::atomic<int> s_minBodyRate{_XBXTCPSocket::kDefaultTimeLimits.minBodyBytesPerSecond};

// The caller holds sm_pMtxn2ip, and may use the node only while holding it, since another thread
// can delete it afterwards.
_N2ipNode* findCached(const char* host) {
  void* pos = _XBXTCPSocket::sm_n2ipNodeList.m_pFirst;
  while (pos) {
    auto* node = static_cast<_N2ipNode*>(_XBXTCPSocket::sm_n2ipNodeList.getNext(pos));
    if (node && strcmp(node->m_pszName, host) == 0) return node;
  }
  return nullptr;
}

void emptyCache() {
  while (_Object* o = _XBXTCPSocket::sm_n2ipNodeList.removeHead()) delete o;
}

}  // namespace

_N2ipNode::_N2ipNode(const char* name, const unsigned char address[4]) {
  const size_t n = strlen(name);
  m_pszName = new char[n + 1];
  memcpy(m_pszName, name, n + 1);
  memcpy(m_Address, address, 4);
}

_N2ipNode::~_N2ipNode() { delete[] m_pszName; }

_XBXTCPSocket::~_XBXTCPSocket() { closeSocket(); }

void _XBXTCPSocket::setTimeLimits(const TimeLimits& limits) {
  s_headMs = limits.headMs;
  s_rateWindowMs = limits.rateWindowMs;
  s_minBodyRate = limits.minBodyBytesPerSecond;
}

_XBXTCPSocket::TimeLimits _XBXTCPSocket::timeLimits() {
  return TimeLimits{s_headMs.load(), s_rateWindowMs.load(), s_minBodyRate.load()};
}

// Ends the head deadline and opens the first rate window. The byte count restarts at 0, so bytes
// received before this call do not count towards the body's rate.
void _XBXTCPSocket::headComplete() {
  m_fHeadDone = true;
  m_uWindowStart = platform::monotonicMs();
  m_lWindowBytes = 0;
}

// Until headComplete() the whole wait is measured from the start of the request; after it, the
// rate is judged once per window. A false result leaves the reason in m_nLastError.
bool _XBXTCPSocket::withinTimeLimits() {
  const uint64_t now = platform::monotonicMs();
  if (!m_fHeadDone) {
    if (now - m_uRequestStart < static_cast<uint64_t>(m_Limits.headMs)) return true;
    m_nLastError = TCP_ERR_HEAD_DEADLINE;
    return false;
  }
  const uint64_t span = now - m_uWindowStart;
  if (span < static_cast<uint64_t>(m_Limits.rateWindowMs)) return true;
  // The demand follows the time really elapsed, not the nominal window. At 100 bytes per second
  // and a span of 1500 ms it is 150 bytes; multiplying before dividing keeps the part second.
  const uint64_t needed = static_cast<uint64_t>(m_Limits.minBodyBytesPerSecond) * span / 1000;
  if (static_cast<uint64_t>(m_lWindowBytes) < needed) {
    m_nLastError = TCP_ERR_BODY_TOO_SLOW;
    return false;
  }
  m_uWindowStart = now;
  m_lWindowBytes = 0;
  return true;
}

int _XBXTCPSocket::mfxInitn2ipTbl() {
  _MutexHold hold(*sm_pMtxn2ip);
  emptyCache();
  sm_fCacheOn = true;
  return 1;
}

int _XBXTCPSocket::mfxReleasen2ipTbl() {
  _MutexHold hold(*sm_pMtxn2ip);
  emptyCache();
  sm_fCacheOn = false;
  return 1;
}

int _XBXTCPSocket::mfxSearchN2ip(unsigned char* address, const char* host) {
  if (!address || !host || !*host) return 0;
  {
    _MutexHold hold(*sm_pMtxn2ip);
    if (_N2ipNode* hit = sm_fCacheOn ? findCached(host) : nullptr) {
      memcpy(address, hit->m_Address, 4);
      return 1;
    }
  }
  // A slow look-up must not hold up the jobs whose hosts are cached, so it
  // runs outside the lock.
  unsigned char found[4];
  // The look-up writes to a local array, so the caller's address stays untouched when it fails.
  if (zelName2ip(found, host) != 1) return 0;
  memcpy(address, found, 4);
  _MutexHold hold(*sm_pMtxn2ip);
  // Without a cache set up there is nothing to remember; another job may
  // have cached the name meanwhile.
  if (!sm_fCacheOn || findCached(host)) return 1;
  auto* node = new (std::nothrow) _N2ipNode(host, found);
  // The address is already with the caller, so failing to remember it is no failure.
  if (!node) return 1;
  // New names go to the head and a hit does not move its node, so the one dropped from the tail is
  // the one added longest ago, not the least used.
  sm_n2ipNodeList.addHead(node);
  if (sm_n2ipNodeList.m_nCount > kMaxCachedHosts) delete sm_n2ipNodeList.removeTail();
  return 1;
}

// Forgets a host so that its next connect looks the name up afresh. Returns 1 only when a node was
// removed.
int _XBXTCPSocket::mfxDeleteNodeOfN2ip(const char* host) {
  if (!host) return 0;
  _MutexHold hold(*sm_pMtxn2ip);
  _N2ipNode* node = findCached(host);
  if (!node) return 0;
  sm_n2ipNodeList.removeObj(node);
  delete node;
  return 1;
}

void _XBXTCPSocket::deliver(Callback callback, void* user, int32_t event) {
  m_NetST.m_nEvent = event;
  if (callback) callback(user, m_NetST);
}

// A socket of -1 means none is open, which makes repeated calls harmless; the destructor relies on
// this after a request has closed it.
void _XBXTCPSocket::closeSocket() {
  if (m_nSocket != -1) zelTCP_close(m_nSocket);
  m_nSocket = -1;
}

int _XBXTCPSocket::disConnect(Callback /*callback*/, void* /*user*/) {
  closeSocket();
  return 1;
}

// Reports HTTP_EVT_CONNECTING, then either HTTP_EVT_CONNECTED or HTTP_EVT_FAILED. A stop is
// answered with 0 before the connect begins.
int _XBXTCPSocket::srvConnect(const char* host, short port, Callback callback, void* user) {
  if (stopped()) {
    m_nLastError = TCP_ERR_STOPPED;
    return 0;
  }
  deliver(callback, user, HTTP_EVT_CONNECTING);
  unsigned char addr[4];
  if (!mfxSearchN2ip(addr, host)) return failConnect(callback, user, host, TCP_ERR_NAME);
  char text[16];
  snprintf(text, sizeof text, "%u.%u.%u.%u", addr[0], addr[1], addr[2], addr[3]);
  // Asked again because the name look-up may have taken long.
  if (stopped()) {
    m_nLastError = TCP_ERR_STOPPED;
    return 0;
  }
  // A socket that is already open is left as it is; the new connect is refused.
  if (m_nSocket != -1) {
    m_nLastError = TCP_ERR_CONNECTED;
    deliver(callback, user, HTTP_EVT_FAILED);
    mfxDeleteNodeOfN2ip(host);
    return 0;
  }
  m_nSocket = zelTCP_openWithin(text, static_cast<uint16_t>(port), kConnectTimeoutMs, &m_fStop);
  // Any negative result is stored as -1, the one value closeSocket() takes for "no socket".
  if (m_nSocket < 0) {
    m_nSocket = -1;
    return failConnect(callback, user, host, TCP_ERR_CONNECT);
  }
  // A stop that comes during a successful connect still returns 1, only without the event;
  // sndRequest() then sees the flag first and closes the socket.
  if (!stopped()) deliver(callback, user, HTTP_EVT_CONNECTED);
  return 1;
}

int _XBXTCPSocket::fnSndReq(const _Buffer& request) {
  if (request.m_lSize <= 0 || !request.m_pData) {
    m_nLastError = TCP_ERR_EMPTY_REQUEST;
    return 0;
  }
  // A partial write counts as a failure.
  if (zelTCP_write(m_nSocket, request.m_pData, request.m_lSize) != request.m_lSize) {
    m_nLastError = TCP_ERR_SEND;
    return 0;
  }
  return 1;
}

// Waits in short polls until the socket can be read. It gives up on a stop, a broken time limit, a
// poll error or kIdleTicksToFail idle ticks in a row; the ticks start from 0 in each call, so
// arriving data ends the count.
bool _XBXTCPSocket::waitReadable(void* user, _HTTPPackage* result) {
  int ticks = 0;
  uint64_t tickStart = platform::monotonicMs();
  for (;;) {
    if (stopped()) break;
    if (!withinTimeLimits()) return false;
    pollfd p{m_nSocket, POLLIN, 0};
    const int ready = poll(&p, 1, kStopPollMs);
    // A signal cut the poll short; going round again repeats the stop and limit tests first.
    if (ready < 0 && errno == EINTR) continue;
    if (stopped()) break;
    if (ready < 0) {
      m_nLastError = TCP_ERR_RECEIVE;
      return false;
    }
    // An error or hang-up also makes the socket ready; the receive that follows reports it.
    if (ready > 0) return true;
    if (platform::monotonicMs() - tickStart < static_cast<uint64_t>(kIdleTickMs)) continue;
    tickStart = platform::monotonicMs();
    // Here `user` is taken to be an _HTTPDispatch, while other steps only pass it on to the
    // callback, so a caller must give one or null.
    auto* dispatch = static_cast<_HTTPDispatch*>(user);
    if (dispatch && dispatch->m_pfnCallback && result) {
      // The package's own event is put back after the call, so HTTP_EVT_WAITING is seen only
      // inside this callback.
      const int32_t saved = result->m_nEvent;
      result->m_nEvent = HTTP_EVT_WAITING;
      dispatch->m_pfnCallback(dispatch->m_pUser, result);
      result->m_nEvent = saved;
    }
    if (++ticks >= kIdleTicksToFail) {
      m_nLastError = TCP_ERR_RECEIVE;
      return false;
    }
  }
  // On a stop the connection is shut down but the descriptor stays open; stopRequest() closes it
  // and replaces the error with TCP_ERR_STOPPED.
  shutdown(m_nSocket, SHUT_RDWR);
  m_nLastError = TCP_ERR_RECEIVE;
  return false;
}

// Returns the number of bytes received, 0 when the peer has closed, or -1 with m_nLastError set.
long _XBXTCPSocket::fnRevResponse(char* destination, long n, void* user, _HTTPPackage* result) {
  // Checked here as well as in waitReadable(), because a steady trickle of bytes may never reach
  // the wait.
  if (!withinTimeLimits()) return -1;
  // Bytes already waiting are taken at once; only an empty socket is waited
  // on (a body streaming in then costs one call per receive, not two). Until
  // the server has answered at all, the socket is as good as always empty.
  if (!stopped() && m_fAnswered) {
    const ssize_t got = recv(m_nSocket, destination, static_cast<size_t>(n), MSG_DONTWAIT);
    if (got > 0) m_lWindowBytes += static_cast<long>(got);
    if (got >= 0) return static_cast<long>(got);
    // An empty socket or an interrupted call is no error; both go on to the wait below.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      m_nLastError = TCP_ERR_RECEIVE;
      return -1;
    }
  }
  if (!waitReadable(user, result)) return -1;
  m_fAnswered = true;
  for (;;) {
    const ssize_t got = recv(m_nSocket, destination, static_cast<size_t>(n), 0);
    if (got > 0) m_lWindowBytes += static_cast<long>(got);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) break;
  }
  m_nLastError = TCP_ERR_RECEIVE;
  return -1;
}

// Fills the buffer from its start, replacing what it held. A closed connection is a success with n
// at 0; on failure n is -1 and the result 0.
int _XBXTCPSocket::fnRevResponse(_Buffer& buffer, long& n, void* user, _HTTPPackage* result) {
  n = -1;
  if (!buffer.m_pData || buffer.m_lCapacity <= 0) return 0;
  const long got = fnRevResponse(buffer.m_pData, buffer.m_lCapacity, user, result);
  if (got < 0) return 0;
  buffer.setSize(got);
  n = got;
  return 1;
}

// Drops the cached address, which may be the cause of the failure, so the next try resolves the
// host again. After a stop the address is kept and no event is sent.
int _XBXTCPSocket::failConnect(Callback callback, void* user, const char* host, int16_t error) {
  m_nLastError = error;
  if (stopped()) return 0;
  deliver(callback, user, HTTP_EVT_FAILED);
  mfxDeleteNodeOfN2ip(host);
  return 0;
}

// The socket is closed and the receive buffer reset before the callback hears of the failure, so
// the callback finds no data there.
int _XBXTCPSocket::failRequest(Callback callback, void* user, int16_t error) {
  closeSocket();
  m_NetST.m_Data.init(0);
  m_nLastError = error;
  if (!stopped()) deliver(callback, user, HTTP_EVT_FAILED);
  return 0;
}

int _XBXTCPSocket::stopRequest() {
  closeSocket();
  m_NetST.m_Data.init(0);
  m_nLastError = TCP_ERR_STOPPED;
  return 0;
}

// Receives straight into the body pieces, at most up to m_lBodyCap in total. m_pBodyPieces must be
// set. Results are those of fnRevResponse(), with -1 also for a body over the cap or no storage.
long _XBXTCPSocket::receiveIntoPieces(void* user, _HTTPPackage* result) {
  _Buffers& pieces = *m_pBodyPieces;
  const long left = static_cast<long>(m_lBodyCap) - pieces.m_lTotal;
  if (left <= 0) {
    // The cap is reached: the body must end here, and one more byte says
    // it does not. That byte goes to the receive buffer, never the pieces.
    const long got = fnRevResponse(m_NetST.m_Data.m_pData, 1, user, result);
    if (got <= 0) return got;
    m_nLastError = TCP_ERR_BODY_TOO_LARGE;
    return -1;
  }
  // A body of known length gets one piece for all that is still to come.
  long expected = result && result->m_lContentLength > 0 ? result->m_lContentLength - pieces.m_lTotal : 0;
  // With 5000 bytes announced and 2000 held, 3000 are expected; if the cap leaves only 1000, the
  // request for room is cut to that.
  if (expected > left) expected = left;
  long room = 0;
  char* at = pieces.room(left < kReceiveChunk ? left : kReceiveChunk, room, expected);
  if (!at) {
    m_nLastError = TCP_ERR_NO_STORAGE;
    return -1;
  }
  // What follows a body of known length is not taken into it.
  if (expected > 0 && room > expected) room = expected;
  const long got = fnRevResponse(at, room, user, result);
  // Committed even when nothing came, with 0, so that only received bytes count towards the total.
  pieces.commit(got > 0 ? got : 0);
  return got;
}

// Sends the request and runs the receive loop, returning 1 for a complete answer and 0 otherwise.
// After each receive and each data event a stop is tested before the result, so a receive broken
// off by a stop is not reported as a failure.
int _XBXTCPSocket::sndRequest(const _Buffer& request, _HTTPPackage* result, Callback callback,
                              void* user) {
  if (stopped()) return stopRequest();
  // One copy for the whole request, so limits changed meanwhile do not alter a running one.
  m_Limits = timeLimits();
  m_uRequestStart = platform::monotonicMs();
  m_fHeadDone = false;
  m_fAnswered = false;
  deliver(callback, user, HTTP_EVT_SENDING);
  if (!fnSndReq(request)) return failRequest(callback, user, m_nLastError);
  if (stopped()) return stopRequest();
  // Piece-mode receives take up to the same chunk as body-buffer ones.
  if (!m_NetST.m_Data.init(kReceiveChunk)) {
    closeSocket();
    m_nLastError = TCP_ERR_NO_STORAGE;
    return 0;
  }
  m_nFailRequest = 0;
  // Starts without pieces, so the first bytes go to m_NetST.m_Data. The target is chosen anew on
  // each pass, which lets a data callback redirect the body once it knows the head.
  m_pBodyPieces = nullptr;
  for (;;) {
    if (result && result->m_nBodyBuffer && result->m_pBody) {
      _Buffer* body = result->m_pBody;
      const long left = static_cast<long>(result->m_lContentLength) - result->m_lReceived;
      if (left <= 0) break;
      // Never asks for more than the announced length still lacks; the body buffer must have room
      // for m_lContentLength bytes.
      const long want = left < kReceiveChunk ? left : kReceiveChunk;
      const long got = fnRevResponse(body->m_pData + result->m_lReceived, want, user, result);
      if (stopped()) return stopRequest();
      if (got < 0) return failRequest(callback, user, m_nLastError);
      if (got == 0) {
        // Fewer bytes than announced: the body is not whole.
        if (result->m_lReceived < result->m_lContentLength) return failRequest(callback, user, TCP_ERR_RECEIVE);
        break;
      }
      result->m_lReceived += static_cast<int32_t>(got);
      result->m_lTotal = result->m_lReceived;
      body->setSize(result->m_lReceived);
      // The receive that completes the body sends no HTTP_EVT_DATA; HTTP_EVT_DONE follows
      // directly.
      if (result->m_lReceived >= result->m_lContentLength) break;
      m_NetST.m_lCount = static_cast<int32_t>(got);
      deliver(callback, user, HTTP_EVT_DATA);
      if (stopped()) return stopRequest();
      // A nonzero m_nFailRequest after the event fails the request with that code.
      if (m_nFailRequest) return failRequest(callback, user, m_nFailRequest);
    } else {
      long n = 0;
      if (m_pBodyPieces) {
        n = receiveIntoPieces(user, result);
        if (stopped()) return stopRequest();
        if (n < 0) return failRequest(callback, user, m_nLastError);
        // The bytes went to the pieces, so the receive buffer is shown empty; m_lCount still gives
        // their number.
        m_NetST.m_Data.setSize(0);
      } else {
        const int ok = fnRevResponse(m_NetST.m_Data, n, user, result);
        if (stopped()) return stopRequest();
        if (!ok) return failRequest(callback, user, m_nLastError);
      }
      const bool announced = result && result->m_lContentLength > 0;
      if (n == 0) {
        // A close ends a body of unknown length normally, but before the announced length is
        // reached it means a cut-off body.
        if (announced && result->m_BodyPieces.m_lTotal < result->m_lContentLength)
          return failRequest(callback, user, TCP_ERR_RECEIVE);
        break;
      }
      m_NetST.m_lCount = static_cast<int32_t>(n);
      deliver(callback, user, HTTP_EVT_DATA);
      if (stopped()) return stopRequest();
      if (m_nFailRequest) return failRequest(callback, user, m_nFailRequest);
      // A body of known length is complete once all of it is here, whether
      // or not the server closes.
      if (result && result->m_lContentLength > 0 && !result->m_nBodyBuffer &&
          result->m_BodyPieces.m_lTotal >= result->m_lContentLength)
        break;
    }
  }
  // The connection serves one request, so another needs srvConnect() first. The receive buffer is
  // reset before HTTP_EVT_DONE, whose callback therefore has to take the body from elsewhere.
  closeSocket();
  m_NetST.m_Data.init(0);
  if (!stopped()) deliver(callback, user, HTTP_EVT_DONE);
  return 1;
}
