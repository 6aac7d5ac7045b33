#include "signage/fetch/ChannelFetch.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "signage/channels/ChannelManager.h"
#include "signage/fetch/RequestLines.h"
#include "toolkit/device/Setup.h"
#include "webbase/image/Image.h"
#include "webbase/net/BrowserVersion.h"
#include "webbase/net/FileJob.h"
#include "webbase/net/HTTPJob.h"
#include "webbase/net/Loader.h"
#include "webbase/url/URL.h"

namespace {

constexpr int kEpgUrlRow = 17;
constexpr int kEpgUrlChars = 244;
// A server that keeps redirecting would otherwise be followed for ever.
constexpr int kMaxRedirects = 10;
// Lists, pictures and texts are kept whole in memory.
constexpr long kDocumentCap = 16L * 1024 * 1024;

// Only the newest channel-list fetch may build the list.
std::atomic<int32_t> g_listRequestId{0};
// Counts breaks, so that a fetch broken between two hops does not start the
// next one.
std::atomic<uint32_t> g_breaks{0};

// What the callbacks of one fetch share. It lives on the caller's stack:
// every job of the fetch runs to its end before the fetch returns.
struct Fetch {
  HTTPJobCallBack callback = nullptr;
  uint32_t breaks = 0;
  int hops = 0;
  _URL* listURL = nullptr;  // the channel list's own URL
  int listBuilt = 0;
  _XML_IMG_CALLBACK_ARG* picture = nullptr;
  _XML_DATA_CALLBACK_ARG* content = nullptr;
};

// The request lines every fetch here sends; the slot texts are ours.
class RequestHeaders {
 public:
  explicit RequestHeaders(const _URL& url) {
    const std::string agent = std::string("User-Agent: ") + _BrowserVersion::m_szUserAgent;
    m_Headers.setSlot(_HTTPReqHeader::kUserAgent, String(agent.c_str(), -1, -1));
    const std::string host = zel_hostLine(url);
    if (!host.empty()) m_Headers.setSlot(_HTTPReqHeader::kHost, String(host.c_str(), -1, -1));
  }
  ~RequestHeaders() { m_Headers.clear(); }
  RequestHeaders(const RequestHeaders&) = delete;
  RequestHeaders& operator=(const RequestHeaders&) = delete;

  _HTTPReqHeader* get() { return &m_Headers; }

