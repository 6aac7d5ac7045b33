// The documents a view builds from its load results, by kind: HTML as it
// came, feeds through the feed converter, text and pictures on pages of
// their own; playlists go to the media side.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "browser/entry/BrowserApp.h"
#include "browser/load/ContentKinds.h"
#include "browser/load/DocumentTable.h"
#include "browser/load/PageLoad.h"
#include "browser/media/AsxPlaylist.h"
#include "browser/toolbar/ProgressBar.h"
#include "browser/view/HtmlDocView.h"
#include "browser/view/MediaServices.h"
#include "browser/window/BrowserWin.h"
#include "document/frames/FrameInfo.h"
#include "document/page/HTMLPage.h"
#include "layout/image/FocusChoice.h"
#include "layout/tree/BrowserConfig.h"
#include "signage/feed/RSSPage.h"
#include "webbase/image/DecodeBudget.h"
#include "toolkit/core/FreeHeap.h"
#include "toolkit/core/Message.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/net/FileJob.h"
#include "webbase/net/HTTPPackage.h"
#include "webbase/url/SchemePart.h"

namespace {

_BrowserWin* win() { return _BrowserApp::m_pBrowserWin; }
long pending() { return _BrowserApp::m_pDocTable ? _BrowserApp::m_pDocTable->getTotalCount() : 0; }

void cleanBars() {
  if (win() && win()->m_pProgressBar) win()->m_pProgressBar->clean();
  _BrowserApp::setStatus("");
}

struct Result {
  std::string url;
  std::string body;
  String contentType;
  long xct = 0;
};

Result readResult(long package, long road) {
  Result r;
  if (road == 1) {
    auto* p = reinterpret_cast<_HTTPPackage*>(package);
    r.url.assign(p->m_URL.data() ? p->m_URL.data() : "", static_cast<size_t>(p->m_URL.length()));
    r.contentType = p->m_Headers.getAnyHeader(String("Content-Type"));
    if (const _Buffer* body = p->wholeBody(); body && body->m_pData && body->m_lSize > 0)
      r.body.assign(body->m_pData, static_cast<size_t>(body->m_lSize));
    r.xct = p->m_lJobId;
  } else {
    auto* p = reinterpret_cast<_FilePackage*>(package);
    r.url.assign(p->m_URL.data() ? p->m_URL.data() : "", static_cast<size_t>(p->m_URL.length()));
    // A file's text ends at its first NUL; a picture keeps its bytes.
    if (p->m_pData && p->m_lSize > 0) r.body.assign(p->m_pData, static_cast<size_t>(p->m_lSize - 1));
    r.xct = p->m_lJobId;
  }
  return r;
}

std::string upToNul(const std::string& s) { return s.substr(0, s.find('\0')); }

}  // namespace

void _HtmlDocView::releasePackage(long package, long road) {
  if (!package) return;
  if (road == 1)
    reinterpret_cast<_HTTPPackage*>(package)->deRef();
  else
    reinterpret_cast<_FilePackage*>(package)->deRef();
}

void _HtmlDocView::placePage() {
  m_rcPage = zelRect(0, 0, m_rcView.right() - m_rcView.left(), m_rcView.bottom() - m_rcView.top());
  if (m_pDocument) m_pDocument->setWidth(m_rcView.right() - m_rcView.left() + 1);
}

void _HtmlDocView::startTimers(bool feed) {
  if (!m_pDocument) return;
  if (m_nMarqueeTimer == -1 && m_pDocument->m_tagMarqueeList.m_pFirst)
    m_nMarqueeTimer = zelView_GetTimer(m_hView, static_cast<int>(m_pDocument->getMarqueeTimeout()));
  const auto& refresh = m_pDocument->m_metaInfo.m_pRefresh;
  if (!refresh) return;
  if (refresh->m_lSeconds == 0 && !feed) {
    httpRefresh();
    if (win()) win()->addToHistory(false);
    return;
  }
  if (refresh->m_lSeconds > 0 && m_nRefreshTimer == -1)
    m_nRefreshTimer = zelView_GetTimer(m_hView, refreshTicks(refresh->m_lSeconds));
}

