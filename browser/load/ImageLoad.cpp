// The results of a page's picture loads. A picture is decoded where its
// load ends (a loader thread for HTTP) into the request's own picture; only
// the browser thread puts it into the page's resource, while page and
// resource are still current (the view's notify handling), so no loader
// thread writes what layout reads.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "browser/entry/BrowserApp.h"
#include "browser/load/ContentKinds.h"
#include "browser/load/DocumentTable.h"
#include "browser/load/PageLoad.h"
#include "document/images/ImageResPara.h"
#include "document/images/ImageSets.h"
#include "document/page/PageMemory.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/ImageLoadServices.h"
#include "webbase/net/FileJob.h"
#include "webbase/net/HTTPPackage.h"
#include "webbase/net/Loader.h"
#include "webbase/image/DecodeBudget.h"
#include "webbase/text/StdTool.h"
#include "webbase/text/StringBytes.h"
#include "webbase/text/ShownHead.h"

namespace {

long docKey(const _HTMLDocument* doc) { return reinterpret_cast<long>(doc); }

// Decodes the bytes into the request's own picture, within what the page's
// memory bound leaves; false when they are no picture or it is left out.
bool fillImageRes(_ImageResPara* para, const String& url, const unsigned char* data, long size) {
  auto image = std::make_unique<_Image>();
  const DecodeBudgetScope budget(para->m_pMemory.get());
  const bool made = data && size > 0 && image->create(data, size);
  if (!made) {
    image->remove();
    if (para->m_pMemory) para->m_pMemory->giveBack(budget.taken());
    // Told once: the page fetches a picture left out no more.
    const String& picture = para->m_pRes ? para->m_pRes->m_strURL : url;
    if (budget.refused() && para->m_pMemory && para->m_pMemory->leaveOut(stdString(picture)))
      reportPageMemoryBound("picture " + stdString(url));
    return false;
  }
  para->m_nCharged += budget.taken();
  para->m_pImage = std::move(image);
  return true;
}

// Tells the request's notify target that the load ended: with the request
// (which goes with the message) or, failed, without; a request without
// target is deleted.
void notifyEnd(_ImageResPara* para, long xct, bool withRequest) {
  para->m_fSettled = true;
  // Its page is the one shown: a load that brought no picture is not asked
  // for again.
  para->m_fNoPicture = !para->m_pImage;
  const intptr_t target = para->m_pRes ? para->m_hNotify : -1;
  if (target == -1 || target == 0) {
    if (withRequest) delete para;
    return;
  }
  postLoad(reinterpret_cast<void*>(target), BROWSR_LOADIMG_NOTIFY, withRequest ? reinterpret_cast<long>(para) : 0, 0,
           0, xct);
}

// A failed or refused load: the page counts it down while it is current.
void failed(_ImageResPara* para, long xct) {
  _DocumentTable* table = _BrowserApp::m_pDocTable;
  _HTMLDocument* doc = para->m_pDocument;
  if (!para->m_fSettled && para->m_pRes && doc && table && table->DocAddRefImg(xct, docKey(doc))) {
    notifyEnd(para, xct, false);
    table->DocRmvRefImg(xct, docKey(doc));
  }
  para->m_fSettled = true;
}

void tooLarge(_ImageResPara* para, _HTTPPackage* package) {
  showLoadStatus("too large memory, stop download ", package->m_URL);
  failed(para, package->m_lJobId);
  if (para->m_pJob) para->m_pJob->stop();
}

// Follows a redirect to an http: address within the hop limit; the request
// goes with the new job. False when it is not followed.
bool moveImgPage(_ImageResPara* para, _HTTPPackage* package) {
  _URL next(package->m_URL, package->m_Headers.getLocationHeader());
  _Loader* loader = _BrowserApp::m_pLoader;
  if (para->m_nHops >= kMaxLoadRedirects || next.getType() != URL_TYPE_HTTP || !loader) return false;
  const long tag = para->m_pJob ? para->m_pJob->m_lClientTag : 0;
  ++para->m_nHops;
  _Job* job = newImageHTTPJob(package->m_lJobId, std::move(next), package->m_URL, "Accept: image/gif, image/jpeg, image/png", para);
  job->m_lClientTag = tag;
  if (loader->load(job)) return true;
  delete job;  // it deletes the request
  return true;
}

void decodeAnswer(_ImageResPara* para, _HTTPPackage* package) {
  const long xct = package->m_lJobId;
  std::printf("loadImgHTTPCallBac::get %s\n", shownHead(package->m_URL).c_str());
  showLoadStatus("get ", package->m_URL);
  if (_BrowserApp::m_pLoader) _BrowserApp::m_pLoader->addCache(package);
  _HTMLDocument* doc = para->m_pDocument;
  _DocumentTable* table = _BrowserApp::m_pDocTable;
  if (!para->m_pRes || !doc || !table || !table->DocAddRefImg(xct, docKey(doc))) {
    delete para;
    return;
  }
  const String type = package->m_Headers.getAnyHeader(String("Content-Type"));
  const _Buffer* body = package->wholeBody();
  const auto* data = body ? reinterpret_cast<const unsigned char*>(body->m_pData) : nullptr;
  const long size = body && body->m_pData ? body->m_lSize : 0;
  const bool picture = (type.length() >= 6 && type.nequalsIgnoreCase("image/", 6)) ||
                       isImageBody(data, static_cast<size_t>(size));
  _Image* have = para->m_pRes->m_pImage;
  if (picture && !(have && have->isValid()) && size > 0 && size <= kLoadSizeCap &&
      !fillImageRes(para, package->m_URL, data, size))
    showLoadStatus("create image fail ", package->m_URL);
  notifyEnd(para, xct, true);
  table->DocRmvRefImg(xct, docKey(doc));
}

}  // namespace

