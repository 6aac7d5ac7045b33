// Response parsing over arbitrary bytes: the input (after its first byte,
// which sets the size of the data events) is fed to the HTTP client as the
// data events of one exchange; every "Set-Cookie" line reaches the cookie
// store and every header value the location decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "webbase/net/CookieStore.h"
#include "webbase/net/HTTPClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t step = 1 + data[0] % 64;
  ++data;
  --size;
  _HTTPClient client;
  _URL url(String("http://fuzz.example/d/page"));
  _HTTPReqHeader headers;
  _Buffer body;
  client.initClientJob(1, url, headers, body);
  _HTTPPackage* result = client.m_pResult;
  result->addRef();
  _HTTPDispatch dispatch{&client, nullptr, nullptr};
  for (size_t off = 0; off < size && !client.m_fHeadersComplete; off += step) {
    const size_t n = size - off < step ? size - off : step;
    _NetST event;
    event.m_nEvent = HTTP_EVT_DATA;
    event.m_lCount = static_cast<int32_t>(n);
    event.m_Data = _Buffer(data + off, static_cast<long>(n));
    client.httpMsgProc(&dispatch, event);
  }
  if (client.m_fHeadersComplete) {
    // A body buffer always has room for what it was given plus the NUL.
    if (result->m_nBodyBuffer &&
        (!result->m_pBody || result->m_lReceived >= result->m_pBody->m_lCapacity))
      abort();
    (void)result->m_Headers.getLocationHeader();
  }
  (void)getCookie(url);
  result->deRef();
  headers.clear();
  clearCookie();
  return 0;
}