void _HtmlDocView::buildPage(const String& text, const String& contentType, long xct, int kind) {
  const auto pageKind = static_cast<PageKind>(kind);
  // A frame's page lies inside its parent's: trust and view slots follow.
  _HTMLPage* outer = m_pParentView ? m_pParentView->document() : nullptr;
  m_pDocument = new _HTMLPage(this, text, String(m_szURL.c_str()), contentType, outer, pageKind);
  if (_BrowserApp::m_pDocTable)
    _BrowserApp::m_pDocTable->addDoc(reinterpret_cast<long>(m_pDocument), m_pDocument->m_lClientTag);
  m_pDocument->setXctID(xct);
  if (pending() == 0) _BrowserApp::setStatus("parse page, please wait..");
  m_fBuilding = 1;
  const long long parseStart = traceClock();
  m_pDocument->parse();
  traceLoadPhase(xct, "parse", traceClock() - parseStart);
  m_fBuilding = 0;
  // The frame went while its page was read: nothing more is built.
  if (m_fReleased) return;
  if (m_pDocument->m_nContentKind == _HTMLPage::kKindFrameset) {
    setUpFrames();
  } else {
    // The inline frames' views are made (and their pages asked for) before
    // the first layout, which then places them on their boxes.
    if (pageKind == PageKind::Html) m_pDocument->createIFrame(this);
    recordFrameState();
  }
  if (win()) {
    win()->addToHistory(false);
    win()->historyStepShown();
  }
  if ((!m_pDocument->m_imgResSet.m_pFirst || (win() && !win()->isLoadImage())) && pending() == 0 && win() &&
      win()->m_pProgressBar)
    win()->m_pProgressBar->full();
  placePage();
}

void _HtmlDocView::frameSourceStep() {
  _HTMLPage* parent = m_pParentView ? m_pParentView->document() : nullptr;
  if (parent && parent->m_pFrameRoot && !m_szURL.empty())
    parent->m_pFrameRoot->updateFrmNodeSRCByView(this, m_szURL.c_str());
}

void _HtmlDocView::recordFrameState() {
  frameSourceStep();
  if (win() && !win()->isHistoryWalk()) win()->updateFrameHistoryNodwByView(this);
}

void _HtmlDocView::setUpFrames() {
  _FrameInfo* root = m_pDocument->initFrameset(m_rcView.left(), m_rcView.top(), m_rcView.right(), m_rcView.bottom());
  if (root && win() && win()->isHistoryWalk()) {
    // Walking the history: the frames take the sources recorded for them.
    frameSourceStep();
    const std::unique_ptr<_FrameInfo> recorded = win()->recordedFrames(this);
    if (recorded && recorded->m_fChildInView) {
      if (recorded->m_pChild && root->m_pChild) root->m_pChild->copyFrmHistoryNode(recorded->m_pChild);
    } else if (recorded) {
      root->copyFrmHistoryNode(recorded.get());
    }
  }
  m_pDocument->createFrame(this);
  recordFrameState();
  OnDraw(nullptr);
}

void _HtmlDocView::updateHistory(const std::string& url) {
  if (!win()) return;
  win()->removeCurHstryNode();
  if (!win()->isAddToHistory()) return;
  char* copy = new char[url.size() + 1];
  std::memcpy(copy, url.c_str(), url.size() + 1);
  win()->connected(copy, nullptr);
}

void _HtmlDocView::saveFocusForHistory() {
  if (!win() || !m_pDocument) return;
  TYPE_FocusInfor record;
  int index = -1, tag = 255, area = -1;
  m_pDocument->getFocusItem(index, tag, area);
  record.lIndex = index, record.lTagID = tag, record.lArea = area;
  win()->saveHistoryFocus(this, record);
}

void _HtmlDocView::restoreFocusFromHistory() {
  TYPE_FocusInfor record;
  if (win() && win()->isHistoryWalk()) record = win()->historyFocus(this);
  _HTMLPage* doc = m_pDocument;
  // A focus brought back by back, forward or reload is shown: the history
  // keeps no scroll place, so the view goes to the focus as after an
  // arrow's move, and OK opens what the screen shows.
  const bool restored = record.lIndex >= 0;
  doc->initCurFocus(record.lIndex, record.lTagID, record.lArea);
  // A page opened anew whose first stop shows (or has no place yet) keeps
  // it, as before.
  if (!restored && (!doc->m_pCurFocus || doc->focusShows(m_rcPage))) return;
  if (restored && doc->m_pCurFocus) {
    if (!isEmptyRegion(doc->m_rcFocus) && doc->ChangeRcViewRegion(m_rcPage)) {
      doc->m_pPrevFocus = nullptr;
      reDraw();
    }
    return;
  }
  // A page opened anew with its first stop out of view (or whose saved
  // stop is gone) stays at its top or its anchor, and the focus goes to a
  // stop that shows there, as after a page key; with none in view there is
  // no focus and OK opens nothing.
  doc->focusInView(m_rcPage);
}

