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
#include "layout/paint/DrawInfor.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/draw/PaintPort.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/ViewApi.h"

namespace {

_BrowserWin* win() { return _BrowserApp::m_pBrowserWin; }

// Drawing target of a view port (not the paint port).
constexpr long kDrawToViewPortTarget = 0;

void progressGo() {
  if (win() && win()->m_pProgressBar) win()->m_pProgressBar->go();
}

bool holdsResource(_HTMLPage* doc, _ImageRes* res) {
  if (!doc || !res || res->m_pDocument.load() != doc) return false;
  for (const _ObList* set : {&doc->m_imgResSet, &doc->m_imgCSSResSet})
    if (set->getObjPosition(res)) return true;
  return false;
}

void drawUsers(_ImageRes* res, _DrawInfor& info) {
  for (_ListNode* n = res->m_users.m_pFirst; n; n = n->m_pNext) {
    auto* user = static_cast<_TagBeh*>(n->m_pObject);
    if (auto* img = dynamic_cast<_TagIMG*>(user))
      img->drawImage(&info);
    else if (dynamic_cast<_TagINPUT*>(user))
      user->draw(&info);
  }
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
      res->adoptImage(std::move(para->m_pImage));
      m_pDocument->keepPictureBytes(para->m_nCharged);
      para->m_nCharged = 0;
      if (res->m_fWaitSize) m_pDocument->m_fNeedLayout = 1;
      drawDocImage(res);
    }
  }
  if (m_lCurLoadImg != 0) return;
  std::printf("loadImgNotify refresh\n");
  traceLoadPhase(xct, "images", traceClock() - m_llLoadStart);
  std::fflush(stdout);
  _DocumentTable* table = _BrowserApp::m_pDocTable;
  if (table && table->getTotalCount() > 0) {
    refresh();
    return;
  }
  if (table) {
    table->resetCounter();
    tracePending();
  }
  if (win()->m_pProgressBar) win()->m_pProgressBar->full();
  refresh();
  if (win()->m_pProgressBar) win()->m_pProgressBar->clean();
  _BrowserApp::setStatus("");
  if (!_BrowserApp::m_fHtmlViewBackground.load()) win()->setFocus();
}

void _HtmlDocView::drawDocImage(_ImageRes* res) {
  if (!res || !m_pDocument || res->m_fWaitSize) return;
  if (zelHVIEWPORT vp = zelViewPort_Create(m_hView)) {
    zelRect clip = m_rcPage;
    _DrawInfor info;
    info.m_lOffsetX = -m_rcPage.left();
    info.m_lOffsetY = -m_rcPage.top();
    info.m_dwBkColor = 0xFFFFFF;
    info.m_pClip = &clip;
    info.m_nTarget = kDrawToViewPortTarget;
    info.m_hViewPort = vp;
    drawUsers(res, info);
    zelViewPort_Flush(vp);
    zelViewPort_Destroy(vp);
  }
  if (!m_pPaintPort) return;
  m_pDocument->layout();
  zelRect clip(0, 0, m_pDocument->m_lLayoutWidth, m_pDocument->m_lLayoutHeight);
  _DrawInfor info;
  info.m_lOffsetX = -static_cast<long>(m_pPaintPort->origin().x);
  info.m_lOffsetY = -static_cast<long>(m_pPaintPort->origin().y);
  info.m_dwBkColor = 0xFFFFFF;
  info.m_pClip = &clip;
  info.m_nTarget = kDrawToPaintPort;
  info.m_hPaintPort = m_pPaintPort;
  drawUsers(res, info);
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
  afterScroll(false);
  return 1;
}

int _HtmlDocView::mfx_PageMoveDown(long step) {
  if (!bodyPage()) return 0;
  const long h = scrollHeight(m_pDocument);
  if (!takeSpan(m_rcPage, pageDown(m_rcPage.top(), m_rcPage.bottom(), step, h, height()), kDown)) return 0;
  afterScroll(true);
  return 1;
}

int _HtmlDocView::mfx_PageMoveTop() {
  if (!bodyPage() || m_rcPage.top() <= 0) return 0;
  m_rcPage.top() = 0, m_rcPage.bottom() = height() - 1;
  afterScroll(true);
  return 1;
}

int _HtmlDocView::mfx_PageMoveEnd() {
  if (!bodyPage()) return 0;
  const long h = scrollHeight(m_pDocument);
  if (!takeSpan(m_rcPage, pageEnd(m_rcPage.top(), m_rcPage.bottom(), h, height()), kDown)) return 0;
  afterScroll(true);
  return 1;
}

// Sideways paging reuses the vertical spans on the page's width: the right
// edge ends at the last column, the left edge at 0.
int _HtmlDocView::pageMoveRight(long step) {
  if (!bodyPage()) return 0;
  m_pDocument->layout();
  const PageSpan s = pageDown(m_rcPage.left(), m_rcPage.right(), step, m_pDocument->m_lLayoutWidth, width());
  if (!takeSpan(m_rcPage, s, kAcross)) return 0;
  afterScroll(true);
  return 1;
}

int _HtmlDocView::pageMoveLeft(long step) {
  if (!bodyPage()) return 0;
  if (!takeSpan(m_rcPage, pageUp(m_rcPage.left(), m_rcPage.right(), step, width()), kAcross)) return 0;
  afterScroll(true);
  return 1;
}
