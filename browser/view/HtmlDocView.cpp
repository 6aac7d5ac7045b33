#include "browser/view/HtmlDocView.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "browser/entry/BrowserApp.h"
#include "browser/load/ContentKinds.h"
#include "browser/load/DocumentTable.h"
#include "browser/load/PageLoad.h"
#include "browser/script/ScriptEngine.h"
#include "browser/script/ScriptTimers.h"
#include "browser/toolbar/ProgressBar.h"
#include "browser/window/BrowserWin.h"
#include "browser/window/Dlg.h"
#include "browser/window/XPanel.h"
#include "document/focus/FocusKinds.h"
#include "document/page/HTMLPage.h"
#include "layout/elements/BodyElements.h"
#include "layout/elements/MarqueeTimer.h"
#include "layout/elements/TagA.h"
#include "layout/frames/TagIFRAME.h"
#include "layout/paint/PagePaint.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/BrowserServices.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/Pane.h"
#include "toolkit/winsys/ViewApi.h"
#include "webbase/net/Loader.h"
#include "webbase/text/ShownHead.h"

namespace {

_BrowserWin* win() { return _BrowserApp::m_pBrowserWin; }

}  // namespace

_HtmlDocView::_HtmlDocView() : m_lClientTag(newClientTag()) {
  if (_BrowserApp::m_pDocTable) _BrowserApp::m_pDocTable->addClientTag(m_lClientTag);
}

_HtmlDocView::~_HtmlDocView() {
  if (_BrowserApp::m_pLoader) _BrowserApp::m_pLoader->stopClient(m_lClientTag);
  if (_BrowserApp::m_pDocTable) _BrowserApp::m_pDocTable->removeClientTag(m_lClientTag);
  if (m_nMarqueeTimer != -1) zelView_ReleaseTimer(m_hView, static_cast<int>(m_nMarqueeTimer));
  if (m_nRefreshTimer != -1) zelView_ReleaseTimer(m_hView, static_cast<int>(m_nRefreshTimer));
  m_nMarqueeTimer = m_nRefreshTimer = -1;
  jscript_onunLoad();
  clearJsTimers();
  m_pParentView = nullptr;
  m_pPenTag = nullptr;
  m_nCaptureCount = 0;
  if (m_pDocument) {
    if (_BrowserApp::m_pDocTable) _BrowserApp::m_pDocTable->deleteDoc(reinterpret_cast<long>(m_pDocument));
    delete m_pDocument;
    m_pDocument = nullptr;
  }
  destroyPaintPort();
}

int _HtmlDocView::create(void* parent, _HtmlView* parentView, String name, String target, long left, long top,
                         long right, long bottom, void* port, long kind) {
  m_lLeft = left, m_lTop = top, m_lRight = right, m_lBottom = bottom;
  // A frame's or inline frame's view takes its messages on its parent's port.
  if (!port && parentView && Pane::IsPane(reinterpret_cast<void*>(parentView->m_hView)))
    port = reinterpret_cast<void*>(reinterpret_cast<Pane*>(parentView->m_hView)->depute());
  const int made = _xView::create(reinterpret_cast<zelHVIEW>(parent), left, top, right, bottom,
                                  reinterpret_cast<zelHPORT>(port));
  bindBrowserObject(this);
  m_hWindow = reinterpret_cast<void*>(m_hView);
  m_rcView = zelRect(left, top, right, bottom);
  m_szURL.clear();
  m_strAnchor = String();
  m_pParentView = dynamic_cast<_HtmlDocView*>(parentView);
  m_fActive = 0;
  m_strTarget = target;
  m_strName = name;
  m_rcPage = zelRect(0, 0, right - left, bottom - top);
  m_lCurLoadImg = 0;
  m_nViewKind = kind;
  return made;
}

bool _HtmlDocView::shown() const { return win() && win()->m_fVisible.load() != 0; }

bool _HtmlDocView::bodyPage() const {
  return m_pDocument && m_pDocument->m_nContentKind == _HTMLPage::kKindBody && m_pDocument->m_pRootTag;
}

void _HtmlDocView::outlineLinkFocus() {
  _HTMLPage* doc = m_pDocument;
  if (!doc || m_fBuilding || !bodyPage() || !m_pPaintPort) return;
  _TagBeh* cur = doc->m_pCurFocus;
  // A control, a frame or a plug-in takes an input focus of its own, which
  // the next paint gives it; a marquee draws its content's outline itself.
  if (!cur || focus::isFormField(cur) || focus::isEmbedded(cur) || cur->m_pMarquee) return;
  if (!doc->focusShows(m_rcPage)) return;
  const zelHVIEWPORT vp = zelViewPort_Create(m_hView);
  if (!vp) return;
  doc->FocusCurClickRegion(m_rcPage, vp, m_pPaintPort, 5);
  zelViewPort_Destroy(vp);
}

