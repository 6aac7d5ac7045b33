/*
 * Runs the two plug-in views that sit inside a page: one feeds media addresses to a player record,
 * the other wraps an inner document view that loads a feed. The calls build on each other:
 * setAttribute gives the page and the address, createWindow makes the window that messages are
 * sent to, and load then decides what to fetch or play. The media view does not play from load
 * itself; it posts the address to its own window, and msgProc starts it once the page loads are
 * over. From then on the player's reports and two timers, all arriving in msgProc, decide when the
 * job has started, ended or been refused.
 */
#include "browser/plugins/PlugViews.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser/entry/BrowserApp.h"
#include "browser/load/DocumentTable.h"
#include "browser/load/PageLoad.h"
#include "browser/media/AsxPlaylist.h"
#include "browser/media/MediaFiles.h"
#include "browser/plugins/PlayerPort.h"
#include "browser/plugins/PlayerRecord.h"
#include "browser/view/HtmlDocView.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/BrowserWin.h"
#include "browser/window/XPanel.h"
#include "document/page/HTMLPage.h"
#include "layout/embed/EmbedElements.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/HTMLDocument.h"
#include "player/core/MPlayJob.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/markup/HTMLAttr.h"
#include "webbase/net/Loader.h"
#include "webbase/text/StringBytes.h"
#include "webbase/url/SchemePart.h"

namespace {

// Timer periods in 10 ms ticks: the wait for page loads re-checks every
// 500 ms and gives up after 20 s; a job must report its start within 10 s.
constexpr int kWaitTicks = 50;
constexpr int kWaitChecks = 40;
constexpr int kStartWatchTicks = 1000;

// A view of another class, or a null one, fails the cast and gives tag 0.
long clientTagOf(_HtmlView* view) {
  auto* doc = dynamic_cast<_HtmlDocView*>(view);
  return doc ? doc->m_lClientTag : 0;
}

// Asks the application's shared document table, not this view's page, so the load of another page
// holds a clip back too. With no table nothing counts as loading.
bool pagesLoading() {
  _DocumentTable* table = _BrowserApp::m_pDocTable;
  return table && table->getTotalCount() > 0;
}

}  // namespace

// ---- common ----

_BrowserPlugView::~_BrowserPlugView() = default;

bool _BrowserPlugView::makeWindow(void* parent, _HtmlView* owner, long left, long top, long right, long bottom,
                                  void* port) {
  // Elements hand no port: the view's messages (the player's, the
  // playlist's, its timers) go to the browser's loop like the page's.
  zelHPORT own = static_cast<zelHPORT>(reinterpret_cast<intptr_t>(port));
  if (!own && _BrowserApp::m_pBrowserWin) own = _BrowserApp::m_pBrowserWin->m_hPort;
  create(static_cast<zelHVIEW>(reinterpret_cast<intptr_t>(parent)), left, top, right, bottom, own);
  m_lCreatedWidth = m_lWidth;
  m_lCreatedHeight = m_lHeight;
  m_pOwner = owner;
  // Owner and size are already recorded here; without a window the view is neither bound nor
  // shown.
  if (!m_hView) return false;
  bindBrowserObject(this);
  zelView_SetVisible(m_hView, 1);
  return true;
}

bool _BrowserPlugView::takeTransaction(long xct) {
  // Zero means no transaction taken yet. If the first load brings 12, the view keeps 12; a later
  // load bringing 15 does not replace it and passes while the browser's current id is still 12.
  if (m_lXct == 0) {
    m_lXct = xct;
    return true;
  }
  return _BrowserApp::m_pBrowserWin && m_lXct == _BrowserApp::m_pBrowserWin->getXctID();
}

bool _BrowserPlugView::trustedPage() const { return m_pDoc && m_pDoc->isTrusted(); }

// A page from the network names itself to the servers it fetches from; a
// file page names nothing.
String _BrowserPlugView::pageReferer() const {
  const auto* page = dynamic_cast<const _HTMLPage*>(m_pDoc);
  if (!page || _URL(page->m_strURL).getType() != URL_TYPE_HTTP) return String();
  return page->m_strURL;
}

