/*
 * Takes a page load from request to the message that ends it at the view's window. The new...Job
 * functions build a job, startPageJob counts it as pending and gives it to the loader, and the
 * loader calls back into getHTTPCallBack or getFileCallBack. These sort the result by type and
 * either post the package to the window or count the load down through finishPageLoad. For HTTP,
 * m_fSettled keeps a load from ending twice, and a redirect passes that duty to the job of the
 * next hop.
 */
#include "browser/load/PageLoad.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "browser/entry/BrowserApp.h"
#include "browser/load/ContentKinds.h"
#include "browser/load/DocumentTable.h"
#include "browser/toolbar/ProgressBar.h"
#include "browser/view/MediaServices.h"
#include "browser/window/Dlg.h"
#include "toolkit/core/Message.h"
#include "browser/window/BrowserWin.h"
#include "document/page/RequestLines.h"
#include "webbase/net/BrowserVersion.h"
#include "webbase/net/HTTPPackage.h"
#include "webbase/net/Loader.h"
#include "webbase/text/StringBytes.h"
#include "webbase/text/ShownHead.h"

namespace {

// Without a browser window the current transaction is 0, so finishPageLoad then counts down only
// loads numbered 0.
long currentXct() { return _BrowserApp::m_pBrowserWin ? _BrowserApp::m_pBrowserWin->getXctID() : 0; }

void post(void* window, long id, long p1, long road, long xct) { postLoad(window, id, p1, road, 0, xct); }

// Ends the job's load without a ready message.
void settle(_PageHTTPJob* job, long xct) {
  // The size stop, a refusal and the end of the transfer can each get here for one job; the flag
  // lets only the first reach the pending count.
  if (job->m_fSettled) return;
  job->m_fSettled = true;
  finishPageLoad(xct);
}

void stopForSize(_PageHTTPJob* job, _HTTPPackage* package) {
  if (job->m_fSettled) return;
  job->stop();
  showLoadStatus("too large memory, stop download ", package->m_URL);
  settle(job, package->m_lJobId);
}

// The status is compared as text, and only these two codes are followed. An answer with another
// status goes on by its content type like a page.
bool redirectStatus(const _HTTPPackage* package) {
  return package->m_Status.equals(String("302")) || package->m_Status.equals(String("301"));
}

// Sorts the answer before its body is complete, so that one too large, played by the media player
// or not accepted is stopped early. The type id is kept on the job for handOver and on the
// package, which travels with the ready message.
void headersParsed(_PageHTTPJob* job, _HTTPPackage* package) {
  const String type = package->m_Headers.getAnyHeader(String("Content-Type"));
  job->m_fHasContentType = !type.isEmpty();
  const int id = contentTypeId(type.data(), static_cast<size_t>(type.length()));
  job->m_nTypeId = id;
  package->m_nContentType = id;
  const long length = contentLengthOf(package->m_Headers.getAnyHeader(String("Content-Length")));
  // The declared length can stop a load before its body arrives; the size already held covers an
  // answer that declares none or too little. A body of exactly kLoadSizeCap still passes.
  if (length > kLoadSizeCap || package->bodySize() > kLoadSizeCap) {
    stopForSize(job, package);
    return;
  }
  // A redirect's own content type does not matter, since handOver follows its Location once the
  // answer is done. Without this return the type checks below could end the load first.
  if (redirectStatus(package)) return;
  if (contentTypePlayed(id)) {
    job->stop();
    // A page load answered with a stream: the address is any server's,
    // which learns nothing of the box.
    playMediaLink(stdString(package->m_URL).c_str(), 56, false);
    settle(job, package->m_lJobId);
    return;
  }
  // An answer without a Content-Type is not refused here: it goes on to handOver, where
  // readyMessageFor gets the body as well as the id.
  if (job->m_fHasContentType && (id == -1 || !contentTypeAccepted(id))) {
    job->stop();
    _BrowserApp::setStatus("content type not support");
    settle(job, package->m_lJobId);
  }
}

// A redirect to an http: address within the hop limit; any other ends the
// load.
void moveHTMLPage(_PageHTTPJob* job, _HTTPPackage* package) {
  // Follows the Location, resolved against the address that sent it. The first request has m_nHops
  // 0, so with a limit of n the jobs 0 to n-1 may each follow one redirect and job n is refused.
  const String location = package->m_Headers.getLocationHeader();
  const _URL next(package->m_URL, location);
  _Loader* loader = _BrowserApp::m_pLoader;
  // A server that keeps redirecting fails the load (the view shows the
  // error page); an address other than http: is refused and reads nothing.
  if (job->m_nHops >= kMaxLoadRedirects) {
    std::printf("redirect refused: %s\n", shownHead(location).c_str());
    // The flag is set by hand instead of through settle(), because the message with a null package
    // ends the load at the view; settle() would count it down here as well.
    job->m_fSettled = true;
    post(job->m_hViewWindow, BROWSER_HTMLDOC_NOTIFY, 0, 1, package->m_lJobId);
    showLoadStatus("failed to connect... ", package->m_URL);
    return;
  }
  if (next.getType() != URL_TYPE_HTTP || location.isEmpty() || !loader) {
    showLoadStatus("failed to load ", location);
    std::printf("redirect refused: %s\n", shownHead(location).c_str());
    settle(job, package->m_lJobId);
    return;
  }
  // The hop keeps the transaction, window and client tag and names the redirecting address as
  // referer. It goes straight to the loader, not through startPageJob, so the one pending count
  // covers the whole chain. It is a GET even when the redirect answered a form's POST.
  _PageHTTPJob* hop = newPageHTTPJob(package->m_lJobId, next, package->m_URL, job->m_hViewWindow, job->m_lClientTag,
                                     job->m_nHops + 1);
  // The next hop settles the load from now on.
  job->m_fSettled = true;
  // A hop the loader refuses still belongs to this function. The flag must be cleared before
  // settle(), which returns at once on a settled job and would leave the load pending.
  if (!loader->load(hop)) {
    delete hop;
    job->m_fSettled = false;
    settle(job, package->m_lJobId);
  }
}

// Ends a completed transfer: follows a redirect, or picks the message that fits the type and body
// and posts the package with it.
void handOver(_PageHTTPJob* job, _HTTPPackage* package) {
  if (redirectStatus(package)) {
    moveHTMLPage(job, package);
    return;
  }
  const int id = job->m_nTypeId;
  // Caching comes before the message is chosen, so a package that gets no ready message is still
  // offered to the cache.
  if (id != 12 && id != 41 && _BrowserApp::m_pLoader) _BrowserApp::m_pLoader->addCache(package);
  const _Buffer* body = package->wholeBody();
  const auto* data = body ? reinterpret_cast<const unsigned char*>(body->m_pData) : nullptr;
  // A missing body counts as size 0 with null data, and readyMessageFor still decides by the type.
  const size_t size = body && body->m_pData ? static_cast<size_t>(body->m_lSize) : 0;
  if (size > static_cast<size_t>(kLoadSizeCap)) {
    stopForSize(job, package);
    return;
  }
  const long message = readyMessageFor(id, data, size);
  if (!message) {
    if (id == -1) _BrowserApp::setStatus("content type not support");
    settle(job, package->m_lJobId);
    return;
  }
  // The extra reference belongs to the message and must be taken before the post, since the window
  // may handle it while this thread is still here. If no window takes the message, postLoad
  // releases it.
  job->m_fSettled = true;
  package->addRef();
  post(job->m_hViewWindow, message, reinterpret_cast<long>(package), 1, package->m_lJobId);
  _BrowserApp::setStatus("Homepage data is receive ok!");
}

}  // namespace

