#include "document/images/ImageSets.h"

#include <memory>
#include <string>
#include <utility>

#include "document/images/ImageResPara.h"
#include "document/page/HTMLPage.h"
#include "document/page/RequestLines.h"
#include "layout/css/Style.h"
#include "layout/forms/TagINPUT.h"
#include "layout/image/ImageLinks.h"
#include "layout/image/TagIMG.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/ImageLoadServices.h"
#include "webbase/net/BrowserVersion.h"
#include "webbase/net/FileJob.h"
#include "webbase/net/HTTPJob.h"
#include "webbase/text/ShownHead.h"
#include "webbase/text/StringBytes.h"
#include "webbase/url/SchemePart.h"
#include "webbase/url/URL.h"

namespace {

// The element's own resource link; null for elements outside the page set.
_ImageRes** resourceLinkOf(_TagBeh* element) {
  if (auto* user = dynamic_cast<_ImageSizeUser*>(element)) return &user->imageResource();
  return pictureLinkOf(element).res;
}

// The resource of an equal URL in set, or a new one appended to it.
_ImageRes* resourceFor(_HTMLDocument& doc, _ObList& set, const String& url) {
  for (_ListNode* n = set.m_pFirst; n; n = n->m_pNext) {
    auto* res = static_cast<_ImageRes*>(n->m_pObject);
    if (res->m_strURL.equals(url)) return res;
  }
  // Held until the set has it: a failed allocation before leaves nothing.
  auto made = std::make_unique<_ImageRes>();
  made->m_strURL = url;
  made->m_pDocument = &doc;
  set.addTail(made.get());
  return made.release();
}

// Neither decoded, on its way nor failed for this page.
bool awaitsLoad(const _ImageRes& res) {
  return !(res.m_pImage && res.m_pImage->isValid()) && !res.m_fLoadStarted.load() && !res.m_fLoadFailed.load();
}

void registerRuleImage(_HTMLDocument& doc, _ObList& cssSet, const String& text, const String& base,
                       _ImageRes*& link) {
  if (text.isEmpty()) return;
  const String url = _URL(base, text).getHref();
  if (link && link->m_strURL.equals(url)) return;
  link = resourceFor(doc, cssSet, url);
}

// An image GET whose request record goes to the browser's callback with the
// load's last event; a load stopped before that (its page went) never gets
// there, and the job deletes the record itself.
class _ImageHTTPJob : public _HTTPJob {
 public:
  _ImageHTTPJob(long id, _URL&& url, _HTTPReqHeader* headers, _ImageResPara* para)
      : _HTTPJob(id, kGet, std::move(url), headers, nullptr, &_ImageHTTPJob::event, this), m_pPara(para) {
    para->m_pJob = this;
  }
  ~_ImageHTTPJob() override { delete m_pPara; }

 private:
  static void event(void* user, _HTTPPackage* package) {
    auto* job = static_cast<_ImageHTTPJob*>(user);
    _ImageResPara* para = job->m_pPara;
    if (!para) return;
    if (package && (package->m_nEvent == HTTP_EVT_DONE || package->m_nEvent == HTTP_EVT_FAILED)) job->m_pPara = nullptr;
    loadImgHTTPCallBack(para, package);
  }

  _ImageResPara* m_pPara;
};

_Job* httpImageJob(long id, _URL&& url, const ImageLoadOrigin& origin, _ImageResPara* para) {
  // A file page's path stays on the box.
  const String referer = _URL(origin.pageURL).getType() != URL_TYPE_FILE ? origin.pageURL : String();
  return newImageHTTPJob(id, std::move(url), referer, "Accept: image/gif, image/jpeg", para);
}

}  // namespace

_Job* newImageHTTPJob(long id, _URL&& url, const String& referer, const char* accept, _ImageResPara* para) {
  _HTTPReqHeader headers;
  headers.setSlot(_HTTPReqHeader::kUserAgent, requestLine("User-Agent: ", String(_BrowserVersion::m_szUserAgent)));
  if (!referer.isEmpty()) headers.setSlot(_HTTPReqHeader::kReferer, requestLine("Referer: ", referer));
  headers.setSlot(_HTTPReqHeader::kAccept, String(accept));
  headers.setSlot(_HTTPReqHeader::kHost, hostRequestLine(url));
  auto* job = new _ImageHTTPJob(id, std::move(url), &headers, para);
  headers.clear();
  return job;
}

