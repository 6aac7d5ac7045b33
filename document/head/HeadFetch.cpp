/*
 * Fetches a linked style sheet or script over HTTP or from a file and hands the body to the
 * derived class through applyHTTP or applyFile. fetch chooses the way by the type of the address;
 * the loader then reports through the callbacks at the end, which lead to httpEvent and fileEvent.
 * m_fEnded marks a request as settled, and later events of it are dropped. A redirect is only
 * noted in m_fFollow and m_next by the event; the loop in fetchHTTP sends the next request once
 * the job is over.
 */
#include "document/head/HeadFetch.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "document/page/HTMLPage.h"
#include "document/page/RequestLines.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/ImageLoadServices.h"
#include "platform/BoxRoot.h"
#include "webbase/net/BrowserVersion.h"
#include "webbase/net/FileJob.h"
#include "webbase/net/HTTPJob.h"
#include "webbase/net/Loader.h"

// What differs between the two kinds: the status line while sending, the one at the end, and the
// callbacks for HTTP and file jobs.
const _HeadFetch::Road _HeadFetch::kSheet{"css datasending...", "Homepage css data is receive ok!", getCSSHTTPCallBack,
                                          getCSSFileCallBack};
const _HeadFetch::Road _HeadFetch::kScript{"js datasending...", "Homepage jscript data is receive ok!",
                                           getScriptHTTPCallBack, getScriptFileCallBack};