void _HtmlDocView::initDocument(long package, long road, long xct, long message) {
  if (m_nRefreshTimer != -1) zelView_ReleaseTimer(m_hView, static_cast<int>(m_nRefreshTimer));
  m_nRefreshTimer = -1;
  const long current = win() ? win()->getXctID() : 0;
  // A result or failure of a load the browser has moved past is dropped.
  if (xct != current) {
    std::printf("stale result dropped %ld\n", xct);
    std::fflush(stdout);
    releasePackage(package, road);
    return;
  }
  if (win() && win()->m_pProgressBar) win()->m_pProgressBar->go();
  finishPageLoad(xct);
  if (!package) {
    if (message == BROWSER_IMAGEDOC_NOTIFY || pending() == 0) cleanBars();
    const String failedURL = m_strLoading;
    const String errorPage(_BrowserConfig::m_szErrorPage);
    // The error page that cannot be had leaves an empty page, once.
    if (!failedURL.isEmpty() && _URL(errorPage).getHref().equals(failedURL)) {
      destoryDocument();
      iniEmptyDocument(xct);
      showLoadStatus("failed to load ", failedURL);
      return;
    }
    link(xct, errorPage);
    return;
  }
  if (xct == m_lLoadingXct) traceLoadPhase(xct, "fetch", traceClock() - m_llLoadStart);
  Result r = readResult(package, road);
  releasePackage(package, road);
  if (pending() == 0) _BrowserApp::setStatus("destory old page, please wait");
  destoryDocument();
  if (pending() == 0) _BrowserApp::setStatus("");
  m_szURL = r.url;
  updateHistory(r.url);
  m_URL = String(m_szURL.c_str());
  switch (message) {
    case BROWSER_HTMLDOC_NOTIFY: {
      buildPage(String(upToNul(r.body).c_str()), r.contentType, xct, static_cast<int>(PageKind::Html));
      if (m_fReleased) return;
      if (m_pDocument->m_nContentKind == _HTMLPage::kKindFrameset) {
        reDraw();
        break;
      }
      if (pending() == 0) _BrowserApp::setStatus("Start layout, please wait..");
      const long long layoutStart = traceClock();
      m_pDocument->layout();
      traceLoadPhase(xct, "layout", traceClock() - layoutStart);
      if (!m_strAnchor.isEmpty()) {
        gotoIndex(m_strAnchor);
        m_strAnchor = String();
      } else {
        reDraw();
      }
      startTimers(false);
      if (!m_pDocument) return;
      // The pictures' requests go out before the first paint, so that the
      // network works while the page is drawn; their answers are taken on
      // this thread after this build, so they are still drawn after the page.
      if (!win() || win()->isLoadImage()) loadImage(xct);
      m_pDocument->createHtmlOBJ();
      restoreFocusFromHistory();
      OnDraw(nullptr);
      if (pending() == 0 && win()) win()->setFocus();
      jscript_onLoad();
      break;
    }
    case BROWSER_XMLDOC_NOTIFY: {
      char* html = parseRSS(String(upToNul(r.body).c_str()), m_szURL.c_str(), static_cast<int>(m_nRSSMode));
      if (!html) break;
      buildPage(String(html), String("meida-rss"), xct, static_cast<int>(PageKind::Feed));
      std::free(html);
      m_pDocument->layout();
      startTimers(true);
      if (!win() || win()->isLoadImage()) loadImage(xct);
      OnDraw(nullptr);
      break;
    }
    case BROWSER_TEXTDOC_NOTIFY: {
      const std::string body = upToNul(r.body);
      buildPage(textPageOf(body.data(), static_cast<long>(body.size())), r.contentType, xct,
                static_cast<int>(PageKind::Text));
      m_pDocument->layout();
      reDraw();
      break;
    }
    case BROWSER_IMAGEDOC_NOTIFY: {
      _HTTPSchemePart* http = m_URL.getHTTPPart();
      _FILESchemePart* file = m_URL.getFILEPart();
      const char* path = http ? http->path() : file ? file->path() : nullptr;
      if (!path || !*path) break;
      buildPage(imagePageOf(path), r.contentType, xct, static_cast<int>(PageKind::Image));
      m_pDocument->layout();
      auto* res = m_pDocument->m_imgResSet.m_pFirst ? static_cast<_ImageRes*>(m_pDocument->m_imgResSet.m_pFirst->m_pObject)
                                                    : nullptr;
      if (res && !(res->m_pImage && res->m_pImage->isValid())) {
        auto image = std::make_unique<_Image>();
        const DecodeBudgetScope budget(m_pDocument->memory().get());
        if (image->create(reinterpret_cast<const unsigned char*>(r.body.data()), static_cast<long>(r.body.size()))) {
          res->adoptImage(std::move(image), std::make_unique<PageCharge>(m_pDocument->memory(), budget.taken()));
          m_pDocument->m_fNeedLayout = 1;
          refresh();
        } else {
          image->remove();
          m_pDocument->memory()->giveBack(budget.taken());
          if (budget.refused() && m_pDocument->memory()->leaveOut(m_szURL)) reportPageMemoryBound("picture " + m_szURL);
        }
      }
      OnDraw(nullptr);
      break;
    }
    default:
      break;
  }
  if (pending() == 0 || message == BROWSER_IMAGEDOC_NOTIFY) cleanBars();
}