// The job passes itself as the callback's user pointer, which getHTTPCallBack casts back to
// _PageHTTPJob.
_PageHTTPJob::_PageHTTPJob(long id, const _URL& url, _HTTPReqHeader* headers, void* viewWindow, int hops)
    : _HTTPJob(id, kGet, url, headers, nullptr, getHTTPCallBack, this), m_hViewWindow(viewWindow), m_nHops(hops) {}

_PageHTTPJob::_PageHTTPJob(long id, const _URL& url, _HTTPReqHeader* headers, _Buffer* body, void* viewWindow)
    : _HTTPJob(id, kPost, url, headers, body, getHTTPCallBack, this), m_hViewWindow(viewWindow), m_nHops(0) {}

_PageHTTPJob* newPageHTTPJob(long xct, const _URL& url, const String& referer, void* viewWindow, long clientTag,
                             int hops) {
  // The null result may go straight to startPageJob, which ignores it without counting a load.
  if (url.getType() != URL_TYPE_HTTP) return nullptr;
  _HTTPReqHeader headers;
  if (!referer.isEmpty()) headers.setSlot(_HTTPReqHeader::kReferer, requestLine("Referer: ", referer));
  headers.setSlot(_HTTPReqHeader::kUserAgent, requestLine("User-Agent: ", String(_BrowserVersion::m_szUserAgent)));
  // Only the first request of a chain carries the Accept line; redirect hops go without it.
  if (hops == 0)
    headers.setSlot(_HTTPReqHeader::kAccept,
                    String("Accept: text/html, text/plain, image/gif, image/jpeg, video/x-ms-asf"));
  headers.setSlot(_HTTPReqHeader::kHost, hostRequestLine(url));
  auto* job = new _PageHTTPJob(xct, url, &headers, viewWindow, hops);
  headers.clear();
  job->m_lClientTag = clientTag;
  return job;
}

