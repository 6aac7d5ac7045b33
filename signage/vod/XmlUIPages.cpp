// The VOD menu's pages: the home page, further pages loaded over HTTP or
// from files with a back list, and the logo and icon pictures of a page.
// Pages are fetched and parsed in the caller's thread; pictures arrive on
// loader threads (HTTP) or at once in the caller's thread (files).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "signage/documents/ChannelState.h"
#include "signage/documents/VODPageReader.h"
#include "signage/fetch/RequestLines.h"
#include "signage/vod/VodMenuControl.h"
#include "signage/vod/VodMenuState.h"
#include "signage/vod/VodRequests.h"
#include "signage/vod/XmlUI.h"
#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/PaintPort.h"
#include "webbase/image/Image.h"
#include "webbase/net/FileJob.h"
#include "webbase/net/HTTPJob.h"
#include "webbase/net/Loader.h"

_RSSChannelVODUI_Control* g_pRSSChannelUIControl = nullptr;
_RSSChannelVOD_YLM* g_pNewVODYLM = nullptr;
std::atomic<int32_t> g_nXMLUILoadID{0};
int32_t g_nMaxRowTitleWidth = 0;

std::mutex& vodMenuLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

namespace {

constexpr int kMaxRedirects = 10;

// One entry of the back list: the URL text of a page left.
class _XMLUI_URL : public _Object {
 public:
  explicit _XMLUI_URL(char* url) : m_pszURL(url) {}
  ~_XMLUI_URL() override { free(m_pszURL); }
  _XMLUI_URL(const _XMLUI_URL&) = delete;
  _XMLUI_URL& operator=(const _XMLUI_URL&) = delete;
  char* m_pszURL;
};

_ObList g_XMLUIBackList;

// Redirect hops of the pictures of the page shown, by record; emptied when
// the page is replaced.
std::mutex g_hopLock;
std::map<const void*, int> g_pictureHops;

void forgetPictureHops() {
  std::lock_guard<std::mutex> lock(g_hopLock);
  g_pictureHops.clear();
}

// A page request in the caller's thread: the URL asked for, and where its
// answer redirects to.
struct PageRequest {
  _URL url;
  bool redirected = false;
  _URL next;
  String referer;
};

// Header slots that delete their texts.
struct HeaderSlots {
  _HTTPReqHeader headers;
  HeaderSlots() = default;
  HeaderSlots(const HeaderSlots&) = delete;
  HeaderSlots& operator=(const HeaderSlots&) = delete;
  ~HeaderSlots() { headers.clear(); }
};

// Hands a job to the loader; false (the job deleted) when there is none.
bool runJob(_Job* job) {
  _Loader* loader = zelGetNetWorkLoader();
  if (loader && loader->load(job)) return true;
  delete job;
  return false;
}

void setMaxTitleWidth(const _RSSChannelVOD_YLM* page) {
  g_nMaxRowTitleWidth = page && page->m_pVodUI ? page->m_pVodUI->m_nMaxTitleWidth : 0;
}

// Replaces the page in the handover slot.
void handOver(_RSSChannelVOD_YLM* page, const String& urlText) {
  if (!page) return;
  if (!page->m_pVodUI) {
    delete page;
    return;
  }
  std::string text;
  if (urlText.data()) text.assign(urlText.data(), static_cast<size_t>(urlText.length()));
  free(page->m_pVodUI->m_pszText);
  page->m_pVodUI->m_pszText = strdup(text.c_str());
  delete g_pNewVODYLM;
  g_pNewVODYLM = page;
}

// A page takes what the page shown lends: its logo when it has none, and
// the page shown's video setting in any case.
void borrowFromShown(_RSSChannelVOD_YLM* page, _RSSChannelVOD_YLM* shown) {
  if (!shown) return;
  if (!page->m_pLogo && shown->m_pLogo) {
    page->m_pLogo = shown->m_pLogo;
    page->m_bLogoBorrowed = 1;
  }
  if (shown->m_pVideoSetting) {
    if (!page->m_bVideoSettingBorrowed) delete page->m_pVideoSetting;
    page->m_pVideoSetting = shown->m_pVideoSetting;
    page->m_bVideoSettingBorrowed = 1;
  }
}

// The new page takes over what it borrowed from the page it replaces.
void takeOverBorrowed(_RSSChannelVOD_YLM* page, _RSSChannelVOD_YLM* old) {
  auto take = [](int32_t& mine, int32_t& theirs) {
    if (mine == 1 && theirs == 0) {
      mine = 0;
      theirs = 1;
    }
  };
  if (page->m_pLogo == old->m_pLogo) take(page->m_bLogoBorrowed, old->m_bLogoBorrowed);
  if (page->m_pVideoSetting == old->m_pVideoSetting)
    take(page->m_bVideoSettingBorrowed, old->m_bVideoSettingBorrowed);
  if (page->m_pVodUI == old->m_pVodUI) take(page->m_bVodUIBorrowed, old->m_bVodUIBorrowed);
}

bool isImageType(const String& type) {
  return type.length() >= 6 && type.nequalsIgnoreCase("image/", 6);
}

bool isPictureData(const char* data, long n) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  return _Image::isGif(bytes, n) || _Image::isJPG(bytes, n) || _Image::isPNG(bytes, n) || _Image::isBMP(bytes, n);
}