void _HtmlDocView::initAsxDocument(long package, long road, long xct) {
  if (!package) return;
  const long current = win() ? win()->getXctID() : 0;
  if (xct != current) {
    releasePackage(package, road);
    return;
  }
  finishPageLoad(xct);
  Result r = readResult(package, road);
  releasePackage(package, road);
  // A playlist page read from a file was opened by a page allowed to name
  // files: its file references may play.
  const bool fromFile = _URL(String(r.url.c_str())).getType() == URL_TYPE_FILE;
  parseAsx(nullptr, String(upToNul(r.body).c_str()), r.url.c_str(), fromFile);
  if (pending() == 0) cleanBars();
}

void _HtmlDocView::iniEmptyDocument(long xct) {
  destoryDocument();
  m_pDocument = new _HTMLPage(this, String(""), String(m_szURL.c_str()), String(""));
  if (_BrowserApp::m_pDocTable)
    _BrowserApp::m_pDocTable->addDoc(reinterpret_cast<long>(m_pDocument), m_pDocument->m_lClientTag);
  m_pDocument->setXctID(xct);
  m_pDocument->parse();
  m_szURL = " ";
  m_URL = String(m_szURL.c_str());
  placePage();
  m_pDocument->layout();
  reDraw();
  giveBackLeftPage();
}

int _HtmlDocView::destoryDocument() {
  // What the page and its frames free from here on is weighed once the
  // next page is built.
  if (!m_pParentView && m_pDocument) noteHeapInUse();
  if (m_nMarqueeTimer != -1) zelView_ReleaseTimer(m_hView, static_cast<int>(m_nMarqueeTimer));
  m_nMarqueeTimer = -1;
  jscript_onunLoad();
  clearJsTimers();
  destroyPaintPort();
  if (!m_pDocument) return 0;
  saveFocusForHistory();
  if (_BrowserApp::m_pDocTable) _BrowserApp::m_pDocTable->deleteDoc(reinterpret_cast<long>(m_pDocument));
  setDisplay(false);
  for (; m_nCaptureCount > 0; --m_nCaptureCount) zelView_ReleaseCapture(m_hView);
  m_pPenTag = nullptr;
  delete m_pDocument;
  m_pDocument = nullptr;
  m_lCurLoadImg = 0;
  m_owedParts.clear();
  setDisplay(true);
  // Once for the page with its frames.
  if (!m_pParentView) m_fLeftPageHeld = true;
  return 1;
}

void _HtmlDocView::giveBackLeftPage() {
  if (!m_fLeftPageHeld) return;
  m_fLeftPageHeld = false;
  if (giveBackFreedHeap()) traceHeapGivenBack();
}