bool _HtmlDocView::showsFocusStop() {
  return !m_fBuilding && bodyPage() && m_pDocument->stopShows(m_rcPage);
}

int _HtmlDocView::width() const { return static_cast<int>(m_rcView.right() - m_rcView.left() + 1); }
int _HtmlDocView::height() const { return static_cast<int>(m_rcView.bottom() - m_rcView.top() + 1); }

void _HtmlDocView::destroyPaintPort() {
  if (m_pPaintPort) zelPaintPort_Destroy(m_pPaintPort);
  m_pPaintPort = nullptr;
  m_canvasCharge.release();
}

void _HtmlDocView::paintCanvas() {
  m_pDocument->layout();
  const long w = std::max<long>(width(), m_pDocument->m_lLayoutWidth);
  const long h = std::max<long>(height(), m_pDocument->m_lLayoutHeight);
  const long long paintStart = traceClock();
  const zelRect part = m_canvasCharge.charge(m_pDocument->memory(), w, h, m_rcPage, m_nViewKind == kHtmlViewMain);
  const int pw = part.right() - part.left() + 1, ph = part.bottom() - part.top() + 1;
  // The page's paint fills the background of every row: the canvas is
  // cleared only where that fill leaves holes.
  m_pPaintPort = zelPaintPort_CreateClearedLater(pw, ph);
  m_fRepaintOwed = 0;
  m_owedParts.clear();
  if (m_pPaintPort) {
    m_pPaintPort->setOrigin(Point(part.left(), part.top()));
    // What the marquees keep of the page under them came from the last
    // canvas, which may have held another part of the page.
    if (m_canvasCharge.partial()) forgetMarqueeBackgrounds(m_pDocument);
    m_pDocument->drawPaintport(m_pPaintPort, pw, ph);
  } else {
    m_canvasCharge.release();
  }
  traceLoadPhase(m_pDocument->getXctID(), "paint", traceClock() - paintStart);
  // What the views' canvases hold, for the tests and benchmarks of page
  // memory.
  traceLoadPhase(m_pDocument->getXctID(), "canvases", static_cast<long long>(CanvasCharge::heldByAll()));
}

bool _HtmlDocView::canvasHoldsView() const {
  if (!m_canvasCharge.partial()) return true;
  const Point at = m_pPaintPort->origin();
  return m_rcPage.left() >= at.x && m_rcPage.top() >= at.y &&
         m_rcPage.right() - at.x < static_cast<long>(m_pPaintPort->Width()) &&
         m_rcPage.bottom() - at.y < static_cast<long>(m_pPaintPort->Height());
}

// The rows the band still holds move within it and only the rows new to it
// are painted: scrolling paints each row of a long page about once, as a
// canvas of the whole page would.
zelRect _HtmlDocView::canvasOnPage() const {
  const Point at = m_pPaintPort->origin();
  return zelRect(at.x, at.y, at.x + m_pPaintPort->Width() - 1, at.y + m_pPaintPort->Height() - 1);
}

bool _HtmlDocView::moveBand() {
  if (!m_canvasCharge.band() || !m_pPaintPort->Data()) return false;
  const long long paintStart = traceClock();
  const Point at = m_pPaintPort->origin();
  const long rows = m_pPaintPort->Height();
  const zelRect part = m_canvasCharge.moveBand(m_rcPage, std::max<long>(height(), m_pDocument->m_lLayoutHeight));
  const long shift = part.top() - at.y;
  if (part.left() != at.x || shift == 0 || std::labs(shift) >= rows) return false;
  const size_t rowPixels = static_cast<size_t>(m_pPaintPort->Width());
  const size_t kept = static_cast<size_t>(rows - std::labs(shift)) * rowPixels;
  uint32_t* pixels = m_pPaintPort->pixels();
  const size_t by = static_cast<size_t>(std::labs(shift)) * rowPixels;
  if (shift > 0)
    std::memmove(pixels, pixels + by, kept * sizeof(uint32_t));
  else
    std::memmove(pixels + by, pixels, kept * sizeof(uint32_t));
  m_pPaintPort->setOrigin(Point(part.left(), part.top()));
  const zelRect fresh = shift > 0 ? zelRect(part.left(), at.y + rows, part.right(), part.bottom())
                                  : zelRect(part.left(), part.top(), part.right(), at.y - 1);
  // A marquee in the new rows takes the page under it from a whole paint;
  // the others take it again from the rows the band holds now.
  if (!repaintPagePart(m_pDocument, m_pDocument->m_pRootTag, m_pPaintPort, fresh)) {
    destroyPaintPort();  // moved in part
    return false;
  }
  forgetMarqueeBackgrounds(m_pDocument);
  traceLoadPhase(m_pDocument->getXctID(), "paint", traceClock() - paintStart);
  return true;
}