void iconHTTPCallBack(void* user, _HTTPPackage* package);
void logoHTTPCallBack(void* user, _HTTPPackage* package);

}  // namespace

int setLogoPicture(_RSSChannelLOGO_IMG* logo, const void* data, int length);

// Follows a 301 or 302 answer. A page request notes the new URL for the
// caller's thread, which fetches it; a picture request goes to the loader
// again with the same handler, at most 10 hops for one picture.
void followRedirect(void* user, _HTTPPackage* package, bool isImage, HTTPJobCallBack handler = nullptr) {
  _URL target(package->m_URL, package->m_Headers.getLocationHeader());
  if (!isImage) {
    auto* request = static_cast<PageRequest*>(user);
    request->redirected = true;
    request->next = target;
    request->referer = package->m_URL;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(g_hopLock);
    if (++g_pictureHops[user] > kMaxRedirects) return;
  }
  if (target.getType() != URL_TYPE_HTTP) return;
  HeaderSlots slots;
  vodRedirectHeaders(slots.headers, target, package->m_URL, true);
  runJob(new _HTTPJob(package->m_lJobId, _HTTPJob::kGet, target, &slots.headers, nullptr, handler, user));
}

void pageFileCallBack(void* user, _FilePackage* package) {
  if (!package || package->m_lJobId != g_nXMLUILoadID || package->m_nStatus != 0) return;
  const long length = package->m_lSize > 0 ? package->m_lSize - 1 : 0;
  if (length <= 0 || length > kVodBodyCap) return;
  auto* request = static_cast<PageRequest*>(user);
  handOver(parse_XML_VODUI(package->m_pData, static_cast<int>(length), &request->url), package->m_URL);
}

void pageHTTPCallBack(void* user, _HTTPPackage* package) {
  if (package->m_nEvent != HTTP_EVT_DONE || package->m_lJobId != g_nXMLUILoadID) return;
  if (zel_isRedirectAnswer(package)) {
    followRedirect(user, package, false);
    return;
  }
  const _Buffer* body = vodBody(package);
  if (!body) return;
  auto* request = static_cast<PageRequest*>(user);
  handOver(parse_XML_VODUI(body->m_pData, static_cast<int>(body->m_lSize), &request->url), package->m_URL);
}

namespace {

// A file picture, taken under the menu lock like an HTTP one: the pictures
// of a page draw into the menu's one paint port, and HTTP answers arrive on
// the loader's threads while file ones are read in the caller's.
template <class Record, class Take>
void filePictureAnswer(void* user, _FilePackage* package, Take take) {
  if (!user || !package || package->m_lJobId != g_nXMLUILoadID || package->m_nStatus != 0) return;
  const long length = package->m_lSize > 0 ? package->m_lSize - 1 : 0;
  if (length <= 0 || length > kVodBodyCap) return;
  std::lock_guard<std::mutex> lock(vodMenuLock());
  if (package->m_lJobId != g_nXMLUILoadID) return;
  take(static_cast<Record*>(user), package->m_pData, static_cast<int>(length));
}

}  // namespace