namespace {

// A String may hold a null pointer, from which a std::string must not be built.
std::string text(const String& s) { return s.data() ? std::string(s.data(), static_cast<size_t>(s.length())) : ""; }

// sizeof counts the closing NUL, so 10 characters are compared, and the length test comes first
// for shorter addresses.
bool isSettingAddress(const String& written) {
  static const char kScheme[] = "flash_env:";
  return written.length() >= static_cast<long>(sizeof kScheme - 1) &&
         written.nequalsIgnoreCase(kScheme, static_cast<long>(sizeof kScheme - 1));
}

// Only a 2xx answer carries the sheet or script; any other body is the
// server's error page.
bool isSuccess(const _HTTPPackage* package) {
  const String& status = package->m_Status;
  return status.length() == 3 && status.charAt(0) == '2';
}

// Other 3xx answers, such as 307, are not followed; they fail the 2xx test in answered.
bool isRedirect(const _HTTPPackage* package) {
  return package->m_Status.equals(String("302")) || package->m_Status.equals(String("301"));
}

// Returns -1 for a missing length or one with a character other than a digit, such as "12a". That
// is never above the cap, so such an answer is judged by the size of its body alone.
long announcedLength(const _HTTPPackage* package) {
  const std::string value = text(package->m_Headers.getAnyHeader(String("Content-Length")));
  if (value.empty()) return -1;
  long n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return -1;
    if (n > _HeadFetch::kSizeCap) return n;  // far enough: no overflow
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

void showHeadStatus(const char* prefix, const String& url) {
  browserShowMessage(requestLine(prefix, url).data());
}

// False once the page has moved on to another id; a fetch begun for the earlier content then sends
// nothing more.
bool _HeadFetch::current() const { return m_pPage && m_pPage->getXctID() == getXctID(); }

// The settings scheme is looked for in the address as written, before the resolved one is used.
// Settings and files are open only to a page for which isTrusted holds; an HTTP address needs no
// such check.
void _HeadFetch::fetch(const String& written, const _URL& url) {
  if (!current()) return;
  if (isSettingAddress(written)) {
    if (!m_pPage->isTrusted()) {
      refuseOnUntrustedPage(text(written).c_str());
      return;
    }
    _URL setting;
    setting.setHrefFromSettings(written);
    if (setting.getType() == URL_TYPE_HTTP) fetchHTTP(setting);
    if (setting.getType() == URL_TYPE_FILE) fetchFile(setting);
    return;
  }
  if (url.getType() == URL_TYPE_HTTP) {
    fetchHTTP(url);
  } else if (url.getType() == URL_TYPE_FILE) {
    if (!m_pPage->isTrusted()) {
      refuseOnUntrustedPage(text(url.getHref()).c_str());
      return;
    }
    // fetchFile takes a reference it may change, so it gets a copy of the caller's constant
    // address.
    _URL file(url);
    fetchFile(file);
  }
}

// Sends one request per pass and goes round again only for a redirect. The address is taken by
// value because each redirect replaces it. current is asked again before each request, since the
// page may have changed while the last one ran.
void _HeadFetch::fetchHTTP(_URL url) {
  _Loader* loader = browserLoader();
  String referer;
  while (loader && current()) {
    _HTTPReqHeader headers;
    headers.setSlot(_HTTPReqHeader::kUserAgent, requestLine("User-Agent: ", String(_BrowserVersion::m_szUserAgent)));
    if (!referer.isEmpty()) headers.setSlot(_HTTPReqHeader::kReferer, requestLine("Referer: ", referer));
    headers.setSlot(_HTTPReqHeader::kHost, hostRequestLine(url));
    auto* job = new _HTTPJob(m_pPage->getXctID(), _HTTPJob::kGet, url, &headers, nullptr, m_road.http, this);
    headers.clear();
    // parseLink and parseScript call fetch on a temporary object, and the job holds a pointer to
    // it, so the job has to finish inside load.
    job->m_nRunMode = 1;
    job->m_lClientTag = m_pPage->m_lClientTag;
    m_pJob = job;
    // A redirect leaves both flags set. Without this reset httpEvent would drop all events of the
    // next request.
    m_fFollow = false;
    m_fEnded = false;
    ++m_nRequests;
    // A job of run mode 1 has run and is deleted when load returns.
    const bool taken = loader->load(job) != 0;
    // The job is gone or about to be deleted below, so tooLarge must no longer find it here.
    m_pJob = nullptr;
    if (!taken) {
      delete job;
      return;
    }
    if (!m_fFollow) return;
    // Must come before url is replaced: the next request names the address that sent it on.
    referer = url.getHref();
    url = m_next;
  }
}

void _HeadFetch::fetchFile(_URL& url) {
  _Loader* loader = browserLoader();
  if (!loader || !current()) return;
  // Asked before the job is made, so a file that is too large is never read; fileEvent checks the
  // size that really arrived.
  if (_FileJob::size(url) > kSizeCap) {
    showHeadStatus("too large memory, stop download ", url.getHref());
    return;
  }
  auto* job = new _FileJob(m_pPage->getXctID(), url, m_road.file, this);
  job->m_lClientTag = m_pPage->m_lClientTag;
  m_fEnded = false;
  if (!loader->load(job)) delete job;
}

// The request is marked as ended before the job is stopped, so events raised by the stop are
// ignored and the message appears once.
void _HeadFetch::tooLarge(const String& url) {
  if (m_fEnded) return;
  m_fEnded = true;
  if (m_pJob) m_pJob->stop();
  showHeadStatus("too large memory, stop download ", url);
}

void _HeadFetch::failed(const String& url) {
  if (m_fEnded) return;
  m_fEnded = true;
  showHeadStatus("failed to connect... ", url);
}

void _HeadFetch::httpEvent(_HTTPPackage* package) {
  if (!package || !m_pPage || m_fEnded) return;
  const String& url = package->m_URL;
  switch (package->m_nEvent) {
    case HTTP_EVT_CONNECTING:
      showHeadStatus("try to connect... ", url);
      return;
    case HTTP_EVT_CONNECTED:
      showHeadStatus("connected... ", url);
      return;
    case HTTP_EVT_SENDING:
      showHeadStatus(m_road.sending, url);
      return;
    case HTTP_EVT_HEADERS:
      // Refuses an announced length above the cap before the body has come in.
      if (announcedLength(package) > kSizeCap || package->bodySize() > kSizeCap) tooLarge(url);
      return;
    case HTTP_EVT_DATA: {
      const long received = package->m_nBodyBuffer ? package->m_lReceived : package->m_lTotal;
      // Checked on every piece, because a server may announce no length or send more than it
      // announced.
      if (package->bodySize() > kSizeCap) {
        tooLarge(url);
        return;
      }
      std::string line = "recieved " + std::to_string(received) + " bytes ";
      showHeadStatus(line.c_str(), url);
      return;
    }
    case HTTP_EVT_FAILED:
      failed(url);
      return;
    case HTTP_EVT_DONE:
      answered(package);
      return;
    default:
      return;
  }
}

// The order matters: size first, then redirects, which would otherwise count as failures, then
// success. Only a 2xx answer reaches the cache; one with an empty body is cached and reported as
// done but not applied.
void _HeadFetch::answered(_HTTPPackage* package) {
  const String& url = package->m_URL;
  if (announcedLength(package) > kSizeCap || package->bodySize() > kSizeCap) {
    tooLarge(url);
    return;
  }
  if (isRedirect(package)) {
    redirect(package);
    return;
  }
  if (!isSuccess(package)) {
    failed(url);
    return;
  }
  m_fEnded = true;
  if (&m_road == &kSheet) std::printf("call _Loader::addCache\n");
  if (_Loader* loader = browserLoader()) loader->addCache(package);
  if (package->bodySize() > 0) applyHTTP(package);
  browserShowMessage(m_road.done);
}

void _HeadFetch::redirect(_HTTPPackage* package) {
  // A relative Location is resolved against the address that answered.
  _URL next(package->m_URL, package->m_Headers.getLocationHeader());
  // Only to another http: address: a server never makes the box read its
  // own files, settings or run a javascript: address.
  if (++m_nHops > kMaxRedirects || next.getType() != URL_TYPE_HTTP) {
    // failed does nothing once m_fEnded is set, so it is called while the flag is still clear. The
    // hop count is not reset between requests and so limits the whole chain.
    failed(package->m_URL);
    return;
  }
  m_fEnded = true;
  m_next = next;
  m_fFollow = true;
}

// The first event settles the fetch. Status 1 is reported to the user, while another non-zero
// status or missing data ends it silently.
void _HeadFetch::fileEvent(_FilePackage* package) {
  if (!package || !m_pPage || m_fEnded) return;
  m_fEnded = true;
  if (package->m_nStatus == 1) {
    showHeadStatus("failed to load ", package->m_URL);
    return;
  }
  if (package->m_nStatus != 0 || !package->m_pData || package->m_lSize <= 0) return;
  // The file job counts the NUL it adds.
  if (package->m_lSize - 1 > kSizeCap) {
    showHeadStatus("too large memory, stop download ", package->m_URL);
    return;
  }
  applyFile(package);
}

// The pointer comes from the job, which was given this as a _HeadFetch, so the cast back must name
// that class and not a derived one.
void getCSSHTTPCallBack(void* fetch, _HTTPPackage* package) {
  if (fetch) static_cast<_HeadFetch*>(fetch)->httpEvent(package);
}

void getCSSFileCallBack(void* fetch, _FilePackage* package) {
  if (fetch) static_cast<_HeadFetch*>(fetch)->fileEvent(package);
}

void getScriptHTTPCallBack(void* fetch, _HTTPPackage* package) {
  if (fetch) static_cast<_HeadFetch*>(fetch)->httpEvent(package);
}

// Same body as the sheet's callback; the virtual applyFile makes the difference.
void getScriptFileCallBack(void* fetch, _FilePackage* package) {
  if (fetch) static_cast<_HeadFetch*>(fetch)->fileEvent(package);
}