void _HtmlDocView::setDisplay(bool on) {
  if (Pane::IsPane(reinterpret_cast<void*>(m_hView))) reinterpret_cast<Pane*>(m_hView)->m_fDisplay = on ? 1 : 0;
}

void _HtmlDocView::moveControls() {
  if (!m_pDocument || !m_pDocument->hasCtrl()) return;
  setDisplay(false);
  m_pDocument->moveCtrl(0, 0, m_rcPage);
  setDisplay(true);
}

int _HtmlDocView::msgProc(tagMessage* msg) {
  int handled = 1;
  ++m_nHandling;
  try {
    handled = handleMessage(msg);
  } catch (const std::bad_alloc&) {
    if (!m_fReleased) endPageOutOfMemory();
  }
  if (--m_nHandling == 0 && m_fReleased) {
    // Its frame went while this handling waited: nothing of it is used
    // after this.
    delete this;
    return 1;
  }
  return handled;
}

void _HtmlDocView::release() {
  if (m_nHandling == 0) {
    delete this;
    return;
  }
  if (m_fReleased) return;
  m_fReleased = true;
  // What the frame held goes now; the object and its page stay for the
  // handling on the stack.
  if (_BrowserApp::m_pLoader) _BrowserApp::m_pLoader->stopClient(m_lClientTag);
  if (m_nMarqueeTimer != -1) zelView_ReleaseTimer(m_hView, static_cast<int>(m_nMarqueeTimer));
  if (m_nRefreshTimer != -1) zelView_ReleaseTimer(m_hView, static_cast<int>(m_nRefreshTimer));
  m_nMarqueeTimer = m_nRefreshTimer = -1;
  clearJsTimers();
  m_pParentView = nullptr;
  if (m_pDocument) m_pDocument->leaveOuterPage();
  zelView_SetVisible(m_hView, 0);
}

void _HtmlDocView::endPageOutOfMemory() {
  const std::string url = m_szURL;
  std::printf("page ended: out of memory: %s\n", shownHead(url).c_str());
  std::fflush(stdout);
  m_fBuilding = 0;
  try {
    destoryDocument();
    iniEmptyDocument(win() ? win()->getXctID() : 0);
    _BrowserApp::setStatus("page ended: out of memory");
  } catch (const std::bad_alloc&) {
    // Not even the empty page could be made: the view shows nothing until
    // its next page.
    delete m_pDocument;
    m_pDocument = nullptr;
  }
}