// ---- the embedded media player ----

_WMPPlugView::_WMPPlugView() {
  m_pRecord = WMPPlugin_New();
  if (m_pRecord) WMPPlugin_Register(m_pRecord);
}

_WMPPlugView::~_WMPPlugView() {
  // The timers go first, while the record they act on still exists. The record is then
  // unregistered before it is destroyed, so that the registration does not outlive it.
  releaseTimer(m_nWaitTimer);
  releaseTimer(m_nStartTimer);
  std::free(m_pWaitingText);
  if (m_pRecord) {
    WMPPlugin_UnRegister(m_pRecord);
    WMPPlugin_setKeyHandler(0);
    WMPPlugin_Destory(m_pRecord);
    m_pRecord = nullptr;
  }
}

// Resets the caller's variable to -1, so a second release does nothing and a late message of the
// old timer no longer matches in msgProc.
void _WMPPlugView::releaseTimer(int& timer) {
  if (timer > 0 && m_hView) zelView_ReleaseTimer(m_hView, timer);
  timer = -1;
}

// The page is noted for every element kind, since load and its trust test need it; an element that
// is neither OBJECT nor VIDEO gives the record no address here.
void _WMPPlugView::setAttribute(_TagBeh* element) {
  if (!element) return;
  m_pDoc = element->m_pDoc;
  const String base = m_pDoc ? m_pDoc->m_strBaseURL : String();
  if (auto* object = dynamic_cast<_TagOBJECT*>(element))
    WMPPlugin_setParamAttribute(m_pRecord, &object->m_paramList, base);
  else if (auto* video = dynamic_cast<_TagVIDEO*>(element))
    WMPPlugin_setURL(m_pRecord, video->m_strSrc, base);
}

int _WMPPlugView::createWindow(void* parent, _HtmlView* owner, long left, long top, long right, long bottom,
                               void* port) {
  if (!makeWindow(parent, owner, left, top, right, bottom, port)) return 0;
  Point corners[2] = {{static_cast<int>(left), static_cast<int>(top)}, {static_cast<int>(right), static_cast<int>(bottom)}};
  // Turns both corners in place from the parent's coordinates into screen ones, which the range is
  // given in. With the parent's client area at screen x 100, a view from 10 to 109 becomes 110 to
  // 209, and the range runs from 110 to 210.
  zelView_ClientToScreen(static_cast<zelHVIEW>(reinterpret_cast<intptr_t>(parent)), corners, 2);
  // The page hands the box's own far corner; the player's window reaches one
  // pixel past it, as the box has always shown embedded video.
  WMPPlugin_setRange(m_pRecord, corners[0].x, corners[0].y, corners[1].x + 1, corners[1].y + 1);
  WMPPlugin_setView(m_pRecord, m_hView);
  paint();
  return 1;
}

void _WMPPlugView::paint() {
  if (!m_hView) return;
  zelHVIEWPORT vp = zelViewPort_Create(m_hView);
  if (!vp) return;
  zelViewPort_FillBackground(vp, static_cast<int>(0xFF000000u));
  zelViewPort_Flush(vp);
  zelViewPort_Destroy(vp);
}

// The message is read after this call returns, so it carries a malloc'd copy of the address as p1,
// the code as p2 and the login flag as p3. msgProc takes over the copy.
void _WMPPlugView::post(const std::string& play, long code, bool sendLogin) {
  if (play.empty() || !m_hView) return;
  char* copy = strdup(play.c_str());
  if (copy)
    postLoad(reinterpret_cast<void*>(m_hView), BROWSER_MEDIAPLAY_NOTIFY, reinterpret_cast<long>(copy), code,
             sendLogin ? 1 : 0, 0);
}