namespace {

constexpr char kUrlEncodedType[] = "Content-Type: application/x-www-form-urlencoded";
// The boundary is fixed, so a multipart body passed to newSubmitHTTPJob must separate its parts
// with this same text, or the server cannot split it.
constexpr char kMultipartType[] = "Content-Type: multipart/form-data; boundary=---------------------------7d134813f5c";

}  // namespace

_PageHTTPJob* newSubmitHTTPJob(long xct, const _URL& url, const String& referer, _Buffer* body, bool multipart,
                               void* viewWindow, long clientTag) {
  if (url.getType() != URL_TYPE_HTTP) return nullptr;
  _HTTPReqHeader headers;
  if (!referer.isEmpty()) headers.setSlot(_HTTPReqHeader::kReferer, requestLine("Referer: ", referer));
  headers.setSlot(_HTTPReqHeader::kUserAgent, requestLine("User-Agent: ", String(_BrowserVersion::m_szUserAgent)));
  headers.setSlot(_HTTPReqHeader::kHost, hostRequestLine(url));
  _PageHTTPJob* job = nullptr;
  // The body's presence alone picks the method; multipart has no effect without one. A negative
  // body size is declared as 0.
  if (body) {
    headers.setSlot(_HTTPReqHeader::kContentType, String(multipart ? kMultipartType : kUrlEncodedType));
    const std::string length = std::to_string(body->m_lSize > 0 ? body->m_lSize : 0);
    headers.setSlot(_HTTPReqHeader::kContentLength, requestLine("Content-length: ", String(length.c_str())));
    job = new _PageHTTPJob(xct, url, &headers, body, viewWindow);
  } else {
    job = new _PageHTTPJob(xct, url, &headers, viewWindow, 0);
  }
  headers.clear();
  job->m_lClientTag = clientTag;
  return job;
}

void startPageJob(_Job* job, long xct) {
  if (!job) return;
  if (_BrowserApp::m_pBrowserWin && _BrowserApp::m_pBrowserWin->m_pProgressBar)
    _BrowserApp::m_pBrowserWin->m_pProgressBar->go();
  // The count goes up before the loader sees the job, because a loader thread may finish the load
  // before load() returns. After a successful load() the job is the loader's and must not be
  // touched here.
  addPendingCount(1);
  if (!_BrowserApp::m_pLoader || !_BrowserApp::m_pLoader->load(job)) {
    delete job;
    finishPageLoad(xct);
  }
}

// The callback's user pointer is the window, not the job, so file loads have no settled flag and
// getFileCallBack must end each load by itself.
_FileJob* newPageFileJob(long xct, _URL& url, void* viewWindow, long clientTag) {
  auto* job = new _FileJob(xct, url, getFileCallBack, viewWindow);
  job->m_lClientTag = clientTag;
  return job;
}

void getHTTPCallBack(void* user, _HTTPPackage* package) {
  auto* job = static_cast<_PageHTTPJob*>(user);
  // Once a job is settled, events that still arrive for it are dropped, so they can neither post a
  // second result nor change the status line.
  if (!job || !package || !job->m_hViewWindow || job->m_fSettled) return;
  const String& url = package->m_URL;
  switch (package->m_nEvent) {
    case HTTP_EVT_CONNECTING: showLoadStatus("try to connect... ", url); return;
    case HTTP_EVT_CONNECTED: showLoadStatus("connected... ", url); return;
    case HTTP_EVT_SENDING: showLoadStatus("datasending...", url); return;
    case HTTP_EVT_DATA:
      if (package->bodySize() > kLoadSizeCap) {
        stopForSize(job, package);
        return;
      }
      _BrowserApp::showByteMessage(package->m_nBodyBuffer ? package->m_lReceived : package->m_lTotal,
                                   stdString(url).c_str());
      return;
    case HTTP_EVT_HEADERS: headersParsed(job, package); return;
    case HTTP_EVT_DONE:
    case 2015: handOver(job, package); return;
    case HTTP_EVT_FAILED:
      // As at the redirect limit, the message with a null package reports the failure, and the
      // count-down is left to it.
      job->m_fSettled = true;
      post(job->m_hViewWindow, BROWSER_HTMLDOC_NOTIFY, 0, 1, package->m_lJobId);
      showLoadStatus("failed to connect... ", url);
      return;
    // This event is only passed on; the job stays unsettled and a later event must end the load.
    case 2016: post(job->m_hViewWindow, BROWSER_EVENT_NOTIFY, 0, 0, package->m_lJobId); return;
    default: return;
  }
}