int _HtmlDocView::handleMessage(tagMessage* msg) {
  if (!msg || msg->view != m_hView) return 0;
  const bool gate = !shown();
  switch (msg->id) {
    case zelMSG_PENDOWN:
      if (gate || !m_pDocument || m_pPenTag) return 1;
      std::printf("_HtmlView::msgProc  call zelView_SetFocus 0x%lx\n", reinterpret_cast<long>(m_hView));
      zelView_SetFocus(m_hView);
      m_ptPen = pagePoint(msg->p1, msg->p2);
      m_pPenTag = m_pDocument->pointIn(m_ptPen);
      if (zelHVIEWPORT vp = zelViewPort_Create(m_hView)) {
        m_pDocument->highLightTarget(m_pPenTag, m_ptPen, m_rcPage, vp);
        zelViewPort_Destroy(vp);
      }
      if (m_pPenTag) {
        zelView_GetCapture(m_hView);
        ++m_nCaptureCount;
      }
      return 1;
    case zelMSG_PENUP: {
      if (gate) return 1;
      for (; m_nCaptureCount > 0; --m_nCaptureCount) zelView_ReleaseCapture(m_hView);
      if (!m_pPenTag) return 1;
      if (!m_pDocument) {
        m_pPenTag = nullptr;
        return 1;
      }
      _TagBeh* pressed = m_pDocument->pointIn(m_ptPen);
      if (zelHVIEWPORT vp = zelViewPort_Create(m_hView)) {
        m_pDocument->highLightTarget(pressed, m_ptPen, m_rcPage, vp);
        zelViewPort_Destroy(vp);
      }
      _TagBeh* released = hitTest(msg->p1, msg->p2);
      m_pPenTag = nullptr;
      if (released && released == pressed) pointIn(msg->p1, msg->p2);
      return 1;
    }
    case zelMSG_KEY:
      if (!gate) OnKey(msg);
      return 1;
    case zelMSG_PAINT:
      if (!gate) OnDraw(msg);
      return 1;
    case zelMSG_SETFOCUS:
      std::printf("_HtmlView::msgProc::Got VIEW_GOTFOCUS 0x%lx\n", reinterpret_cast<long>(m_hView));
      if (shown()) {
        const bool wasActive = m_fActive;
        m_fActive = 1;
        if (m_nViewKind == kHtmlViewFrame) drawActiveBorder();
        win()->setPosition(m_hView);
        std::printf("__BrowserApp::m_pBrowserWin->setFocusView 0x%lx\n", reinterpret_cast<long>(m_hView));
        win()->setFocusView(m_hView);
        if (!wasActive) outlineLinkFocus();
      }
      return 1;
    case zelMSG_KILLFOCUS:
      std::printf("_HtmlView::msgProc::Got VIEW_LOSTFOCUS 0x%lx\n", reinterpret_cast<long>(m_hView));
      if (shown()) m_fActive = 0;
      return 1;
    case zelMSG_TIMER:
      OnViewTimer(msg->p1);
      return 1;
    case zelMSG_GOTFOCUS:
      if (gate) return 1;
      if (m_szURL.empty())
        std::printf("WIDGET_GOTFOCUS no url\n");
      else
        std::printf("WIDGET_GOTFOCUS %s\n", shownHead(m_szURL).c_str());
      m_fActive = 1;
      return 0;
    case zelMSG_KEYCTRL:
      if (!gate) OnKeyCtrl(msg);
      return 1;
    case zelMSG_KEYSHIFT:
      if (!gate) OnKeyShift(msg);
      return 1;
    // Form controls name their element as p1.
    case zelMSG_CLICKED:
    case zelMSG_TEXTENTER:
      OnInputClickEven(msg->p1);
      return 1;
    case zelMSG_COMBOPENUP:
    case zelMSG_LISTTOGGLE:
      OnListBoxClickEven(msg->p1);
      return 1;
    case zelMSG_COMBOSELCHANGE:
      OnChangeEven(msg->p1);
      return 1;
    case zelMSG_TEXTPENUP:
      OnTextfieldClickEven(msg->p1);
      return 1;
    case BROWSER_FILESELECTED_NOTIFY:
      OnFileSelected(msg->p1, msg->p2);
      msg->p1 = 0;
      return 1;
    case BROWSR_LOADIMG_NOTIFY:
      loadImgNotify(reinterpret_cast<void*>(msg->p1), msg->p4);
      return 1;
    case BROWSER_PROGRESS_NOTIFY:
      if (win() && win()->m_pProgressBar) win()->m_pProgressBar->go();
      return 1;
    case BROWSER_HTMLDOC_NOTIFY:
    case BROWSER_XMLDOC_NOTIFY:
    case BROWSER_IMAGEDOC_NOTIFY:
    case BROWSER_TEXTDOC_NOTIFY:
      initDocument(msg->p1, msg->p2, msg->p4, msg->id);
      giveBackLeftPage();
      return 1;
    case BROWSER_EMPTYDOC_NOTIFY:
      iniEmptyDocument(win() ? win()->getXctID() : 0);
      return 1;
    case BROWSER_LOADIMAGE_NOTIFY:
      if (m_pDocument) loadImage(msg->p1);
      return 1;
    case BROWSER_PICTURES_NOTIFY:
      if (win() && msg->p1 == win()->getXctID()) paintOwedParts();
      return 1;
    case BROWSER_RELAYOUT_NOTIFY:
    case BROWSER_RESTYLE_NOTIFY:
      if (!m_pDocument || !win() || win()->getXctID() != m_pDocument->getXctID()) return 1;
      m_pDocument->m_fNeedLayout = 1;
      if (!m_pDocument->layout()) {
        zelView_Redraw(m_hView);
        return 1;
      }
      moveControls();
      destroyPaintPort();
      OnDraw(nullptr);
      return 1;
    case BROWSER_FOCUSTAG_NOTIFY:
      toFocusTag(msg);
      return 1;
    case BROWSER_LOCATION_NOTIFY:
      if (msg->p1) {
        linklocation(reinterpret_cast<const char*>(msg->p1), static_cast<long>(msg->p2));
        std::free(reinterpret_cast<void*>(msg->p1));
        msg->p1 = 0;
      }
      return 1;
    case BROWSER_RELOAD_NOTIFY:
      linklocation(nullptr, 0);
      return 1;
    case BROWSER_ASXDOC_NOTIFY:
      initAsxDocument(msg->p1, msg->p2, msg->p4);
      return 1;
    default:
      return 0;
  }
}

