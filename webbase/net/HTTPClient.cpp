/*
 * Runs one HTTP/1.0 request and turns the socket's events into calls of the caller's callback with
 * a growing result package. connect prepares package and headers, opens the connection, sends the
 * request and frees its helpers; socketEvent leads the events to httpMsgProc. Until the header
 * block is whole, gatherHeader collects bytes and cutParts splits them into status line, headers
 * and first body bytes; after that the body goes into one buffer or into pieces. m_pResult and
 * m_fHeadersComplete carry the state between events.
 */
#include "webbase/net/HTTPClient.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "webbase/net/CookieStore.h"
#include "webbase/net/ProxySettings.h"
#include "webbase/text/StdTool.h"

namespace {

constexpr int16_t kNotHttp = 9999;
constexpr int16_t kNoDispatch = 2508;
constexpr int16_t kHeaderIncomplete = 1;

void socketEvent(void* user, const _NetST& event) {
  auto* dispatch = static_cast<_HTTPDispatch*>(user);
  if (dispatch && dispatch->m_pClient) dispatch->m_pClient->httpMsgProc(dispatch, event);
}

String toString(const std::string& s) { return String(s.data(), 0, static_cast<long>(s.size())); }

std::string text(const String& s) {
  return s.data() ? std::string(s.data(), static_cast<size_t>(s.length())) : std::string();
}

// Only s is folded, so prefix has to be given in lower case.
bool startsNoCase(const std::string& s, const char* prefix) {
  const size_t n = strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

_HTTPClient::~_HTTPClient() {
  releaseResult();
  m_Socket.disConnect(nullptr, nullptr);
  m_Socket.m_NetST.m_Data.init(0);
}

void _HTTPClient::releaseResult() {
  // Only this client's reference is dropped. The null pointer afterwards makes httpMsgProc ignore
  // events that still arrive.
  if (m_pResult) m_pResult->deRef();
  m_pResult = nullptr;
}

void _HTTPClient::fnInit() { m_fHeadersComplete = 0; }

// Sets slots in the caller's header object, so it has to run before getFullHeader. The length line
// is set only for a body with bytes, the cookie line only when getCookie finds a pair for the
// address.
int _HTTPClient::initClientJob(long jobId, _URL& url, _HTTPReqHeader& headers, _Buffer& body) {
  releaseResult();
  m_pResult = new _HTTPPackage();
  m_pResult->m_lJobId = static_cast<int32_t>(jobId);
  if (_SchemePart* part = url.getPart()) m_pResult->m_URL = part->getCompleteURL();
  if (body.m_lSize > 0) {
    headers.setSlot(_HTTPReqHeader::kContentLength,
                    toString("Content-length: " + std::to_string(body.m_lSize)));
  }
  const String cookies = getCookie(url);
  if (!cookies.isEmpty()) {
    headers.setSlot(_HTTPReqHeader::kCookie, toString("Cookie: " + text(cookies)));
  }
  fnInit();
  return 1;
}

_Buffer* _HTTPClient::getReguestCommand(const char* method, std::initializer_list<std::string_view> target,
                                        const String& headers, const _Buffer& body) {
  const std::string_view verb = method ? method : "";
  const std::string_view headerText =
      headers.data() ? std::string_view(headers.data(), static_cast<size_t>(headers.length())) : std::string_view();
  const std::string_view version = " HTTP/1.0\r\n";
  const long bodySize = body.m_lSize > 0 && body.m_pData ? body.m_lSize : 0;
  // The size has to be exact because put copies without checking for room: for GET and "/a" it is
  // 3 + 1 + 2 + 11, then the header text, 2 and the body. A piece added below has to be counted
  // here too. The caller owns the buffer; null means no storage.
  size_t size = verb.size() + 1 + version.size() + headerText.size() + 2 + static_cast<size_t>(bodySize);
  for (std::string_view piece : target) size += piece.size();
  auto* request = new (std::nothrow) _Buffer();
  if (!request) return nullptr;
  if (!request->init(static_cast<long>(size))) {
    delete request;
    return nullptr;
  }
  char* at = request->m_pData;
  auto put = [&at](std::string_view piece) {
    if (!piece.empty()) memcpy(at, piece.data(), piece.size());
    at += piece.size();
  };
  put(verb);
  put(" ");
  for (std::string_view piece : target) put(piece);
  put(version);
  put(headerText);
  // The empty line that ends the block, so the header text has to bring the line end of its own
  // last line.
  put("\r\n");
  if (bodySize > 0) put(std::string_view(body.m_pData, static_cast<size_t>(bodySize)));
  request->setSize(static_cast<long>(size));
  return request;
}

int _HTTPClient::connect(const char* method, long jobId, _URL& url, _HTTPReqHeader& headers,
                         _Buffer& body, HTTPJobCallBack callback, void* user) {
  _HTTPSchemePart* part = url.getHTTPPart();
  const char* urlHost = part && part->host() ? part->host() : "";
  const bool viaProxy =
      _ProxyInfor::m_fUseproxy.load() != 0 && !_ProxyInfor::msfxn_cmpDmnNameList(urlHost);
  if (url.getType() != URL_TYPE_HTTP || !part) {
    m_nLastError = kNotHttp;
    return 0;
  }
  // The package has to exist before srvConnect, since httpMsgProc drops events while there is
  // none.
  initClientJob(jobId, url, headers, body);
  auto* dispatch = new (std::nothrow) _HTTPDispatch{this, callback, user};
  if (!dispatch) {
    m_nLastError = kNoDispatch;
    return 0;
  }
  std::string host;
  int port;
  if (viaProxy) {
    host = _ProxyInfor::m_szProxyserver;
    port = StdTool::atoi(_ProxyInfor::m_szProxyport, _ProxyInfor::kPortChars);
  } else {
    host = urlHost;
    const char* portText = part->port() ? part->port() : "";
    port = StdTool::atoi(portText, static_cast<long>(strlen(portText)));
  }
  if (!m_Socket.srvConnect(host.c_str(), static_cast<short>(port), socketEvent, dispatch)) {
    m_nLastError = m_Socket.m_nLastError;
    delete dispatch;
    return 0;
  }
  auto view = [](const char* text) { return std::string_view(text ? text : ""); };
  const std::string_view query = view(part->query());
  m_HeaderBytes.clear();
  String headerText = headers.getFullHeader();
  // A proxy needs the whole address to know where to go, the server itself only path and query:
  // "/a" and "x=1" give "GET /a?x=1 HTTP/1.0".
  _Buffer* request =
      viaProxy ? getReguestCommand(method, {view(part->complete())}, headerText, body)
               : getReguestCommand(method, {view(part->path()), query.empty() ? "" : "?", query}, headerText, body);
  int result = 0;
  if (!request) {
    m_nLastError = kNoDispatch;
  } else {
    result = m_Socket.sndRequest(*request, m_pResult, socketEvent, dispatch);
    if (!result) m_nLastError = m_Socket.m_nLastError;
    // A connection that ended before the header block did was reported as
    // 2003, so it is no success either.
    if (result && !m_fHeadersComplete) result = 0;
  }
  // Closing is given the dispatch for its events, so the dispatch is freed only afterwards.
  m_Socket.disConnect(socketEvent, dispatch);
  delete request;
  delete dispatch;
  return result;
}

// "HTTP/1.1 200 OK" has blanks at 8 and 12, which gives "HTTP/1.1", "200" and the rest as the
// reason. Without a blank, or with nothing after it, the result is 0 and the package is left as it
// was.
int _HTTPClient::fnParserOfStatusLine(const String& line) {
  const std::string s = text(line);
  const size_t first = s.find(' ', 1);
  if (first == std::string::npos) return 0;
  const size_t second = s.find(' ', first + 1);
  if (second == std::string::npos) {
    // The reason phrase may be left out ("HTTP/1.1 200"): the code then runs
    // to the line end, and the header lines after it still count.
    const size_t end = s.find_first_of("\r\n", first + 1);
    const std::string status = s.substr(first + 1, end == std::string::npos ? std::string::npos : end - first - 1);
    if (status.empty()) return 0;
    m_pResult->m_Version = toString(s.substr(0, first));
    m_pResult->m_Status = toString(status);
    m_pResult->m_Reason = String();
    return 1;
  }
  m_pResult->m_Version = toString(s.substr(0, first));
  m_pResult->m_Status = toString(s.substr(first + 1, second - first - 1));
  m_pResult->m_Reason = toString(s.substr(second + 1));
  return 1;
}

void _HTTPClient::fnParserOfHeader(const String& block) {
  const std::string s = text(block);
  size_t pos = 0;
  // Each turn takes one line: the name runs to the first ":", the value to the line feed, less the
  // CR and one leading blank. Later colons stay in the value, as in "Date: 10:18:14". The closing
  // empty line holds no ":" and ends the loop.
  for (;;) {
    const size_t colon = s.find(':', pos);
    if (colon == std::string::npos || colon == pos) return;
    size_t valueStart = colon + 1;
    if (valueStart < s.size() && s[valueStart] == ' ') ++valueStart;
    const size_t lf = s.find('\n', valueStart);
    if (lf == std::string::npos) return;
    size_t valueEnd = lf;
    if (valueEnd > valueStart && s[valueEnd - 1] == '\r') --valueEnd;
    const std::string name = s.substr(pos, colon - pos);
    const std::string value = s.substr(valueStart, valueEnd - valueStart);
    // With the length check the prefix test is a full comparison, so "Set-Cookie2" stays an
    // ordinary header. Cookies go to the store with the request's address, for the domain check,
    // and not into m_Headers.
    if (name.size() == 10 && startsNoCase(name, "set-cookie")) {
      _URL url(m_pResult->m_URL);
      setCookie(url, toString(value));
    } else {
      auto* line = new (std::nothrow) tagStructOfHeader();
      if (line) {
        line->name = toString(name);
        line->value = toString(value);
        m_pResult->m_Headers.insHeader(line);
      }
    }
    pos = lf + 1;
  }
}

void _HTTPClient::takeBody(const char* bytes, long n) {
  _HTTPPackage* r = m_pResult;
  const std::string type = text(r->m_Headers.getAnyHeader(String("Content-Type")));
  // Audio and video bodies skip the length handling and go to the pieces with m_lContentLength
  // untouched.
  if (!startsNoCase(type, "audio/") && !startsNoCase(type, "video/")) {
    const String lengthText = r->m_Headers.getAnyHeader(String("Content-Length"));
    const int length = lengthText.data() ? StdTool::atoi(lengthText.data(), lengthText.length()) : 0;
    if (length > kBodyCap) {
      r->m_lContentLength = length;
      refuseBody(TCP_ERR_BODY_TOO_LARGE);
      return;
    }
    if (length >= kBodyBufferLimit) {
      r->m_lContentLength = length;
    } else if (length > 0) {
      r->m_lContentLength = length;
      // Bytes past the announced length are not the body, however the
      // segments fell.
      if (n > length) n = length;
      const long size = length;
      // A small body of known length gets one buffer, and m_nBodyBuffer tells httpMsgProc not to
      // store later bytes itself. If the buffer cannot be had, the body goes to the pieces.
      if (size <= kBodyBufferMax) {
        auto* buffer = new (std::nothrow) _Buffer();
        if (buffer && buffer->initStored(size + 1) && buffer->m_pData) {
          buffer->setFlag();
          if (n > 0) memcpy(buffer->m_pData, bytes, static_cast<size_t>(n));
          buffer->setSize(n);
          r->m_pBody = buffer;
          r->m_nBodyBuffer = 1;
          r->m_lReceived = static_cast<int32_t>(n);
          return;
        }
        delete buffer;
      }
    }
  }
  keepBody(bytes, n);
}

// With 100 bytes announced and 90 stored, 30 new bytes are cut to 10; later ones are cut to
// nothing and ignored, which still counts as success. False means that the socket was marked as
// failed.
bool _HTTPClient::keepBody(const char* bytes, long n) {
  _Buffers& pieces = m_pResult->m_BodyPieces;
  // A body of known length ends there, whatever follows it.
  const long announcedLeft = m_pResult->m_lContentLength - pieces.m_lTotal;
  if (m_pResult->m_lContentLength > 0 && n > announcedLeft) n = announcedLeft;
  if (n <= 0) return true;
  if (n > kBodyCap - pieces.m_lTotal) {
    refuseBody(TCP_ERR_BODY_TOO_LARGE);
    return false;
  }
  // A body of known length gets one piece for all of it, which the receives
  // that follow fill up and a reader can take over without joining.
  const long announced = m_pResult->m_lContentLength;
  long expected = announced > pieces.m_lTotal ? announced - pieces.m_lTotal : 0;
  if (expected > kBodyCap - pieces.m_lTotal) expected = kBodyCap - pieces.m_lTotal;
  if (pieces.add(bytes, n, expected)) return true;
  refuseBody(TCP_ERR_NO_STORAGE);
  return false;
}

// Only marks the socket as failed; the message is printed by reportRefusal when the failed event
// arrives.
void _HTTPClient::refuseBody(int16_t error) { m_Socket.fail(error); }

void _HTTPClient::reportRefusal() {
  const int16_t error = m_Socket.m_nLastError;
  const _XBXTCPSocket::TimeLimits limits = _XBXTCPSocket::timeLimits();
  if (error == TCP_ERR_HEAD_DEADLINE) {
    fprintf(stderr, "[http] job %d: no whole response head within %d ms; the fetch fails\n", m_pResult->m_lJobId,
            limits.headMs);
    return;
  }
  if (error == TCP_ERR_BODY_TOO_SLOW) {
    fprintf(stderr, "[http] job %d: body slower than %d bytes a second; the fetch fails\n", m_pResult->m_lJobId,
            limits.minBodyBytesPerSecond);
    return;
  }
  // Other errors leave why null and print nothing. The size is written out in the text, so it has
  // to change together with kBodyCap.
  const char* why = error == TCP_ERR_BODY_TOO_LARGE ? "it is above 64 MiB"
                    : error == TCP_ERR_NO_STORAGE   ? "no storage could be had for it"
                                                    : nullptr;
  if (why) fprintf(stderr, "[http] job %d: body refused, %s; the fetch fails\n", m_pResult->m_lJobId, why);
}

// Returns 0 while the block has not ended; gatherHeader then calls again from the first byte with
// more data. Headers and cookies are parsed only once the end is found, so repeated calls do not
// store them twice.
int _HTTPClient::cutParts(const char* data, long n) {
  if (!data || n < 8) return 0;
  // An answer that does not start with "HTTP/", or names version 0.9, is taken as body from its
  // first byte.
  if (memcmp(data, "HTTP/", 5) != 0 || memcmp(data, "HTTP/0.9", 8) == 0) {
    keepBody(data, n);
    return 1;
  }
  const char* lf = static_cast<const char*>(memchr(data, '\n', static_cast<size_t>(n)));
  if (!lf) return 0;
  const long statusLen = lf - data + 1;
  const bool statusOk = fnParserOfStatusLine(String(data, 0, statusLen)) != 0;
  // The status line's own line feed may be the first of the empty line that
  // ends a block without header lines.
  const long searchFrom = statusOk ? statusLen - 1 : 1;
  const long headerFrom = statusOk ? statusLen : 0;
  for (long j = searchFrom; j < n; ++j) {
    if (data[j] != '\n') continue;
    long k = j + 1;
    while (k < n && (data[k] == '\r' || data[k] == ' ')) ++k;
    if (k >= n) break;
    if (data[k] != '\n') continue;
    if (k > headerFrom) fnParserOfHeader(String(data, headerFrom, k));
    // Called even when no body byte has come yet, because it also settles where the body will be
    // stored.
    takeBody(data + k + 1, n - k - 1);
    return 1;
  }
  m_nLastError = kHeaderIncomplete;
  return 0;
}

int _HTTPClient::fnPartsCutter(const _Buffer& data) {
  if (!m_pResult) return 0;
  return cutParts(data.m_pData, data.m_lSize);
}

void _HTTPClient::deliver(_HTTPDispatch* dispatch) {
  if (dispatch && dispatch->m_pfnCallback) dispatch->m_pfnCallback(dispatch->m_pUser, m_pResult);
}

void _HTTPClient::gatherHeader(const _NetST& event, _HTTPDispatch* dispatch) {
  const char* bytes = event.m_Data.m_pData;
  const long n = event.m_Data.m_lSize;
  bool done;
  if (m_HeaderBytes.empty()) {
    done = cutParts(bytes, n) != 0;
    if (!done && n > 0) m_HeaderBytes.assign(bytes, static_cast<size_t>(n));
  } else {
    const size_t before = m_HeaderBytes.size();
    m_HeaderBytes.append(bytes, static_cast<size_t>(n > 0 ? n : 0));
    // The block can only have ended with a new line feed, and the kind of
    // response is known once more than 10 bytes are in; other data events
    // need no new look at what was gathered.
    const bool lookAgain = (before <= 10 && m_HeaderBytes.size() > 10) ||
                           (n > 0 && memchr(bytes, '\n', static_cast<size_t>(n)));
    // After events of 6 and 6 bytes the second is looked at even without a line feed, because 10
    // is passed; that is how a short answer without headers is recognised.
    done = m_HeaderBytes.size() > 10 && lookAgain &&
           cutParts(m_HeaderBytes.data(), static_cast<long>(m_HeaderBytes.size())) != 0;
    if (done) m_HeaderBytes.clear();
  }
  if (done) {
    m_fHeadersComplete = 1;
    m_Socket.headComplete();
    // The rest of a body kept in pieces is received straight into them.
    if (!m_pResult->m_nBodyBuffer) m_Socket.receiveInto(&m_pResult->m_BodyPieces, kBodyCap);
    // Body bytes that came with the block are already in the package, so this event reports them
    // and no data event follows for them.
    m_pResult->m_nEvent = HTTP_EVT_HEADERS;
    deliver(dispatch);
    return;
  }
  if (m_HeaderBytes.size() > kHeaderBlockCap) {
    m_HeaderBytes.clear();
    m_Socket.fail(TCP_ERR_RECEIVE);
  }
}

void _HTTPClient::httpMsgProc(void* user, const _NetST& event) {
  if (!m_pResult) return;
  auto* dispatch = static_cast<_HTTPDispatch*>(user);
  _HTTPPackage* r = m_pResult;
  r->m_nEvent = event.m_nEvent;
  switch (event.m_nEvent) {
    case HTTP_EVT_DATA:
      if (!m_fHeadersComplete) {
        gatherHeader(event, dispatch);
        return;
      }
      // In buffer mode nothing is stored here. In piece mode keepBody runs only while the socket
      // does not receive into the pieces itself, otherwise the bytes would be stored twice.
      if (!r->m_nBodyBuffer) {
        // Bytes that cannot be kept are not reported as data: the request
        // ends with 2003 instead.
        if (!m_Socket.receivesIntoPieces() && !keepBody(event.m_Data.m_pData, event.m_Data.m_lSize)) return;
        r->m_lTotal = r->m_BodyPieces.m_lTotal;
      }
      deliver(dispatch);
      return;
    case HTTP_EVT_DONE:
      // An end before the header block is complete is turned into a failure. The package then
      // stays until the next request or the destructor.
      if (!m_fHeadersComplete) {
        r->m_nEvent = HTTP_EVT_FAILED;
        deliver(dispatch);
        return;
      }
      // A body that came whole with the header block was never counted by a
      // receive, so the total is brought up to date here in both modes.
      r->m_lTotal = r->m_nBodyBuffer ? r->m_lReceived : r->m_BodyPieces.m_lTotal;
      deliver(dispatch);
      // Comes after the callback, which still needs the package; whoever keeps it longer has to
      // hold a reference.
      releaseResult();
      return;
    case HTTP_EVT_FAILED:
      reportRefusal();
      deliver(dispatch);
      return;
    default:
      deliver(dispatch);
      return;
  }
}