void _WMPPlugView::load(long xct) {
  _URL* url = WMPPlugin_getURL(m_pRecord);
  if (!url) return;
  const std::string href = stdString(url->getHref());
  const int scheme = url->getType();
  // Tested before the branches below, so it covers playlists and media files alike.
  if (scheme == URL_TYPE_FILE && !trustedPage()) {
    showLoadStatus("failed to load ", String(href.c_str()));
    return;
  }
  if ((scheme == URL_TYPE_HTTP || scheme == URL_TYPE_FILE) && brIsAsx(href.c_str(), static_cast<int>(href.size()))) {
    // A playlist is a fetch of its own and needs the transaction; an address that can be played
    // directly is posted without one.
    if (!takeTransaction(xct)) return;
    _Loader* loader = _BrowserApp::m_pLoader;
    if (!loader) return;
    _Job* job = scheme == URL_TYPE_HTTP
                    ? static_cast<_Job*>(newAsxHTTPJob(m_lXct, *url, pageReferer(),
                                                       reinterpret_cast<void*>(m_hView), clientTagOf(m_pOwner), 0))
                    : static_cast<_Job*>(newAsxFileJob(m_lXct, *url, reinterpret_cast<void*>(m_hView),
                                                       clientTagOf(m_pOwner)));
    // The loader owns a job it accepts; one it turns down is still ours to delete.
    if (job && !loader->load(job)) delete job;
    return;
  }
  if (scheme == URL_TYPE_HTTP) {
    // Here any nonzero type is posted, while the file branch below asks for a positive one.
    if (brIsWMPPlayerFileType(href.c_str(), static_cast<int>(href.size())) != 0) post(href, 56, trustedPage());
  } else if (scheme == URL_TYPE_FILE) {
    // A local file goes to the player as its plain path, not as the full address used for the
    // other schemes.
    const _FILESchemePart* part = url->getFILEPart();
    const std::string path = part ? stdString(part->getPath()) : "";
    if (brIsWMPPlayerFileType(path.c_str(), static_cast<int>(path.size())) > 0) post(path, 55, trustedPage());
  } else if (const long code = mediaLinkCodeOf(scheme)) {
    post(href, code, trustedPage());
  }
}

// Hands the text over to the record, which frees it, then puts the record in window mode before
// the job starts. The watch of an earlier job is released first, so that it cannot run out against
// this one, and a new watch starts when the player has accepted the job.
void _WMPPlugView::play(char* play, long code, bool sendLogin) {
  WMPPlugin_setPlayURL(m_pRecord, play, static_cast<int>(code), sendLogin);
  WMPPlugin_setKeyHandler(1);
  WMPPlugin_setMode(m_pRecord, 7);
  releaseTimer(m_nStartTimer);
  if (WMPPlugin_doWork(m_pRecord) && m_hView) m_nStartTimer = zelView_GetTimer(m_hView, kStartWatchTicks);
}

int _WMPPlugView::msgProc(tagMessage* msg) {
  if (!msg) return 0;
  switch (msg->id) {
    case ZELMPLAY_PLAY_MESSAGE:
      // A report of 3 counts as the start and stops the watch that would otherwise refuse the job.
      if (msg->p1 == 3) releaseTimer(m_nStartTimer);
      // A report of 1 ends the clip, except while the registered record is paused: the key hook
      // and the screen are then left as they are.
      if (msg->p1 == 1 && !WMPPlugin_isPauseForRegister()) {
        releaseTimer(m_nStartTimer);
        WMPPlugin_setKeyHandler(0);
        // Must come before the reset below, which wipes the state that tells whether the browser
        // has to be shown again.
        if (lOverlayStatus.load() == _OVERLAY_FULL) playerPort().showBrowser(true);
        lOverlayStatus = _OVERLAY_NONE;
      }
      return 1;
    case BROWSER_OVERLAY_NOTIFY:
      WMPPlugin_showOverlayPage(msg->p1 != 0);
      return 1;
    case BROWSER_MEDIAPLAY_NOTIFY: {
      char* play = reinterpret_cast<char*>(msg->p1);
      if (!m_pRecord) {
        std::free(play);
        return 1;
      }
      // Only one address waits at a time: a newer one frees the older and starts the count afresh.
      if (pagesLoading() && m_hView) {
        std::free(m_pWaitingText);
        m_pWaitingText = play;
        m_lWaitingCode = msg->p2;
        m_fWaitingLogin = msg->p3 != 0;
        m_nWaitTicks = 0;
        releaseTimer(m_nWaitTimer);
        m_nWaitTimer = zelView_GetTimer(m_hView, kWaitTicks);
        if (m_nWaitTimer > 0) return 1;
        // No timer could be had, so the text is played at once. The member is cleared because play
        // gives the text away, and the destructor would free it a second time.
        m_pWaitingText = nullptr;
      }
      this->play(play, msg->p2, msg->p3 != 0);
      return 1;
    }
    case zelMSG_TIMER:
      if (msg->p1 == m_nStartTimer && m_nStartTimer > 0) {
        releaseTimer(m_nStartTimer);
        WMPPlugin_refuse(m_pRecord);
        return 1;
      }
      if (msg->p1 != m_nWaitTimer || m_nWaitTimer <= 0) return 0;
      // Checks 1 to 39 return here while pages still load. The 40th goes on with loads still
      // pending, and the address is then dropped instead of played.
      if (pagesLoading() && ++m_nWaitTicks < kWaitChecks) return 1;
      releaseTimer(m_nWaitTimer);
      if (char* play = m_pWaitingText) {
        // Cleared first, since both branches below give the text up.
        m_pWaitingText = nullptr;
        if (pagesLoading())
          std::free(play);
        else
          this->play(play, m_lWaitingCode, m_fWaitingLogin);
      }
      return 1;
    case zelMSG_PAINT:
      paint();
      return 1;
    default:
      return 0;
  }
}

