// A view's pictures as they arrive, and paging of its visible part.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

#include "browser/entry/BrowserApp.h"
#include "browser/load/DocumentTable.h"
#include "browser/load/PageLoad.h"
#include "browser/toolbar/ProgressBar.h"
#include "browser/view/HtmlDocView.h"
#include "browser/window/BrowserWin.h"
#include "document/images/ImageResPara.h"
#include "document/page/HTMLPage.h"
#include "layout/forms/TagINPUT.h"
#include "layout/image/TagIMG.h"
#include "layout/paint/PagePaint.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/draw/RasterGeometry.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

_BrowserWin* win() { return _BrowserApp::m_pBrowserWin; }

void progressGo() {
  if (win() && win()->m_pProgressBar) win()->m_pProgressBar->go();
}

bool holdsResource(_HTMLPage* doc, _ImageRes* res) {
  if (!doc || !res || res->m_pDocument.load() != doc) return false;
  for (const _ObList* set : {&doc->m_imgResSet, &doc->m_imgCSSResSet})
    if (set->getObjPosition(res)) return true;
  return false;
}

// The part of the page a picture's users show it in; false when one shows
// it beyond a box of its own (a background, a list mark).
bool pictureBox(_ImageRes* res, zelRect& box) {
  bool any = false;
  for (_ListNode* n = res->m_users.m_pFirst; n; n = n->m_pNext) {
    auto* user = static_cast<_TagBeh*>(n->m_pObject);
    zelRect r;
    if (auto* img = dynamic_cast<_TagIMG*>(user))
      r = img->framedImage();
    else if (auto* input = dynamic_cast<_TagINPUT*>(user))
      r = zelRect(static_cast<int>(input->m_lX), static_cast<int>(input->m_lY),
                  static_cast<int>(input->m_lX + input->m_lWidth - 1),
                  static_cast<int>(input->m_lY + input->m_lHeight - 1));
    else
      return false;
    if (!r.valid()) continue;
    box = any ? zelRect(std::min(box.left(), r.left()), std::min(box.top(), r.top()), std::max(box.right(), r.right()),
                        std::max(box.bottom(), r.bottom()))
              : r;
    any = true;
  }
  if (!any) box = zelRect(0, 0, -1, -1);
  return true;
}

}  // namespace

int _HtmlDocView::loadTagImage(_TagBeh* element) {
  if (!element || !m_pDocument) return 0;
  _ImageRes* res = m_pDocument->addVTagBehImage(element);
  if (!res) {
    refresh();
    return 0;
  }
  progressGo();
  addPendingCount(1);
  ++m_lCurLoadImg;
  const int started = m_pDocument->loadVTagBehImage(res, reinterpret_cast<void*>(m_hView));
  if (!started) {
    // No load went out: nothing will count it down.
    addPendingCount(-1);
    --m_lCurLoadImg;
  }
  return started;
}

void _HtmlDocView::loadImgNotify(void* request, long xct) {
  std::unique_ptr<_ImageResPara> para(static_cast<_ImageResPara*>(request));
  std::printf("loadImgNotify - BROWSR_LOADIMG_NOTIFY\n");
  if (!win() || xct != win()->getXctID()) return;
  std::printf("loadImgNotify m_lCurLoadImg is %ld\n", m_lCurLoadImg);
  if (m_lCurLoadImg <= 0) return;
  addPendingCount(-1);
  progressGo();
  --m_lCurLoadImg;
  _BrowserApp::setStatus("");
  // The decoded picture joins the page only while page and resource are
  // the view's current ones.
  if (para && para->m_pImage && para->m_pDocument == m_pDocument && holdsResource(m_pDocument, para->m_pRes)) {
    _ImageRes* res = para->m_pRes;
    if (!(res->m_pImage && res->m_pImage->isValid())) {
      res->adoptImage(std::move(para->m_pImage), std::make_unique<PageCharge>(para->m_pMemory, para->m_nCharged));
      para->m_nCharged = 0;
      if (res->m_fWaitSize) m_pDocument->m_fNeedLayout = 1;
      drawDocImage(res);
    }
  }
  if (m_lCurLoadImg != 0) return;
  std::printf("loadImgNotify refresh\n");
  const long long lastIn = traceClock();
  traceLoadPhase(xct, "images", lastIn - m_llLoadStart);
  // The moment itself, as "shown" gives a blit's: a page's last picture may
  // land below the view, with no blit after it.
  traceLoadPhase(xct, "pictured", lastIn);
  std::fflush(stdout);
  _DocumentTable* table = _BrowserApp::m_pDocTable;
  if (table && table->getTotalCount() > 0) {
    refreshIfOwed();
    return;
  }
  if (table) {
    table->resetCounter();
    tracePending();
  }
  if (win()->m_pProgressBar) win()->m_pProgressBar->full();
  refreshIfOwed();
  if (win()->m_pProgressBar) win()->m_pProgressBar->clean();
  _BrowserApp::setStatus("");
  if (!_BrowserApp::m_fHtmlViewBackground.load()) win()->setFocus();
}

void _HtmlDocView::drawDocImage(_ImageRes* res) {
  if (!res || !m_pDocument) return;
  // A picture that moves the page (it had no size), one shown beyond a box
  // of its own, or a page laid out anew since its canvas was painted: the
  // whole page is painted again once every picture is in.
  zelRect box;
  if (res->m_fWaitSize || m_pDocument->m_fNeedLayout || !pictureBox(res, box) || !repaintPart(box))
    m_fRepaintOwed = 1;
}