void iconFileCallBack(void* user, _FilePackage* package) {
  filePictureAnswer<_RSSChannelVODUI_IMG>(user, package, setIconPicture);
}

void logoFileCallBack(void* user, _FilePackage* package) {
  filePictureAnswer<_RSSChannelLOGO_IMG>(user, package, setLogoPicture);
}

namespace {

// An HTTP picture answer: redirected, or taken under the menu lock while
// its page is still the page shown.
template <class Record, class Take>
void pictureAnswer(void* user, _HTTPPackage* package, HTTPJobCallBack self, Take take) {
  if (!user || package->m_lJobId != g_nXMLUILoadID || package->m_nEvent != HTTP_EVT_DONE) return;
  if (zel_isRedirectAnswer(package)) {
    followRedirect(user, package, true, self);
    return;
  }
  std::lock_guard<std::mutex> lock(vodMenuLock());
  if (package->m_lJobId != g_nXMLUILoadID) return;
  auto* record = static_cast<Record*>(user);
  if (record->m_pImage) return;
  const String type = package->m_Headers.getAnyHeader(String("Content-Type"));
  const _Buffer* body = vodBody(package);
  if (!body) return;
  if (!isImageType(type) && !isPictureData(body->m_pData, body->m_lSize)) return;
  take(record, body->m_pData, static_cast<int>(body->m_lSize));
}

void iconHTTPCallBack(void* user, _HTTPPackage* package) {
  pictureAnswer<_RSSChannelVODUI_IMG>(user, package, iconHTTPCallBack, setIconPicture);
}

void logoHTTPCallBack(void* user, _HTTPPackage* package) {
  pictureAnswer<_RSSChannelLOGO_IMG>(user, package, logoHTTPCallBack, setLogoPicture);
}

// Starts the fetch of one picture by its URL's scheme.
void requestPicture(_URL& url, void* user, HTTPJobCallBack onHttp, FileJobCallBack onFile) {
  const int id = g_nXMLUILoadID;
  if (url.getType() == URL_TYPE_HTTP) {
    HeaderSlots slots;
    vodPictureHeaders(slots.headers, url);
    runJob(new _HTTPJob(id, _HTTPJob::kGet, url, &slots.headers, nullptr, onHttp, user));
  } else if (url.getType() == URL_TYPE_FILE) {
    runJob(new _FileJob(id, url, onFile, user));
  }
}

}  // namespace

int setLogoPicture(_RSSChannelLOGO_IMG* logo, const void* data, int length) {
  if (!logo || logo->m_pImage) return 0;
  logo->m_pImage = new _Image();
  if (!logo->m_pImage->create(static_cast<const unsigned char*>(data), length)) return 1;
  _RSSChannelVODUI_Control* control = g_pRSSChannelUIControl;
  if (!control) return 1;
  Bitmap* bitmap = logo->m_pImage->getBitmapHandle();
  if (!bitmap) return 1;
  control->syncCanvas();
  zelPaintPort_MoveTo(control->m_pPaintPort, logo->m_nX, logo->m_nY);
  zelPaintPort_Bitmap(control->m_pPaintPort, bitmap);
  zelXMLUI_Draw_Bitmap(logo->m_nX, logo->m_nY, bitmap->Width(), bitmap->Height());
  return 1;
}

void loadPagePictures(_RSSChannelVOD_YLM* page) {
  if (!page || !page->m_pVodUI || page->m_pVodUI->m_listRows.m_nCount < 1) return;
  if (_RSSChannelLOGO_IMG* logo = page->m_pLogo) {
    if (logo->m_pImage) {
      Bitmap* bitmap = logo->m_pImage->getBitmapHandle();
      _RSSChannelVODUI_Control* control = g_pRSSChannelUIControl;
      if (bitmap && control) {
        control->syncCanvas();
        zelPaintPort_MoveTo(control->m_pPaintPort, logo->m_nX, logo->m_nY);
        zelPaintPort_Bitmap(control->m_pPaintPort, bitmap);
        zelXMLUI_Draw_Bitmap(logo->m_nX, logo->m_nY, bitmap->Width(), bitmap->Height());
      }
    } else {
      requestPicture(logo->m_urlSrc, logo, logoHTTPCallBack, logoFileCallBack);
    }
  }
  for (_ListNode* rn = page->m_pVodUI->m_listRows.m_pFirst; rn; rn = rn->m_pNext) {
    auto* row = static_cast<_RSSChannelVODUI_ROW*>(rn->m_pObject);
    for (_ListNode* in = row->m_listIcons.m_pFirst; in; in = in->m_pNext) {
      auto* icon = static_cast<_RSSChannelVODUI_IMG*>(in->m_pObject);
      requestPicture(icon->m_urlSrc, icon, iconHTTPCallBack, iconFileCallBack);
    }
  }
}