void _HtmlDocView::OnDraw(tagMessage*) {
  zelHVIEWPORT vp = zelViewPort_Create(m_hView);
  if (!vp) return;
  {
    // The port goes whichever way the drawing ends (a failed allocation).
    struct PortHold {
      zelHVIEWPORT vp;
      ~PortHold() { zelViewPort_Destroy(vp); }
    } const hold{vp};
    if (!m_pDocument || m_fBuilding || !bodyPage()) {
      zelViewPort_FillBackground(vp, static_cast<int>(_BrowserConfig::dwDefauleBkColor));
      zelViewPort_Flush(vp);
    } else {
      // A canvas of a part of the page moves or is painted again once the
      // view has scrolled past it.
      if (m_pPaintPort && !canvasHoldsView() && !moveBand()) destroyPaintPort();
      if (!m_pPaintPort) paintCanvas();
      if (m_pPaintPort) {
        const long long blitStart = traceClock();
        const Point at = m_pPaintPort->origin();
        zelViewPort_MoveTo(vp, 0, 0);
        if (m_rcPage.left() >= 0 && m_rcPage.top() >= 0)
          zelViewPort_TailorBitmap(vp, static_cast<int>(m_rcPage.left() - at.x), static_cast<int>(m_rcPage.top() - at.y),
                                   static_cast<int>(m_rcPage.right() + 1 - m_rcPage.left()),
                                   static_cast<int>(m_rcPage.bottom() + 1 - m_rcPage.top()), m_pPaintPort);
        const long long blitEnd = traceClock();
        traceLoadPhase(m_pDocument->getXctID(), "blit", blitEnd - blitStart);
        // The moment itself, on the box's clock: a reader of these lines may
        // get them late and in bursts, so it cannot time the page by when
        // they arrive.
        traceLoadPhase(m_pDocument->getXctID(), "shown", blitEnd);
      }
      zelViewPort_Flush(vp);
    }
    if (m_pDocument && !m_fBuilding && m_fActive && bodyPage() && m_pPaintPort)
      m_pDocument->FocusCurClickRegion(m_rcPage, vp, m_pPaintPort, 5);
  }
  // With the view on the screen, the band moves on ahead of it, so that
  // the next steps that way find their rows painted.
  if (m_pPaintPort && m_pDocument && !m_fBuilding && bodyPage() &&
      m_canvasCharge.nearEnd(m_rcPage, canvasOnPage(), std::max<long>(height(), m_pDocument->m_lLayoutHeight)))
    moveBand();
}

void _HtmlDocView::reDraw() {
  if (!m_pDocument) return;
  moveControls();
  zelView_Redraw(m_hView);
}

void _HtmlDocView::refresh() {
  if (!m_pDocument) return;
  if (m_pDocument->layout() && shown()) moveControls();
  destroyPaintPort();
  reDraw();
}

void _HtmlDocView::gotoScroller(long pageWidth, long pageHeight, const Point& pos) {
  long x = std::max<long>(0, pageWidth - width());
  long y = std::max<long>(0, pageHeight - height());
  x = std::min<long>(x, pos.x);
  y = std::min<long>(y, pos.y);
  m_rcPage = zelRect(x, y, x + width() - 1, y + height() - 1);
}

int _HtmlDocView::m_fxnRePosSize(long left, long top, long right, long bottom) {
  m_lLeft = left, m_lTop = top, m_lRight = right, m_lBottom = bottom;
  newPosition(left, top, right, bottom);
  m_rcView = zelRect(left, top, right, bottom);
  m_rcPage = zelRect(m_rcPage.left(), m_rcPage.top(), m_rcPage.left() + width() - 1, m_rcPage.top() + height() - 1);
  destroyPaintPort();
  m_pPaintPort = zelPaintPort_Create(static_cast<int>(right + 1 - left), static_cast<int>(bottom + 1 - top));
  // A frameset page divides the new rectangle again and moves its frames.
  if (m_pDocument && m_pDocument->initFrameset(left, top, right, bottom)) m_pDocument->m_fxnSetFrameRePosSize();
  if (m_pDocument) {
    m_pDocument->m_fNeedLayout = 1;
    m_pDocument->setWidth(width());
    refresh();
  }
  return 1;
}

