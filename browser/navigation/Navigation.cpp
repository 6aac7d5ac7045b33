// How a document view is asked for a page: links, typed and sent URLs,
// script locations, refreshes; the box's special URLs and media links; the
// page's load job with its request lines.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "browser/entry/BrowserApp.h"
#include "browser/entry/PluginNames.h"
#include "browser/load/ContentKinds.h"
#include "browser/load/PageLoad.h"
#include "browser/media/MediaFiles.h"
#include "browser/toolbar/ProgressBar.h"
#include "browser/toolbar/ToolbarManager.h"
#include "browser/view/HtmlDocView.h"
#include "browser/view/MediaServices.h"
#include "browser/window/BrowserWin.h"
#include "browser/window/FrameInfo.h"
#include "document/page/HTMLPage.h"
#include "layout/elements/TagA.h"
#include "layout/forms/TagINPUT.h"
#include "layout/image/TagIMG.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/BrowserServices.h"
#include "webbase/net/Loader.h"
#include "webbase/text/StdTool.h"
#include "webbase/text/StringBytes.h"
#include "webbase/url/SchemePart.h"
#include "webbase/text/ShownHead.h"

namespace {

constexpr char kGoHome[] = "file:///run.gohome";
constexpr char kUpdate[] = "file:///run.update";

_BrowserWin* win() { return _BrowserApp::m_pBrowserWin; }

long newXct() { return win() ? win()->newXctID() : 0; }

void stopToolbar() {
  if (win())
    if (_BrwsrTlbrMgr* mgr = win()->m_pTlbrMgr.load()) mgr->tlbrStop();
}

void stopWindow() {
  if (win()) win()->stop();
}

void addToHistory() {
  if (win()) win()->addToHistory(true);
}

bool isScript(const String& url) { return url.length() >= 11 && url.nequalsIgnoreCase("javascript:", 11); }

bool isSettingAddress(const String& url) { return url.length() >= 10 && url.nequalsIgnoreCase("flash_env:", 10); }

// A "javascript:" address is no page: the text after its 11 characters runs
// in the script context of the page, when there is one.
bool ranAsScript(_HTMLPage* page, const String& href) {
  if (!isScript(href)) return false;
  if (page) {
    const String script = href.subString(11, href.length());
    zel_jsProcess(page->m_pJSContext, script.data(), script.length());
  }
  return true;
}

}  // namespace

int brIsWMPPlayerFileType(const char* url, int length) {
  if (!url) return -1;
  const long n = length < 0 ? static_cast<long>(std::strlen(url)) : length;
  const char* ext = StdTool::getFileExName(url, n);
  if (!ext || !*ext) return -1;
  const _ObList* list = _BrowserConfig::m_plsPginPlayer_filetype;
  if (!list) return 0;
  int index = 1;
  for (_ListNode* node = list->m_pFirst; node; node = node->m_pNext, ++index) {
    auto* name = static_cast<_BrNameString*>(node->m_pObject);
    const char* entry = name ? name->m_pszName : nullptr;
    if (entry && *entry && strncasecmp(ext, entry, std::strlen(entry)) == 0) return index;
  }
  return 0;
}

void _HtmlDocView::link(long xct, String url) {
  if (url.isEmpty() || ranAsScript(m_pDocument, url)) return;
  const long hash = url.indexOf('#');
  if (hash < 0) {
    hyperLink(xct, url);
  } else if (hash > 0) {
    m_strAnchor = url.subString(hash, url.length());
    hyperLink(xct, url.subString(0, hash));
  }
}