void loadImgHTTPCallBack(void* user, _HTTPPackage* package) {
  auto* para = static_cast<_ImageResPara*>(user);
  if (!para || !package) return;
  if (para->m_fSettled) {
    if (package->m_nEvent == HTTP_EVT_DONE || package->m_nEvent == HTTP_EVT_FAILED) delete para;
    return;
  }
  const String& url = package->m_URL;
  switch (package->m_nEvent) {
    case HTTP_EVT_CONNECTING: showLoadStatus("try to connect ", url); return;
    case HTTP_EVT_CONNECTED: showLoadStatus("connected ", url); return;
    case HTTP_EVT_DATA:
      if (package->bodySize() > kLoadSizeCap) {
        tooLarge(para, package);
        return;
      }
      _BrowserApp::showByteMessage(package->m_nBodyBuffer ? package->m_lReceived : package->m_lTotal,
                                   stdString(url).c_str());
      return;
    case HTTP_EVT_HEADERS:
      if (contentLengthOf(package->m_Headers.getAnyHeader(String("Content-Length"))) > kLoadSizeCap)
        tooLarge(para, package);
      return;
    case HTTP_EVT_DONE: {
      const bool redirect = package->m_Status.equals(String("302")) || package->m_Status.equals(String("301"));
      if (redirect && moveImgPage(para, package)) return;
      if (redirect) {
        failed(para, package->m_lJobId);
        delete para;
        return;
      }
      decodeAnswer(para, package);
      return;
    }
    case HTTP_EVT_FAILED:
      std::printf("failed to connect %s\n", shownHead(url).c_str());
      showLoadStatus("failed to connect ", url);
      failed(para, package->m_lJobId);
      delete para;
      return;
    default: return;
  }
}

void loadImgFileCallBack(void* user, _FilePackage* package) {
  auto* para = static_cast<_ImageResPara*>(user);
  if (!package) return;
  if (package->m_nStatus == 0) {
    showLoadStatus("get ", package->m_URL);
    if (!para) return;
    if (!para->m_pRes) {
      delete para;
      return;
    }
    // The file's bytes carry an added NUL.
    const long size = package->m_lSize > 0 ? package->m_lSize - 1 : 0;
    if (size > kLoadSizeCap) {
      showLoadStatus("too large memory, stop download ", package->m_URL);
      notifyEnd(para, package->m_lJobId, false);
      delete para;
      return;
    }
    if (!fillImageRes(para, package->m_URL, reinterpret_cast<const unsigned char*>(package->m_pData), size))
      showLoadStatus("create image fail ", package->m_URL);
    notifyEnd(para, package->m_lJobId, true);
    return;
  }
  if (package->m_nStatus == 1) {
    showLoadStatus("failed to load ", package->m_URL);
    if (para && para->m_pRes) notifyEnd(para, package->m_lJobId, false);
    delete para;
  }
}

_Loader* browserLoader() { return _BrowserApp::m_pLoader; }
void browserShowMessage(const char* text) { _BrowserApp::setStatus(text); }