void _HtmlDocView::stop() { m_lCurLoadImg = 0; }

void _HtmlDocView::stopGO() {
  if (m_lCurLoadImg > 0) refresh();
  m_lCurLoadImg = 0;
  // A frameset page loads nothing itself: its frames hold the loads.
  if (m_pDocument && m_pDocument->m_pFrameRoot) m_pDocument->stop();
}

void _HtmlDocView::drawOutline(long inset, uint32_t colour) {
  zelHVIEWPORT vp = zelViewPort_Create(m_hView);
  if (!vp) return;
  const int n = static_cast<int>(inset);
  const int right = static_cast<int>(m_rcView.right() - m_rcView.left()) - n;
  const int bottom = static_cast<int>(m_rcView.bottom() - m_rcView.top()) - n;
  zelViewPort_SetValue(vp, 0, static_cast<long>(colour));  // the fore colour
  zelViewPort_MoveTo(vp, n, n);
  zelViewPort_LineTo(vp, right, n);
  zelViewPort_LineTo(vp, right, bottom);
  zelViewPort_LineTo(vp, n, bottom);
  zelViewPort_LineTo(vp, n, n);
  zelViewPort_Flush(vp);
  zelViewPort_Destroy(vp);
}

int _HtmlDocView::pageLargerThanView() {
  if (!m_pDocument) return 0;
  m_pDocument->layout();
  // The view holds bottom - top + 1 rows: a page of exactly that height fits.
  const long rows = m_rcView.bottom() - m_rcView.top() + 1;
  const long columns = m_rcView.right() - m_rcView.left() + 1;
  return rows < m_pDocument->m_lLayoutHeight || columns < m_pDocument->m_lLayoutWidth ? 1 : 0;
}

Point _HtmlDocView::pagePoint(long x, long y) const {
  return Point(x + m_rcPage.left(), y + m_rcPage.top());
}

_TagBeh* _HtmlDocView::hitTest(long x, long y) const {
  return m_pDocument ? m_pDocument->pointIn(pagePoint(x, y)) : nullptr;
}

void _HtmlDocView::getTitle(char* buf, long n) const {
  if (!buf) return;
  buf[0] = 0;
  if (!m_pDocument || n < 0) return;
  const String& title = m_pDocument->m_strTitle;
  const long copy = std::min<long>(n, title.length());
  if (copy > 0) std::memcpy(buf, title.data(), static_cast<size_t>(copy));
  buf[std::max<long>(copy, 0)] = 0;
}

void _HtmlDocView::loadImage(long xct) {
  if (!m_pDocument) return;
  const int started = m_pDocument->loadViewImage(xct, reinterpret_cast<void*>(m_hView));
  m_lCurLoadImg += started;
  addPendingCount(started);
}

namespace {

void runBodyScript(_HTMLPage* doc, bool load) {
  if (!doc || !doc->m_pBody) return;
  const String& text = load ? doc->m_pBody->m_strOnLoad : doc->m_pBody->m_strOnUnload;
  if (!text.isEmpty()) zel_jsProcess(doc->m_pJSContext, text.data(), text.length());
}

}  // namespace

void _HtmlDocView::jscript_onLoad() { runBodyScript(m_pDocument, true); }
void _HtmlDocView::jscript_onunLoad() { runBodyScript(m_pDocument, false); }

void _HtmlDocView::addJsTimer(std::unique_ptr<_TimerInfo> timer) { m_jsTimers.push_back(std::move(timer)); }

std::unique_ptr<_TimerInfo> _HtmlDocView::takeJsTimer(long id) {
  for (auto it = m_jsTimers.begin(); it != m_jsTimers.end(); ++it) {
    if ((*it)->m_nTimerID != id) continue;
    std::unique_ptr<_TimerInfo> timer = std::move(*it);
    m_jsTimers.erase(it);
    return timer;
  }
  return nullptr;
}

int _HtmlDocView::removeJsTimer(long id) { return takeJsTimer(id) ? 1 : 0; }

void _HtmlDocView::clearJsTimers() { m_jsTimers.clear(); }