void _HtmlDocView::hyperLink(long xct, const String& requested) {
  if (ranAsScript(m_pDocument, requested)) return;
  _URL url;
  if (requested.equals(String(kGoHome)))
    url.setHref(_BrowserConfig::m_szHomeURLStr);
  else
    url = requested;
  const String href = url.getHref();
  std::printf("hyperLink %s\n", shownHead(href).c_str());
  std::fflush(stdout);
  _Job* job = nullptr;
  const int scheme = url.getType();
  // Only a page the box trusts hands its stream servers the box's login.
  const bool trusted = m_pDocument && m_pDocument->isTrusted();
  if (scheme == URL_TYPE_HTTP) {
    _HTTPSchemePart* part = url.getHTTPPart();
    const char* path = part && part->path() ? part->path() : "";
    // Only a configured media extension plays; a URL without one is a page.
    if (*path && brIsWMPPlayerFileType(path, -1) > 0) {
      playMediaLink(stdString(href).c_str(), 56, trusted);
      return;
    }
    const String referer = m_strNextReferer.isEmpty() ? String(m_szURL.c_str()) : m_strNextReferer;
    m_strNextReferer = String();
    job = newPageHTTPJob(xct, url, referer, reinterpret_cast<void*>(m_hView), m_lClientTag, 0);
  } else if (scheme == URL_TYPE_FILE) {
    _FILESchemePart* part = url.getFILEPart();
    const char* path = part && part->path() ? part->path() : "";
    if (brIsWMPPlayerFileType(path, -1) > 0) {
      // The player takes the file's own path ("/media/a.ts"), not the
      // address's path part ("//media/a.ts").
      playMediaLink(stdString(part->getPath()).c_str(), 55, trusted);
      return;
    }
    if (_FileJob::size(url) > kLoadSizeCap) {
      showLoadStatus("too large memory, stop download ", href);
      return;
    }
    job = newPageFileJob(xct, url, reinterpret_cast<void*>(m_hView), m_lClientTag);
  } else if (const long code = mediaLinkCodeOf(scheme)) {
    playMediaLink(stdString(href).c_str(), code, trusted);
    return;
  }
  if (!job) return;
  m_strLoading = href;
  m_lLoadingXct = xct;
  m_llLoadStart = traceClock();
  startPageJob(job, xct);
}

// A page that is not trusted loads no file or setting address, except the
// error page and the way home.
bool _HtmlDocView::untrustedRefuses(const String& url) const {
  if (!m_pDocument || m_pDocument->isTrusted()) return false;
  if (url.equals(String(kGoHome)) || url.equals(String(_BrowserConfig::m_szErrorPage))) return false;
  if (!isSettingAddress(url) && _URL(url).getType() != URL_TYPE_FILE) return false;
  showLoadStatus("failed to load ", url);
  refuseOnUntrustedPage(stdString(url).c_str());
  return true;
}

void _HtmlDocView::gotoHref(const String& url, const String& target) {
  if (url.isEmpty() || untrustedRefuses(url)) return;
  if (!target.isEmpty()) {
    if (target.equalsIgnoreCase(String("_top")) || target.equalsIgnoreCase(String("_blank"))) {
      stopToolbar();
      std::string copy = stdString(url);
      if (win()) win()->go(newXct(), copy.data());
      return;
    }
    if (!target.equalsIgnoreCase(String("_parent")) && !target.equalsIgnoreCase(String("_self")) &&
        linkIntoFrame(target, url))
      return;
    stopToolbar();
    stopWindow();
    addToHistory();
    _HtmlDocView* into = target.equalsIgnoreCase(String("_parent")) && m_pParentView ? m_pParentView : this;
    into->hyperLink(newXct(), url);
    return;
  }
  const long hash = url.indexOf('#');
  if (hash >= 0 && m_strTarget.isEmpty()) {
    if (hash == 0) {
      gotoIndex(url);
      return;
    }
    m_strAnchor = url.subString(hash, url.length());
    const String page = url.subString(0, hash);
    if (page.equals(String(m_szURL.c_str()))) {
      gotoIndex(m_strAnchor);
      m_strAnchor = String();
      return;
    }
    stopToolbar();
    stopWindow();
    addToHistory();
    hyperLink(newXct(), page);
    return;
  }
  // The page's base target, else the frame's own, names the frame to load.
  const String base = m_pDocument ? m_pDocument->getTarget() : String();
  if (linkIntoFrame(base.isEmpty() ? m_strTarget : base, url)) return;
  stopToolbar();
  stopWindow();
  addToHistory();
  hyperLink(newXct(), url);
}

bool _HtmlDocView::linkIntoFrame(const String& name, const String& url) {
  if (name.isEmpty() || !win()) return false;
  stopToolbar();
  stopWindow();
  // The frame asks for the page with this page as its referrer.
  if (const zelHVIEW target = win()->getTargetHandle(name))
    for (_ListNode* n = win()->m_lsFrame.m_pFirst; n; n = n->m_pNext)
      if (auto* frame = static_cast<_FrameInfo*>(n->m_pObject); frame && frame->getHandle() == target)
        if (auto* view = dynamic_cast<_HtmlDocView*>(frame->m_pView)) view->m_strNextReferer = String(m_szURL.c_str());
  return win()->linkTarget(newXct(), name, url) != 0;
}

