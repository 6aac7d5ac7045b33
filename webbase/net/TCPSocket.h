// The TCP connection of the HTTP client: resolves the server name through a
// process-wide cache, connects, writes the request, and receives the
// response, reporting each step as an event. A stop flag, set from any
// thread, ends whatever is in progress without a further event.
#pragma once

#include <atomic>
#include <cstdint>

#include "toolkit/core/Mutex.h"
#include "webbase/text/Buffer.h"
#include "webbase/net/HTTPPackage.h"
#include "webbase/text/ObList.h"

class _HTTPClient;

// Error codes kept in the socket's last error.
enum : int16_t {
  TCP_ERR_INITIAL = 2500,
  TCP_ERR_NAME = 2501,
  TCP_ERR_CONNECT = 2502,
  TCP_ERR_SEND = 2504,
  TCP_ERR_RECEIVE = 2505,
  TCP_ERR_EMPTY_REQUEST = 2508,
  TCP_ERR_CONNECTED = 2509,
  TCP_ERR_STOPPED = 2510,
  TCP_ERR_BODY_TOO_LARGE = 2511,
  TCP_ERR_HEAD_DEADLINE = 2512,
  TCP_ERR_BODY_TOO_SLOW = 2513,
  TCP_ERR_NO_STORAGE = 2003,
};

// The event record handed to the socket's callback.
struct _NetST {
  int32_t m_lCount = 0;  // bytes received, for 2008
  int32_t m_nEvent = 0;
  _Buffer m_Data;        // the received bytes in piece mode
};

// What the socket is given as its callback's user value: the client, the
// job's callback and the job's user value. Idle ticks go straight to the
// job's callback.
struct _HTTPDispatch {
  _HTTPClient* m_pClient = nullptr;
  HTTPJobCallBack m_pfnCallback = nullptr;
  void* m_pUser = nullptr;
};

// One cached host name and its IPv4 address (first byte first).
class _N2ipNode : public _Object {
 public:
  _N2ipNode(const char* name, const unsigned char address[4]);
  ~_N2ipNode() override;
  _N2ipNode(const _N2ipNode&) = delete;
  _N2ipNode& operator=(const _N2ipNode&) = delete;

  char* m_pszName = nullptr;
  unsigned char m_Address[4] = {};
};

class _XBXTCPSocket {
 public:
  typedef void (*Callback)(void* user, const _NetST& event);

  static constexpr int kMaxCachedHosts = 20;
  static constexpr int kConnectTimeoutMs = 20000;
  static constexpr int kIdleTickMs = 2000;
  static constexpr int kIdleTicksToFail = 10;
  // Largest single receive, in both body modes.
  static constexpr int kReceiveChunk = 32768;

  // What every exchange must keep, however often bytes trickle in (the idle
  // ticks restart with each byte): the response head whole within headMs of
  // the request, then the body at minBodyBytesPerSecond or more, judged over
  // rateWindowMs at a time. Past either the request fails, so a server that
  // dawdles cannot hold a loader slot for ever.
  struct TimeLimits {
    int headMs;
    int rateWindowMs;
    int minBodyBytesPerSecond;
  };
  static constexpr TimeLimits kDefaultTimeLimits{30000, 10000, 256};
  // For every socket from its next request on (tests shorten them).
  static void setTimeLimits(const TimeLimits& limits);
  static TimeLimits timeLimits();

  _XBXTCPSocket() = default;
  ~_XBXTCPSocket();
  _XBXTCPSocket(const _XBXTCPSocket&) = delete;
  _XBXTCPSocket& operator=(const _XBXTCPSocket&) = delete;

  int srvConnect(const char* host, short port, Callback callback, void* user);
  int sndRequest(const _Buffer& request, _HTTPPackage* result, Callback callback, void* user);
  int fnSndReq(const _Buffer& request);
  long fnRevResponse(char* destination, long n, void* user, _HTTPPackage* result);
  int fnRevResponse(_Buffer& buffer, long& n, void* user, _HTTPPackage* result);
  int disConnect(Callback callback, void* user);

  // Lets the client end the exchange from inside a data event: the socket
  // then fails the request with this error (2003 is delivered).
  void fail(int16_t error) { m_nFailRequest = error; }
  // Lets the client have the rest of the body (after the header block)
  // received straight into its pieces, `cap` bytes at most: one byte more
  // fails the request with TCP_ERR_BODY_TOO_LARGE, and a piece that cannot
  // be had with TCP_ERR_NO_STORAGE (2003 is delivered either way).
  void receiveInto(_Buffers* pieces, int32_t cap) {
    m_pBodyPieces = pieces;
    m_lBodyCap = cap;
  }
  bool receivesIntoPieces() const { return m_pBodyPieces != nullptr; }
  // Told by the client once the response head is whole: from then on the
  // body's rate is what counts.
  void headComplete();

  static int mfxSearchN2ip(unsigned char* address, const char* host);
  static int mfxDeleteNodeOfN2ip(const char* host);
  static int mfxInitn2ipTbl();
  static int mfxReleasen2ipTbl();

  std::atomic<uint8_t> m_fStop{0};
  int32_t m_nSocket = -1;
  int16_t m_nLastError = TCP_ERR_INITIAL;
  _NetST m_NetST;

  // Newest first, at most kMaxCachedHosts; kept only between
  // mfxInitn2ipTbl and mfxReleasen2ipTbl.
  static _ObList sm_n2ipNodeList;
  // Guards the list; made before main() and never freed, so a socket still
  // connecting when the application "LOADER" ends never meets a freed lock.
  static _Mutex* const sm_pMtxn2ip;

 private:
  bool stopped() const { return m_fStop.load() != 0; }
  void deliver(Callback callback, void* user, int32_t event);
  void closeSocket();
  // Failure to connect: record; unless stopped, 2003 and the host's cached
  // address forgotten (it may be what failed).
  int failConnect(Callback callback, void* user, const char* host, int16_t error);
  // Failure of the request: close, record, and 2003 unless stopped.
  int failRequest(Callback callback, void* user, int16_t error);
  int stopRequest();
  // Waits for data in ticks; false when the wait failed, timed out or was
  // stopped (the error is recorded).
  bool waitReadable(void* user, _HTTPPackage* result);

  // One receive into the body pieces: the count, 0 at the end, or -1 with
  // the error recorded.
  long receiveIntoPieces(void* user, _HTTPPackage* result);
  // False, with the error recorded, once the head is late or the body slow.
  bool withinTimeLimits();

  int16_t m_nFailRequest = 0;
  _Buffers* m_pBodyPieces = nullptr;
  int32_t m_lBodyCap = 0;
  TimeLimits m_Limits = kDefaultTimeLimits;
  uint64_t m_uRequestStart = 0;
  bool m_fHeadDone = false;
  // Whether the socket has been readable since the request was sent.
  bool m_fAnswered = false;
  // The current window of the body's rate and the bytes received in it.
  uint64_t m_uWindowStart = 0;
  long m_lWindowBytes = 0;
  // 1 while the cache is set up; guarded by sm_pMtxn2ip.
  static bool sm_fCacheOn;
};