void registerPageImage(_HTMLDocument& doc, _TagBeh* element) {
  if (!element) return;
  _ImageRes** link = resourceLinkOf(element);
  if (!link) return;
  addImageToResSet(doc.m_imgResSet, doc.m_strBaseURL, element);
  const PictureLink picture = pictureLinkOf(element);
  if (picture.url) addPictureToResSet(doc.m_imgResSet, doc.m_strBaseURL, *picture.url, element, *picture.res);
  if (*link) (*link)->m_pDocument = &doc;
}

void registerRuleImages(_HTMLDocument& doc, _ObList& cssSet, _Style* rule, const String& base) {
  if (!rule) return;
  const String& from = base.isEmpty() ? doc.m_strBaseURL : base;
  _StyleInfo& info = rule->m_info;
  registerRuleImage(doc, cssSet, info.m_strListStyleImage, from, info.m_pListStyleImage);
  registerRuleImage(doc, cssSet, info.m_strBackgroundImage, from, info.m_pBackgroundImage);
}

_ImageRes* registerChangedImage(_HTMLDocument& doc, _TagBeh* element) {
  _ImageRes** link = element ? resourceLinkOf(element) : nullptr;
  if (!link) return nullptr;
  registerPageImage(doc, element);
  _ImageRes* res = *link;
  return res && awaitsLoad(*res) ? res : nullptr;
}

int loadImageResource(_HTMLDocument* doc, long id, _ImageRes* res, const ImageLoadOrigin& origin) {
  if (!res || !doc) return 0;
  // The address as the page resolved it, taken whatever comes of this
  // load, so that the resource keeps no copy of its path beside its text.
  _URL url;
  url.take(std::move(res->m_parsedURL));
  if (!awaitsLoad(*res)) return 0;
  _Loader* loader = browserLoader();
  if (!loader) return 0;
  if (!url.getPart()) url = res->m_strURL;
  const int type = url.getType();
  if (type != URL_TYPE_HTTP && type != URL_TYPE_FILE) return 0;
  const String& href = res->m_strURL;
  if (type == URL_TYPE_FILE && !origin.trusted) {
    refuseOnUntrustedPage(stdString(href).c_str());
    return 0;
  }
  // A picture the page's memory bound left out is not fetched again.
  auto* page = dynamic_cast<_HTMLPage*>(doc);
  if (page && page->memory()->leftOut(std::string_view(href.data() ? href.data() : "", static_cast<size_t>(href.length()))))
    return 0;
  browserShowMessage(shownLine("load ", res->m_strURL).c_str());
  auto* para = new _ImageResPara(doc, res);
  if (page) para->m_pMemory = page->memory();
  _Job* job = nullptr;
  if (type == URL_TYPE_HTTP) {
    // The job takes the parsed address: a 1 MiB one is not copied again.
    job = httpImageJob(id, std::move(url), origin, para);
  } else {
    _URL file(res->m_strURL);
    job = new _FileJob(id, file, loadImgFileCallBack, para);
  }
  job->m_lClientTag = origin.clientTag;
  res->m_fLoadStarted = 1;
  if (loader->load(job)) return 1;
  // The loader has ended: the job and its record are still ours (an image
  // GET deletes its own record).
  res->m_fLoadStarted = 0;
  if (type == URL_TYPE_HTTP) para = nullptr;
  delete job;
  delete para;
  return 0;
}

int loadPageImages(_HTMLDocument& doc, const _ObList& cssSet, long id, intptr_t target,
                   const ImageLoadOrigin& origin) {
  if ((!doc.m_imgResSet.m_pFirst && !cssSet.m_pFirst) || !browserLoader()) return 0;
  int started = 0;
  const _ObList* sets[] = {&doc.m_imgResSet, &cssSet};
  for (const _ObList* set : sets) {
    const bool css = set == &cssSet;
    for (_ListNode* n = set->m_pFirst; n; n = n->m_pNext) {
      if (id != getXctID()) return started;
      auto* res = static_cast<_ImageRes*>(n->m_pObject);
      if (!awaitsLoad(*res) || (css && !res->m_users.m_pFirst)) continue;
      res->m_hNotify = target;
      if (loadImageResource(&doc, id, res, origin)) ++started;
    }
  }
  return started;
}

int loadChangedImage(_HTMLDocument& doc, _ImageRes* res, long id, intptr_t target, const ImageLoadOrigin& origin) {
  if (!res) return 0;
  res->m_hNotify = target;
  return loadImageResource(&doc, id, res, origin);
}

void releaseImageSet(_ObList& set) {
  while (_Object* o = set.removeHead()) {
    auto* res = static_cast<_ImageRes*>(o);
    res->m_pDocument = nullptr;
    _ImageRes::release(res);
  }
}
