// One HTTP/1.0 exchange at a time: writes the request (through the proxy
// when one is configured), cuts the status line and header block from the
// incoming bytes, keeps the body, hands "Set-Cookie" lines to the cookie
// store, and reports every step to the job's callback. Redirections are
// reported like any status, never followed.
#pragma once

#include <initializer_list>
#include <string_view>

#include <cstdint>
#include <string>

#include "webbase/text/Buffer.h"
#include "webbase/net/HTTPHeader.h"
#include "webbase/net/HTTPPackage.h"
#include "webbase/net/TCPSocket.h"
#include "webbase/url/URL.h"

class _HTTPClient {
 public:
  // Bodies of a known length below this go into one buffer.
  static constexpr int32_t kBodyBufferLimit = 0x200000;
  static constexpr int32_t kBodyBufferMax = 0x3FFFFF;
  // A header block that grows past this without ending fails the request.
  static constexpr size_t kHeaderBlockCap = 64 * 1024;
  // Every receiver keeps the whole body, so a body above this fails (2003)
  // before it is stored.
  static constexpr int32_t kBodyCap = 64 * 1024 * 1024;

  _HTTPClient() = default;
  ~_HTTPClient();
  _HTTPClient(const _HTTPClient&) = delete;
  _HTTPClient& operator=(const _HTTPClient&) = delete;

  // 1 when the response was received to its end. Every event is delivered
  // from inside this call.
  int connect(const char* method, long jobId, _URL& url, _HTTPReqHeader& headers, _Buffer& body,
              HTTPJobCallBack callback, void* user);
  int initClientJob(long jobId, _URL& url, _HTTPReqHeader& headers, _Buffer& body);
  // The request bytes (the caller deletes them); null when out of memory.
  // The target is the pieces given, in order, written once straight into
  // the request: a target may be an address of 1 MiB.
  _Buffer* getReguestCommand(const char* method, std::initializer_list<std::string_view> target,
                             const String& headers, const _Buffer& body);
  int fnParserOfStatusLine(const String& line);
  void fnParserOfHeader(const String& block);
  int fnPartsCutter(const _Buffer& data);
  void httpMsgProc(void* dispatch, const _NetST& event);
  void fnInit();

  uint8_t m_fHeadersComplete = 0;
  int16_t m_nLastError = -1;
  _XBXTCPSocket m_Socket;
  _HTTPPackage* m_pResult = nullptr;

 private:
  int cutParts(const char* data, long n);
  void takeBody(const char* bytes, long n);
  // Adds body bytes to the body pieces; false when they would pass the cap
  // or cannot all be stored (the request is then made to fail).
  bool keepBody(const char* bytes, long n);
  // Makes the socket end the request with 2003.
  void refuseBody(int16_t error);
  // The diagnostic of a request the socket ended on a limit: a body refused
  // for its size or for want of storage, a late head, a slow body.
  void reportRefusal();
  void gatherHeader(const _NetST& event, _HTTPDispatch* dispatch);
  void deliver(_HTTPDispatch* dispatch);
  void releaseResult();

  // Bytes of a header block that has not ended yet.
  std::string m_HeaderBytes;
};