void clearBackList() {
  std::lock_guard<std::mutex> lock(vodMenuLock());
  deleteListObjects(&g_XMLUIBackList);
}

int vodBackListCount() {
  std::lock_guard<std::mutex> lock(vodMenuLock());
  return g_XMLUIBackList.m_nCount;
}

namespace {

// Makes `page` the page shown and draws it whole into the canvas.
void showPage(_RSSChannelVODUI_Control* control, _RSSChannelVOD_YLM* page) {
  control->m_pCurPage = page;
  createMenuTitles(page->m_pVodUI);
  setMaxTitleWidth(page);
  control->DrawAll(false);
}

// Raises the load id so that answers for the page left are dropped, and
// stops the loader's running jobs.
void replaceLoads() {
  ++g_nXMLUILoadID;
  zelNetWorkLoader_Stop();
  forgetPictureHops();
}

// Fetches one page in the caller's thread, following redirects; the parsed
// page, or null.
_RSSChannelVOD_YLM* fetchPage(const _URL& url) {
  g_pNewVODYLM = nullptr;
  PageRequest request;
  request.url = url;
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    const int id = g_nXMLUILoadID;
    _Job* job = nullptr;
    HeaderSlots slots;
    if (request.url.getType() == URL_TYPE_HTTP) {
      if (hop == 0) {
        vodPageHeaders(slots.headers, request.url);
      } else {
        vodRedirectHeaders(slots.headers, request.url, request.referer, false);
      }
      job = new _HTTPJob(id, _HTTPJob::kGet, request.url, &slots.headers, nullptr, pageHTTPCallBack, &request);
    } else if (request.url.getType() == URL_TYPE_FILE && hop == 0) {
      job = new _FileJob(id, request.url, pageFileCallBack, &request);
    }
    if (!job) break;
    job->m_nRunMode = 1;
    request.redirected = false;
    puts("Enter call loadXmlui-->pLoader");
    runJob(job);
    puts("Quit loadXmlui-->pLoader");
    if (!request.redirected) break;
    request.url = request.next;
  }
  _RSSChannelVOD_YLM* page = g_pNewVODYLM;
  g_pNewVODYLM = nullptr;
  return page;
}

}  // namespace

void zelXMLVODUI_SET_HOME(bool draw) {
  _RSSChannelVOD_YLM* load = nullptr;
  {
    std::lock_guard<std::mutex> lock(vodMenuLock());
    _RSSChannelVODUI_Control* control = g_pRSSChannelUIControl;
    if (!control) {
      control = new _RSSChannelVODUI_Control();
      g_pRSSChannelUIControl = control;
      control->clearPaintPort();
      control->m_pHomePage = zelXMLVODUI_CREATE_HOME();
    }
    deleteListObjects(&g_XMLUIBackList);
    _RSSChannelVOD_YLM* home = control->m_pHomePage;
    _RSSChannelVOD_YLM* shown = control->m_pCurPage;
    if (shown) {
      if (shown == home) return;
      replaceLoads();
      control->m_pCurPage = home;
      control->clearPaintPort();
      setMaxTitleWidth(home);
      control->DrawAll(false);
      delete shown;
      if (draw) zelXMLUI_Draw();
      return;
    }
    if (!home) return;
    showPage(control, home);
    zelXMLUI_Enable();
    if (draw) zelXMLUI_Draw();
    load = home;
  }
  loadPagePictures(load);
}