void _HtmlDocView::OnViewTimer(long id) {
  if (std::unique_ptr<_TimerInfo> timer = takeJsTimer(id)) {
    // The toolkit timer repeats: released before the script runs once.
    timer->removeTimer();
    if (m_pDocument) brjs_runTimer(m_pDocument->m_pJSContext, *timer);
    return;
  }
  if (id == m_nRefreshTimer && id != -1) {
    httpRefresh();
    return;
  }
  if (id == m_nMarqueeTimer && id != -1) {
    // A hidden browser (full-screen video, F1) keeps its tickers moving
    // without drawing over what covers it.
    if (m_pDocument) m_pDocument->drawMarquee(m_rcPage, m_hView, !win() || win()->m_fVisible.load() != 0);
  }
}

// --- keys ---

void _HtmlDocView::escapeToParent(tagMessage* msg) {
  if (m_nViewKind != kHtmlViewInlineFrame || !m_pParentView) return;
  std::printf("_HtmlView::OnKey call zelView_SetFocus 0x%lx\n", reinterpret_cast<long>(m_pParentView->m_hView));
  zelView_SetFocus(m_pParentView->m_hView);
  _BrowserApp::sendNotifyMessage(reinterpret_cast<void*>(m_pParentView->m_hView), msg->id, msg->p1, msg->p2,
                                 msg->p3, msg->p4);
  zelView_Redraw(m_hView);
}

void _HtmlDocView::frameFocus(bool next, bool stopsOnly) {
  if (!win() || !win()->hasFrame()) return;
  const int moved = stopsOnly ? (next ? win()->setNextStopFocus() : win()->setPrevStopFocus())
                              : (next ? win()->setNextFocus() : win()->setPrevFocus());
  if (moved) zelView_Redraw(m_hView);
}

void _HtmlDocView::OnKey(tagMessage* msg) {
  switch (msg->p1) {
    case 1:
      // Past the first stop the view scrolls on; at its top the focus
      // leaves it.
      if (!focusBack(kStepUp) && !mfx_FocusMove(msg, kStepUp) && !scrollOn(kStepUp)) {
        escapeToParent(msg);
        frameFocus(false);
      }
      return;
    case 4:
      if (!mfx_FocusMove(msg, kStepLeft)) {
        escapeToParent(msg);
        frameFocus(false);
      }
      return;
    case 2:
      std::printf("onkey -KEY_DOWN\n");
      if (!focusBack(kStepDown) && !mfx_FocusMove(msg, kStepDown) && !scrollOn(kStepDown)) {
        escapeToParent(msg);
        frameFocus(true);
      }
      std::printf("quit onkey -KEY_DOWN\n");
      return;
    case 3:
      if (!mfx_FocusMove(msg, kStepRight)) {
        escapeToParent(msg);
        frameFocus(true);
      }
      return;
    case 6:
      pageKey(msg->p2);
      return;
    case 9:
      if (!mfx_FocusMove(msg, kStepNext)) {
        mfx_FocusMove(msg, kStepNext);
        if (m_nViewKind == kHtmlViewInlineFrame) {
          escapeToParent(msg);
          return;
        }
        frameFocus(true, true);
      }
      return;
    case 13:
      if (!m_pDocument || !m_pDocument->m_pCurFocus) return;
      // A page laid out again (a picture without a size arrived, a script
      // changed it) may have pushed the focused link out of view: OK opens
      // only what the screen shows, and else moves the focus to it.
      if (bodyPage() && !m_pDocument->focusShows(m_rcPage)) {
        focusOnView();
        OnDraw(nullptr);
        return;
      }
      pointInTag(0, 0, m_pDocument->m_pCurFocus, true);
      return;
    default:
      return;
  }
}

void _HtmlDocView::OnKeyCtrl(tagMessage* msg) {
  switch (msg->p1) {
    case 1:
    case 4:
      if (!mfx_FocusMove(msg, msg->p1)) frameFocus(false);
      return;
    case 2:
    case 3:
      if (!mfx_FocusMove(msg, msg->p1)) frameFocus(true);
      return;
    case 6:
      // The remote's page keys come as media keys.
      pageKey(msg->p2);
      return;
    default:
      return;
  }
}

long _HtmlDocView::pageStep() const {
  // A view lower than the step pages by its height, so that no rows are
  // stepped over.
  return std::max(1L, std::min<long>(kPageStep, height()));
}