bool _HtmlDocView::repaintPart(const zelRect& part) {
  if (!m_pPaintPort || m_fBuilding || !bodyPage()) return false;
  const long long paintStart = traceClock();
  if (!repaintPagePart(m_pDocument, m_pDocument->m_pRootTag, m_pPaintPort, part)) return false;
  traceLoadPhase(m_pDocument->getXctID(), "paint", traceClock() - paintStart);
  if (shown()) showPart(part);
  return true;
}

void _HtmlDocView::showPart(const zelRect& part) {
  // The canvas in page coordinates (it may hold only a part of the page),
  // on the view where it shows.
  const Point at = m_pPaintPort->origin();
  const zelRect shownPart = raster::intersect(raster::intersect(part, m_rcPage), canvasOnPage());
  if (!shownPart.valid()) return;
  zelHVIEWPORT vp = zelViewPort_Create(m_hView);
  if (!vp) return;
  const long long blitStart = traceClock();
  zelViewPort_MoveTo(vp, shownPart.left() - m_rcPage.left(), shownPart.top() - m_rcPage.top());
  zelViewPort_TailorBitmap(vp, shownPart.left() - at.x, shownPart.top() - at.y, shownPart.getWidth(),
                           shownPart.getHeight(), m_pPaintPort);
  const long long blitEnd = traceClock();
  traceLoadPhase(m_pDocument->getXctID(), "blit", blitEnd - blitStart);
  traceLoadPhase(m_pDocument->getXctID(), "shown", blitEnd);
  zelViewPort_Flush(vp);
  // The focus outline the part covered, as after a whole paint.
  if (m_fActive) m_pDocument->FocusCurClickRegion(m_rcPage, vp, m_pPaintPort, 5);
  zelViewPort_Destroy(vp);
}

void _HtmlDocView::refreshIfOwed() {
  if (m_fRepaintOwed || (m_pDocument && m_pDocument->m_fNeedLayout)) refresh();
}

void _HtmlDocView::afterScroll(bool controlsFirst) {
  if (controlsFirst) {
    moveControls();
    if (m_pDocument->hasCtrl()) zelView_Redraw(m_hView);
  }
  OnDraw(nullptr);
  if (!controlsFirst) {
    moveControls();
    if (m_pDocument->hasCtrl()) zelView_Redraw(m_hView);
  }
}

void _HtmlDocView::pageMoved(bool controlsFirst) {
  _HTMLPage* doc = m_pDocument;
  _TagBeh* old = doc->m_pCurFocus;
  if (doc->focusInView(m_rcPage) != old) {
    focusEvents();
    // With no focus left there is no outline to take down.
    if (!doc->m_pCurFocus) doc->m_pPrevFocus = nullptr;
    // A control or a frame that held the input focus gives it back, so that
    // OK reaches the view and the stop it shows.
    if (!_BrowserApp::m_fHtmlViewBackground.load()) setFocus();
  }
  afterScroll(controlsFirst);
}

namespace {

// The height paging reaches: the page's (a page too large for a canvas of
// the whole of it is shown through a canvas of its visible part).
long scrollHeight(_HTMLPage* doc) {
  doc->layout();
  return doc->m_lLayoutHeight;
}

enum Axis { kDown, kAcross };

// Puts a span that moved on the visible part's axis; whether it moved.
bool takeSpan(zelRect& page, const PageSpan& s, Axis axis) {
  if (!s.moved) return false;
  if (axis == kDown)
    page.top() = static_cast<int32_t>(s.top), page.bottom() = static_cast<int32_t>(s.bottom);
  else
    page.left() = static_cast<int32_t>(s.top), page.right() = static_cast<int32_t>(s.bottom);
  return true;
}

}  // namespace

int _HtmlDocView::mfx_PageMoveUp(long step) {
  if (!bodyPage()) return 0;
  if (!takeSpan(m_rcPage, pageUp(m_rcPage.top(), m_rcPage.bottom(), step, height()), kDown)) return 0;
  pageMoved(false);
  return 1;
}

int _HtmlDocView::mfx_PageMoveDown(long step) {
  if (!bodyPage()) return 0;
  const long h = scrollHeight(m_pDocument);
  if (!takeSpan(m_rcPage, pageDown(m_rcPage.top(), m_rcPage.bottom(), step, h, height()), kDown)) return 0;
  pageMoved(true);
  return 1;
}

int _HtmlDocView::mfx_PageMoveTop() {
  if (!bodyPage() || m_rcPage.top() <= 0) return 0;
  m_rcPage.top() = 0, m_rcPage.bottom() = height() - 1;
  pageMoved(true);
  return 1;
}

int _HtmlDocView::mfx_PageMoveEnd() {
  if (!bodyPage()) return 0;
  const long h = scrollHeight(m_pDocument);
  if (!takeSpan(m_rcPage, pageEnd(m_rcPage.top(), m_rcPage.bottom(), h, height()), kDown)) return 0;
  pageMoved(true);
  return 1;
}

// Sideways paging reuses the vertical spans on the page's width: the right
// edge ends at the last column, the left edge at 0.
int _HtmlDocView::pageMoveRight(long step) {
  if (!bodyPage()) return 0;
  m_pDocument->layout();
  const PageSpan s = pageDown(m_rcPage.left(), m_rcPage.right(), step, m_pDocument->m_lLayoutWidth, width());
  if (!takeSpan(m_rcPage, s, kAcross)) return 0;
  pageMoved(true);
  return 1;
}

int _HtmlDocView::pageMoveLeft(long step) {
  if (!bodyPage()) return 0;
  if (!takeSpan(m_rcPage, pageUp(m_rcPage.left(), m_rcPage.right(), step, width()), kAcross)) return 0;
  pageMoved(true);
  return 1;
}