void _HtmlDocView::pointInTag(long x, long y, _TagBeh* element, bool byKey) {
  if (!element || !m_pDocument) return;
  if (auto* input = dynamic_cast<_TagINPUT*>(element); input && input->m_nType == kInputImage) {
    OnInputClickEven(input->m_nNumber);
    return;
  }
  String target;
  String href;
  if (auto* img = dynamic_cast<_TagIMG*>(element)) {
    href = byKey ? img->getCurFocusHref(target) : img->getHref(x, y, target);
  } else {
    href = element->getHref();
    if (element->m_pLink) target = element->m_pLink->m_strTarget;
  }
  if (href.isEmpty() && !(element->m_pLink && !element->m_pLink->m_strOnClick.isEmpty())) return;
  if (!href.isEmpty() && href.charAt(0) != '#' && !isScript(href) && !isSettingAddress(href) &&
      !href.equals(String(kUpdate)) && !href.equals(String(kGoHome)))
    href = _URL(m_pDocument->m_strBaseURL, href).getHref();
  if (element->m_pLink && !element->m_pLink->m_strOnClick.isEmpty()) {
    const String& click = element->m_pLink->m_strOnClick;
    if (!zel_jsProcess(m_pDocument->m_pJSContext, click.data(), click.length())) return;
  }
  if (href.isEmpty() || ranAsScript(m_pDocument, href)) return;
  if (href.equals(String(kUpdate))) {
    if (m_pDocument->isTrusted())
      Update();
    else
      untrustedRefuses(href);
    return;
  }
  gotoHref(href, target);
}

void _HtmlDocView::pointIn(long x, long y) {
  if (!m_pDocument) return;
  const Point at(x + m_rcPage.left(), y + m_rcPage.top());
  if (_TagBeh* element = m_pDocument->pointIn(at)) pointInTag(at.x, at.y, element, false);
}

void _HtmlDocView::linklocation(const char* url, long page) {
  // A script address neither stops the loads nor counts as a visit; it runs
  // only in the page that set it.
  if (url && isScript(String(url))) {
    if (m_pDocument && m_pDocument->getXctID() == page) ranAsScript(m_pDocument, String(url));
    return;
  }
  long id = 0;
  if (win() && win()->m_pMainView == this) {
    stopToolbar();
    stopWindow();
    addToHistory();
    id = newXct();
  } else {
    // A frame's reload is the refresh a page asks of itself: not recorded,
    // like its META refresh.
    if (url) addToHistory();
    if (!m_pDocument || !win() || win()->getXctID() != m_pDocument->getXctID()) return;
    id = win()->getXctID();
  }
  if (!url) {
    link(id, String(m_szURL.c_str()));
    return;
  }
  const String to = m_pDocument ? _URL(m_pDocument->m_strBaseURL, String(url)).getHref() : String(url);
  if (untrustedRefuses(isSettingAddress(String(url)) ? String(url) : to)) return;
  link(id, to);
}

void _HtmlDocView::httpRefresh() {
  if (!m_pDocument || !m_pDocument->m_metaInfo.m_pRefresh) return;
  // A frame refreshes inside its page as it loaded: with the window's
  // transaction, which every other document's work carries (a new one
  // dropped the clock's relayouts, the pictures and the other frames'
  // loads), and unrecorded (an entry at every refresh held back in it).
  const bool top = win() && win()->m_pMainView == this;
  if (top) addToHistory();
  if (!win() || win()->getXctID() != m_pDocument->getXctID()) return;
  const String& written = m_pDocument->m_metaInfo.m_pRefresh->m_strURL;
  const String to = written.isEmpty() ? m_pDocument->m_strBaseURL : _URL(m_pDocument->m_strBaseURL, written).getHref();
  if (untrustedRefuses(isSettingAddress(written) ? written : to)) return;
  link(top ? newXct() : win()->getXctID(), to);
}

void _HtmlDocView::gotoIndex(const String& anchor) {
  if (!m_pDocument) return;
  const Point at = m_pDocument->getPos(anchor);
  if (at.x < 0) return;
  gotoScroller(m_pDocument->m_lLayoutWidth, m_pDocument->m_lLayoutHeight, at);
  reDraw();
}

char* _HtmlDocView::getCurFocusURL() const {
  if (!m_pDocument || !m_pDocument->m_pCurFocus) return nullptr;
  _TagBeh* focus = m_pDocument->m_pCurFocus;
  if (dynamic_cast<_TagINPUT*>(focus)) return nullptr;
  String target;
  String href = dynamic_cast<_TagIMG*>(focus) ? static_cast<_TagIMG*>(focus)->getCurFocusHref(target) : focus->getHref();
  if (!href.isEmpty() && href.charAt(0) != '#') href = _URL(m_pDocument->m_strBaseURL, href).getHref();
  auto* out = new char[static_cast<size_t>(href.length()) + 1];
  if (href.length() > 0) std::memcpy(out, href.data(), static_cast<size_t>(href.length()));
  out[href.length()] = 0;
  return out;
}