void channel_xml_vodui_initial(_RSSChannelXML* list, _RSSChannelVODUI* menu) {
  _RSSChannelVOD_YLM* page = new _RSSChannelVOD_YLM();
  {
    std::lock_guard<std::mutex> lock(vodMenuLock());
    _RSSChannelVODUI_Control* control = g_pRSSChannelUIControl;
    if (control && control->m_pHomePage) {
      control->releasePictures();
      if (control->m_pCurPage != control->m_pHomePage) delete control->m_pCurPage;
      delete control->m_pHomePage;
      control->m_pCurPage = nullptr;
      control->m_pHomePage = nullptr;
    } else if (!control) {
      control = new _RSSChannelVODUI_Control();
      g_pRSSChannelUIControl = control;
    }
    replaceLoads();
    page->m_pLogo = list ? list->m_pLogo : nullptr;
    page->m_pVideoSetting = list ? &list->m_VideoSetting : nullptr;
    page->m_pVodUI = menu;
    page->m_bLogoBorrowed = page->m_bVideoSettingBorrowed = page->m_bVodUIBorrowed = 1;
    control->m_pHomePage = page;
    control->clearPaintPort();
    showPage(control, page);
    zelXMLUI_Enable();
    zelXMLUI_Draw();
  }
  loadPagePictures(page);
}

int zelXMLUI_Load(_URL* url, bool push) {
  if (!url || !g_pRSSChannelUIControl) return 0;
  _RSSChannelVOD_YLM* page = fetchPage(*url);
  if (!page) return 0;
  {
    std::lock_guard<std::mutex> lock(vodMenuLock());
    _RSSChannelVODUI_Control* control = g_pRSSChannelUIControl;
    if (!control) {
      delete page;
      return 0;
    }
    replaceLoads();
    control->clearPaintPort();
    _RSSChannelVOD_YLM* old = control->m_pCurPage;
    control->m_pCurPage = nullptr;
    borrowFromShown(page, old);
    if (old && old != control->m_pHomePage) {
      if (push && old->m_pVodUI && old->m_pVodUI->m_pszText) {
        g_XMLUIBackList.addTail(new _XMLUI_URL(old->m_pVodUI->m_pszText));
        old->m_pVodUI->m_pszText = nullptr;
      }
      takeOverBorrowed(page, old);
      delete old;
    }
    showPage(control, page);
    zelXMLUI_Draw();
  }
  loadPagePictures(page);
  return 1;
}

void zelXMLUI_BackLoad() {
  std::string last;
  bool toHome = false;
  {
    std::lock_guard<std::mutex> lock(vodMenuLock());
    _RSSChannelVODUI_Control* control = g_pRSSChannelUIControl;
    if (!control) return;
    if (g_XMLUIBackList.m_pLast) {
      last = static_cast<_XMLUI_URL*>(g_XMLUIBackList.m_pLast->m_pObject)->m_pszURL;
    } else {
      toHome = control->m_pCurPage && control->m_pCurPage != control->m_pHomePage;
      if (!toHome) return;
    }
  }
  if (toHome) {
    zelXMLVODUI_SET_HOME(true);
    return;
  }
  _URL url(String(last.c_str()));
  if (zelXMLUI_Load(&url, false) != 1) return;
  std::lock_guard<std::mutex> lock(vodMenuLock());
  if (_Object* entry = g_XMLUIBackList.removeTail()) delete entry;
}

namespace {

void destroyPages(_RSSChannelVODUI_Control* control) {
  control->releasePictures();
  replaceLoads();
  if (control->m_pCurPage != control->m_pHomePage) delete control->m_pCurPage;
  control->m_pCurPage = nullptr;
  delete control->m_pHomePage;
  control->m_pHomePage = nullptr;
}

}  // namespace

void channel_xml_destory() {
  std::lock_guard<std::mutex> lock(vodMenuLock());
  if (_RSSChannelVODUI_Control* control = g_pRSSChannelUIControl) {
    destroyPages(control);
    delete control;
    g_pRSSChannelUIControl = nullptr;
  }
}

void channel_xml_destory_ui() {
  std::lock_guard<std::mutex> lock(vodMenuLock());
  if (_RSSChannelVODUI_Control* control = g_pRSSChannelUIControl) destroyPages(control);
}