void getFileCallBack(void* viewWindow, _FilePackage* package) {
  if (!viewWindow || !package) return;
  // Status 1 is a failure and 0 a finished read; any other value is ignored. File messages carry 3
  // as p2 where HTTP ones carry 1.
  if (package->m_nStatus == 1) {
    postLoad(viewWindow, BROWSER_HTMLDOC_NOTIFY, 0, 3, 0, package->m_lJobId);
    showLoadStatus("failed to load ", package->m_URL);
    return;
  }
  if (package->m_nStatus != 0) return;
  postLoad(viewWindow, BROWSER_PROGRESS_NOTIFY, 0, 0, 0, 0);
  const std::string url = stdString(package->m_URL);
  const auto* data = reinterpret_cast<const unsigned char*>(package->m_pData);
  const size_t size = package->m_pData && package->m_lSize > 0 ? static_cast<size_t>(package->m_lSize) : 0;
  // The name's type together with the content decides first, and the name alone is the fallback.
  // If neither gives a message, the load is counted down here, as no window will do it.
  long message = readyMessageForFile(brGetFileType(url.c_str()), data, size);
  if (!message) message = readyMessageForFileName(url.c_str());
  if (!message) {
    finishPageLoad(package->m_lJobId);
    return;
  }
  package->addRef();
  postLoad(viewWindow, message, reinterpret_cast<long>(package), 3, 0, package->m_lJobId);
}

// Takes over what p1 carries, a package reference or a copied text. The caller must not release it
// afterwards, whether or not the post succeeds.
void postLoad(void* window, long id, long p1, long p2, long p3, long p4) {
  const tagMessage msg{reinterpret_cast<zelHVIEW>(window), static_cast<int>(id), p1, p2, p3, p4, 0};
  // Every result waits, however many posts came before it; one that no
  // window took would never be released.
  if (!window || !zelMsgPort_SendMerged(&msg, 0, nullptr)) releaseMessageLoad(msg);
}

void finishPageLoad(long xct) {
  _DocumentTable* table = _BrowserApp::m_pDocTable;
  // A load left over from an earlier page must not lower the new page's count: with transaction 8
  // current, a late end of 7 changes nothing.
  if (!table || xct != currentXct()) return;
  // Loader threads and the browser thread finish loads at once: a check
  // apart from the count let two of them take the last load, and below 0
  // every "nothing pending" step of the views stopped for good.
  if (table->countDown()) tracePending();
}

void addPendingCount(long n) {
  if (!_BrowserApp::m_pDocTable || n == 0) return;
  _BrowserApp::m_pDocTable->addCount(n);
  tracePending();
}

bool loadTraceOn() {
  // The environment is read once, at the first call, and the answer kept. Only the exact value "1"
  // turns tracing on; "10" or "yes" does not.
  static const bool on = [] {
    const char* v = std::getenv("QJNBOX_TRACE");
    return v && v[0] == '1' && v[1] == 0;
  }();
  return on;
}

void traceLoadPhase(long xct, const char* phase, long long micros) {
  if (!loadTraceOn()) return;
  std::printf("trace %ld %s %lld\n", xct, phase, micros);
  // Flushing makes the line appear at once even when stdout is a pipe, which is otherwise block
  // buffered.
  std::fflush(stdout);
}

// Only differences between two readings mean anything, such as the time from a media link's
// activation to its start; changes of the wall clock do not disturb them.
long long traceClock() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void tracePending() {
  if (!loadTraceOn() || !_BrowserApp::m_pDocTable) return;
  // The count is read anew for printing, so with several threads at work it may already include
  // another thread's change.
  std::printf("trace pending %ld\n", _BrowserApp::m_pDocTable->getTotalCount());
  std::fflush(stdout);
}

void traceHeapGivenBack() {
  if (!loadTraceOn()) return;
  std::printf("trace heap given back\n");
  std::fflush(stdout);
}

// The prefix brings its own trailing space or dots; a null prefix leaves the status line as it is.
void showLoadStatus(const char* prefix, const String& url) {
  if (prefix) _BrowserApp::showMessage("", shownLine(prefix, url).c_str());
}