 private:
  _HTTPReqHeader m_Headers;
};

// Runs the job to its end in this thread; false (the job deleted) when no
// loader takes it.
bool run(_Job* job) {
  job->m_nRunMode = 1;
  _Loader* loader = zelGetNetWorkLoader();
  if (loader && loader->load(job)) return true;
  delete job;
  return false;
}

bool runHTTP(long id, const _URL& url, Fetch* fetch) {
  RequestHeaders headers(url);
  return run(new _HTTPJob(id, _HTTPJob::kGet, url, headers.get(), nullptr, fetch->callback, fetch));
}

const char* urlText(const String& url) { return url.data() ? url.data() : ""; }

// Follows a 301 or 302 with the same job id and callback. False when the
// fetch must fail: too many hops, or a Location that is not an HTTP URL (a
// server never makes the box read its own files).
bool redirect(Fetch* fetch, _HTTPPackage* package) {
  if (fetch->breaks != g_breaks.load()) return true;  // broken: ends silently
  if (++fetch->hops > kMaxRedirects) {
    printf("fetch: %s redirects more than %d times: refused\n", urlText(package->m_URL), kMaxRedirects);
    return false;
  }
  _URL next(package->m_URL, package->m_Headers.getLocationHeader());
  if (next.getType() != URL_TYPE_HTTP) {
    printf("fetch: %s redirects to a URL that is not http: refused\n", urlText(package->m_URL));
    return false;
  }
  runHTTP(package->m_lJobId, next, fetch);
  return true;
}

// The body in one block (kept by the package); null when it is empty, above
// the cap or cannot be joined.
const _Buffer* wholeBody(_HTTPPackage* package) {
  if (package->bodySize() > kDocumentCap) {
    printf("fetch: %s is above 16 MiB: refused\n", urlText(package->m_URL));
    return nullptr;
  }
  return package->wholeBody();
}

// A file result's bytes without the NUL the file job adds; null when the
// file is above the cap.
const char* fileBytes(const _FilePackage* package, long& length) {
  length = package->m_lSize > 0 ? package->m_lSize - 1 : 0;
  if (length > kDocumentCap) {
    printf("fetch: %s is above 16 MiB: refused\n", urlText(package->m_URL));
    length = 0;
    return nullptr;
  }
  return package->m_pData;
}

// ---- channel list ----

void buildList(Fetch* fetch, const char* text, long length) {
  if (text && length > 0 && zelYLMChannel_Create(text, static_cast<int>(length), fetch->listURL) == 1)
    fetch->listBuilt = 1;
}

void listHTTPCallBack(void* user, _HTTPPackage* package) {
  auto* fetch = static_cast<Fetch*>(user);
  if (!fetch || package->m_lJobId != g_listRequestId.load()) return;
  if (package->m_nEvent == HTTP_EVT_DONE) {
    if (zel_isRedirectAnswer(package)) {
      redirect(fetch, package);
      return;
    }
    if (const _Buffer* body = wholeBody(package)) buildList(fetch, body->m_pData, body->m_lSize);
  } else if (package->m_nEvent == HTTP_EVT_FAILED) {
    printf("open xml fail\n");
  }
}

void listFileCallBack(void* user, _FilePackage* package) {
  auto* fetch = static_cast<Fetch*>(user);
  if (!fetch || package->m_lJobId != g_listRequestId.load() || package->m_nStatus != 0) return;
  long length = 0;
  const char* data = fileBytes(package, length);
  // The reader gets the NUL too, as the file job delivered it.
  if (data) buildList(fetch, data, length + 1);
}

// ---- pictures ----

void deliverPicture(_XML_IMG_CALLBACK_ARG* arg, const char* bytes, long length) {
  if (!bytes || length <= 0) {
    arg->m_pFunc(nullptr, 0, 0, arg->m_pUser);
    return;
  }
  _Image image;
  Bitmap* bitmap = nullptr;
  if (image.create(reinterpret_cast<const unsigned char*>(bytes), length) == 1) {
    bitmap = image.getBitmapHandle();
    // The callee owns the bitmap now, so removing the image must spare it.
    image.setBitmapHandle(nullptr);
  }
  const int width = image.m_lWidth;
  const int height = image.m_lHeight;
  image.remove();
  arg->m_pFunc(bitmap, width, height, arg->m_pUser);
}

void pictureHTTPCallBack(void* user, _HTTPPackage* package) {
  auto* fetch = static_cast<Fetch*>(user);
  if (package->m_nEvent == HTTP_EVT_DONE) {
    if (zel_isRedirectAnswer(package)) {
      if (!redirect(fetch, package)) deliverPicture(fetch->picture, nullptr, 0);
      return;
    }
    const _Buffer* body = wholeBody(package);
    deliverPicture(fetch->picture, body ? body->m_pData : nullptr, body ? body->m_lSize : 0);
  } else if (package->m_nEvent == HTTP_EVT_FAILED) {
    deliverPicture(fetch->picture, nullptr, 0);
  }
}

void pictureFileCallBack(void* user, _FilePackage* package) {
  auto* fetch = static_cast<Fetch*>(user);
  if (package->m_nStatus == 0) {
    long length = 0;
    const char* data = fileBytes(package, length);
    deliverPicture(fetch->picture, data, length);
  } else if (package->m_nStatus == 1) {
    deliverPicture(fetch->picture, nullptr, 0);
  }
}

// ---- texts ----

void deliverContent(_XML_DATA_CALLBACK_ARG* arg, const char* data, long length) {
  arg->m_pFunc(data, data ? static_cast<int>(length) : 0, arg->m_pUser);
}

void contentHTTPCallBack(void* user, _HTTPPackage* package) {
  auto* fetch = static_cast<Fetch*>(user);
  if (package->m_nEvent == HTTP_EVT_DONE) {
    if (zel_isRedirectAnswer(package)) {
      if (!redirect(fetch, package)) deliverContent(fetch->content, nullptr, 0);
      return;
    }
    const _Buffer* body = wholeBody(package);
    deliverContent(fetch->content, body ? body->m_pData : nullptr, body ? body->m_lSize : 0);
  } else if (package->m_nEvent == HTTP_EVT_FAILED) {
    deliverContent(fetch->content, nullptr, 0);
  }
}

void contentFileCallBack(void* user, _FilePackage* package) {
  auto* fetch = static_cast<Fetch*>(user);
  if (package->m_nStatus == 0) {
    long length = 0;
    const char* data = fileBytes(package, length);
    deliverContent(fetch->content, data, length);
  } else if (package->m_nStatus == 1) {
    deliverContent(fetch->content, nullptr, 0);
  }
}

// Picture and text fetches: an http or file URL, job id 0.
void fetchOne(_URL* url, Fetch& fetch, HTTPJobCallBack http, FileJobCallBack file) {
  if (!url) return;
  fetch.callback = http;
  fetch.breaks = g_breaks.load();
  if (url->getType() == URL_TYPE_HTTP)
    runHTTP(0, *url, &fetch);
  else if (url->getType() == URL_TYPE_FILE)
    run(new _FileJob(0, *url, file, &fetch));
}

}  // namespace

int zelYLMChannel_Link() {
  char text[kEpgUrlChars] = {};
  zelSetup_GetItem(kEpgUrlRow, text, kEpgUrlChars - 1);
  _URL url;
  url.setHref(text);
  const int32_t id = g_listRequestId.fetch_add(1) + 1;
  Fetch fetch;
  fetch.callback = listHTTPCallBack;
  fetch.breaks = g_breaks.load();
  fetch.listURL = &url;
  const int type = url.getType();
  if (type != URL_TYPE_HTTP && type != URL_TYPE_FILE) return 0;
  if (!zelGetNetWorkLoader()) {
    printf("load not ready\n");
    return 0;
  }
  if (type == URL_TYPE_HTTP)
    runHTTP(id, url, &fetch);
  else
    run(new _FileJob(id, url, listFileCallBack, &fetch));
  return fetch.listBuilt;
}

void zelXMLGetIMAGE(_URL* url, _XML_IMG_CALLBACK_ARG* arg) {
  if (!arg || !arg->m_pFunc) return;
  Fetch fetch;
  fetch.picture = arg;
  fetchOne(url, fetch, pictureHTTPCallBack, pictureFileCallBack);
}

void zelXMLGetContent(_URL* url, _XML_DATA_CALLBACK_ARG* arg) {
  if (!arg || !arg->m_pFunc) return;
  Fetch fetch;
  fetch.content = arg;
  fetchOne(url, fetch, contentHTTPCallBack, contentFileCallBack);
}

void zelGetHTTPChannel_Break() {
  g_breaks.fetch_add(1);
  zelNetWorkLoader_Stop();
}