bool _HtmlDocView::pageKey(long scan) {
  // An inline frame that holds the page's focus pages first; at its edge
  // the page does.
  if (_HtmlDocView* inner = focusedFrameView(); inner && inner->pageKey(scan)) return true;
  switch (scan) {
    case kScanHome: return mfx_PageMoveTop() != 0;
    case kScanPageUp: return mfx_PageMoveUp(pageStep()) != 0;
    case kScanEnd: return mfx_PageMoveEnd() != 0;
    case kScanPageDown: return mfx_PageMoveDown(pageStep()) != 0;
    default: return false;
  }
}

_HtmlDocView* _HtmlDocView::focusedFrameView() const {
  if (!bodyPage()) return nullptr;
  auto* frame = dynamic_cast<_TagIFRAME*>(m_pDocument->m_pCurFocus);
  return frame ? dynamic_cast<_HtmlDocView*>(frame->m_pView) : nullptr;
}

bool _HtmlDocView::focusBack(long direction) {
  if (!bodyPage() || !m_pDocument->m_pCurFocus) return false;
  const zelRect& r = m_pDocument->m_rcFocus;
  const bool behind = direction == kStepUp ? r.bottom() < m_rcPage.top() : r.top() > m_rcPage.bottom();
  if (!behind || !m_pDocument->ChangeRcViewRegion(m_rcPage)) return false;
  afterScroll(true);
  return true;
}

bool _HtmlDocView::scrollOn(long direction) {
  return direction == kStepUp ? mfx_PageMoveUp(pageStep()) != 0 : mfx_PageMoveDown(pageStep()) != 0;
}

void _HtmlDocView::OnKeyShift(tagMessage* msg) {
  if (msg->p1 != 9) return;
  if (!mfx_FocusMove(msg, kStepPrev)) {
    mfx_FocusMove(msg, kStepPrev);
    frameFocus(false, true);
  }
}

int _HtmlDocView::mfx_FocusMove(tagMessage* msg, long direction) {
  if (!bodyPage()) return 0;
  _HTMLPage* doc = m_pDocument;
  if (direction == kStepNext || direction == kStepPrev) {
    if (!doc->FocusNextClickRegion(static_cast<int>(direction))) return 0;
  } else if (direction != kStepSet) {
    // With no focus (paged away from every stop) the move starts from what
    // the view shows.
    if (!(doc->m_pCurFocus ? doc->FocusNextRegionByDrtn(direction) : doc->focusFromView(direction, m_rcPage)))
      return 0;
  }
  focusEvents();
  if (msg && direction != kStepSet && msg->p3 && msg->p3 != reinterpret_cast<intptr_t>(this) &&
      !_BrowserApp::m_fHtmlViewBackground.load())
    setFocus();
  if (!doc->ChangeRcViewRegion(m_rcPage)) {
    if (m_pPaintPort) {
      if (zelHVIEWPORT vp = zelViewPort_Create(m_hView)) {
        doc->FocusCurClickRegion(m_rcPage, vp, m_pPaintPort, direction);
        zelViewPort_Destroy(vp);
      }
    }
    return 1;
  }
  doc->m_pPrevFocus = nullptr;
  if (doc->hasCtrl()) reDraw();
  OnDraw(nullptr);
  return 1;
}

void _HtmlDocView::focusEvents() {
  _HTMLPage* doc = m_pDocument;
  if (doc->m_pPrevFocus == doc->m_pCurFocus) return;
  if (doc->m_pPrevFocus && doc->m_pPrevFocus->m_pLink) doc->m_pPrevFocus->m_pLink->OnBlur();
  if (doc->m_pCurFocus && doc->m_pCurFocus->m_pLink) doc->m_pCurFocus->m_pLink->OnFocus();
}

void _HtmlDocView::toFocusTag(tagMessage* msg) {
  // The element's number: the page may have changed since the script sent it.
  _HTMLPage* doc = m_pDocument;
  _TagBeh* element = doc ? doc->listedElement(msg->p1, 1) : nullptr;
  if (!element || doc->m_pCurFocus == element) return;
  // Only links take a focus set by a script until the form controls come.
  if (element->tagID() != 16) return;
  doc->m_pPrevFocus = doc->m_pCurFocus;
  doc->m_pCurFocus = element;
  doc->setFocusRegion(-1);
  mfx_FocusMove(nullptr, kStepSet);
}

// Here, not among the window's view services, so that tests which record
// those services can still ask a real view.
long getDocCharset(_HtmlView* view) {
  auto* v = dynamic_cast<_HtmlDocView*>(view);
  return v && v->document() ? v->document()->m_metaInfo.m_nCharset : 0;
}