// ---- the feed view ----

_RSSPlugView::~_RSSPlugView() {
  delete m_pInnerView;
  m_pInnerView = nullptr;
}

void _RSSPlugView::setAttribute(_TagBeh* element) {
  if (!element) return;
  m_pDoc = element->m_pDoc;
  auto* embed = dynamic_cast<_TagEMBED*>(element);
  if (!embed || !embed->m_pTag || embed->m_pTag->m_strAttr.isEmpty()) return;
  const String attr = embed->m_pTag->m_strAttr;
  long pos = 0, end = 0;
  // Walks the tag's raw attribute text token by token, stepping over the one character after each;
  // the word marquee in any case turns the ticker on.
  while (_HTMLAttr::getLToken(pos, end, attr)) {
    if (attr.subString(pos, end).equalsIgnoreCase(String("marquee"))) m_lTicker = 1;
    pos = end + 1;
  }
}

int _RSSPlugView::createWindow(void* parent, _HtmlView* owner, long left, long top, long right, long bottom,
                               void* port) {
  makeWindow(parent, owner, left, top, right, bottom, port);
  auto* inner = new _HtmlDocView;
  inner->m_nRSSMode = m_lTicker;
  m_pInnerView = inner;
  void* own = reinterpret_cast<void*>(m_hView);
  // The feed's loads report to the inner view through the browser's loop.
  void* loop = _BrowserApp::m_pBrowserWin ? reinterpret_cast<void*>(_BrowserApp::m_pBrowserWin->m_hPort) : nullptr;
  // The corners are inclusive: a width of 200 gives a right edge of 199. A view without area gets
  // 0 rather than a negative corner.
  if (m_lWidth >= 1 && m_lHeight >= 1)
    inner->create(own, owner, String(""), String(""), 0, 0, m_lWidth - 1, m_lHeight - 1, loop, 2);
  else
    inner->create(own, owner, String(""), String(""), 0, 0, 0, 0, loop, 2);
  return m_hView ? 1 : 0;
}

void _RSSPlugView::load(long xct, String& url) {
  // Before createWindow there is no inner view to load into.
  if (!takeTransaction(xct) || !m_pInnerView) return;
  // A feed from a file only for a trusted page.
  if (_URL(url).getType() == URL_TYPE_FILE && !trustedPage()) {
    showLoadStatus("failed to load ", url);
    return;
  }
  m_pInnerView->link(m_lXct, url);
}

// Keeps the size; the far corner is inclusive, so x 10 with width 200 ends at 209.
void _RSSPlugView::move(long x, long y) { newPosition(x, y, x + m_lWidth - 1, y + m_lHeight - 1); }

int _RSSPlugView::msgProc(tagMessage*) { return 0; }
