// A view's pictures as they arrive, and paging of its visible part.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

#include "browser/entry/BrowserApp.h"
#include "browser/load/DocumentTable.h"
#include "browser/load/PageLoad.h"
#include "browser/toolbar/ProgressBar.h"
#include "browser/view/HtmlDocView.h"
#include "browser/window/BrowserMessages.h"
#include "browser/window/BrowserWin.h"
#include "document/focus/FocusKinds.h"
#include "document/images/ImageResPara.h"
#include "document/page/HTMLPage.h"
#include "layout/forms/TagINPUT.h"
#include "layout/image/ImageLinks.h"
#include "layout/image/TagIMG.h"
#include "layout/paint/PagePaint.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/BrowserServices.h"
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
  if (!doc || !res) return false;
  for (const _ObList* set : {&doc->m_imgResSet, &doc->m_imgCSSResSet})
    if (set->getObjPosition(res)) return res->m_pDocument.load() == doc;
  return false;
}

// Adds the box each of a picture's users shows it in to parts; false when
// one shows it beyond a box of its own (a background, a list mark).
bool addPictureBoxes(_ImageRes* res, std::vector<_HtmlDocView::OwedPart>& parts) {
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
    if (r.valid()) parts.push_back({r, res});
  }
  return true;
}

// The smallest box holding both.
zelRect enclose(const zelRect& a, const zelRect& b) {
  return zelRect(std::min(a.left(), b.left()), std::min(a.top(), b.top()), std::max(a.right(), b.right()),
                 std::max(a.bottom(), b.bottom()));
}

long long area(const zelRect& r) { return r.valid() ? static_cast<long long>(r.getWidth()) * r.getHeight() : 0; }

// Beyond this many boxes waiting they are painted one by one, unmerged:
// the search for pairs grows with the square of their number.
constexpr size_t kMostPartsMerged = 64;

// The boxes of pictures that arrived together, as few boxes to paint: two
// become the box holding both when it holds no more than the two (one box
// over another, or two edge to edge), so no pixel is painted twice and
// none beyond them: a part costs about its pixels, and a box holding
// pictures apart paints the page between them for nothing.
std::vector<zelRect> mergedParts(std::vector<zelRect> parts) {
  if (parts.size() > kMostPartsMerged) return parts;
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < parts.size(); ++i)
      for (size_t j = i + 1; j < parts.size();) {
        const zelRect both = enclose(parts[i], parts[j]);
        if (area(both) > area(parts[i]) + area(parts[j])) {
          ++j;
          continue;
        }
        parts[i] = both;
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
      }
  }
  return parts;
}

// Draws the picture alone in its box where that paints what a whole paint
// would (see paintPictureAlone): true when drawn.
bool paintedAlone(_HTMLPage* doc, PaintPort* canvas, const _HtmlDocView::OwedPart& part) {
  if (!holdsResource(doc, part.res)) return false;
  for (_ListNode* n = part.res->m_users.m_pFirst; n; n = n->m_pNext) {
    auto* img = dynamic_cast<_TagIMG*>(static_cast<_TagBeh*>(n->m_pObject));
    if (img && img->framedImage() == part.box) return paintPictureAlone(doc, doc->m_pRootTag, canvas, img);
  }
  return false;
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
      // Its elements went while it came: it is kept as their markup may
      // come again, as few such as the set keeps.
      if (!res->m_users.m_pFirst && m_pDocument->m_imgResSet.getObjPosition(res))
        keepFewUnusedPictures(m_pDocument->m_imgResSet);
    }
  }
  tracePictures();
  if (m_lCurLoadImg != 0) {
    oweParts(xct);
    return;
  }
  // The last picture: what waits is painted now, before the page counts as
  // pictured, unless a paint of the whole page follows.
  if (m_fRepaintOwed || !m_pDocument || m_pDocument->m_fNeedLayout)
    m_owedParts.clear();
  else
    paintOwedParts();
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
  if (_BrowserApp::m_fHtmlViewBackground.load()) return;
  win()->setFocus();
  // The window gave its view the input focus: a control holding that
  // page's focus (outlined before this picture came) takes it back, so OK
  // still presses it.
  if (auto* view = dynamic_cast<_HtmlDocView*>(win()->getCurFocusView())) view->focusedControlTakesInput();
}

void _HtmlDocView::tracePictures() const {
  if (!loadTraceOn() || !m_pDocument) return;
  // What the page's memory bound counts and how many resources its page
  // set holds, for the tests and benchmarks of pages that change their
  // pictures.
  traceLoadPhase(m_pDocument->getXctID(), "pagememory", static_cast<long long>(m_pDocument->memory()->used()));
  traceLoadPhase(m_pDocument->getXctID(), "pictureset", m_pDocument->m_imgResSet.m_nCount);
}

void _HtmlDocView::focusedControlTakesInput() {
  if (!m_pDocument || !m_pPaintPort || !bodyPage() || !focus::isFormField(m_pDocument->m_pCurFocus)) return;
  if (!m_pDocument->focusShows(m_rcPage)) return;
  zelHVIEWPORT vp = zelViewPort_Create(m_hView);
  if (!vp) return;
  m_pDocument->FocusCurClickRegion(m_rcPage, vp, m_pPaintPort, 5);
  zelViewPort_Destroy(vp);
}

void _HtmlDocView::drawDocImage(_ImageRes* res) {
  if (!res || !m_pDocument) return;
  // A picture that moves the page (it had no size), one shown beyond a box
  // of its own, or a page laid out anew since its canvas was painted: the
  // whole page is painted again once every picture is in. Else its boxes
  // wait to be painted with the others that arrive meanwhile.
  if (res->m_fWaitSize || m_pDocument->m_fNeedLayout || !addPictureBoxes(res, m_owedParts)) m_fRepaintOwed = 1;
}

void _HtmlDocView::oweParts(long xct) {
  // The notice waits behind the arrivals already queued: their boxes join
  // these, and one paint and one blit serve them all.
  if (!m_owedParts.empty()) postPageNotice(reinterpret_cast<void*>(m_hView), BROWSER_PICTURES_NOTIFY, xct);
}

void _HtmlDocView::paintOwedParts() {
  std::vector<OwedPart> owed;
  owed.swap(m_owedParts);
  if (owed.empty() || !m_pDocument) return;
  if (!m_pPaintPort || m_fBuilding || !bodyPage()) {
    m_fRepaintOwed = 1;
    return;
  }
  const long long paintStart = traceClock();
  // An opaque picture alone in its box is drawn by itself; the page is
  // painted again under the others.
  std::vector<zelRect> painted, parts;
  for (const OwedPart& p : owed) (paintedAlone(m_pDocument, m_pPaintPort, p) ? painted : parts).push_back(p.box);
  for (const zelRect& part : mergedParts(std::move(parts))) {
    if (repaintPagePart(m_pDocument, m_pDocument->m_pRootTag, m_pPaintPort, part))
      painted.push_back(part);
    else
      m_fRepaintOwed = 1;
  }
  traceLoadPhase(m_pDocument->getXctID(), "paint", traceClock() - paintStart);
  if (shown()) showParts(painted);
}

void _HtmlDocView::showParts(const std::vector<zelRect>& parts) {
  // The canvas in page coordinates (it may hold only a part of the page),
  // on the view where it shows.
  const Point at = m_pPaintPort->origin();
  const zelRect canvas = canvasOnPage();
  zelHVIEWPORT vp = 0;
  const long long blitStart = traceClock();
  for (const zelRect& part : parts) {
    const zelRect shownPart = raster::intersect(raster::intersect(part, m_rcPage), canvas);
    if (!shownPart.valid()) continue;
    if (!vp && !(vp = zelViewPort_Create(m_hView))) return;
    zelViewPort_MoveTo(vp, shownPart.left() - m_rcPage.left(), shownPart.top() - m_rcPage.top());
    zelViewPort_TailorBitmap(vp, shownPart.left() - at.x, shownPart.top() - at.y, shownPart.getWidth(),
                             shownPart.getHeight(), m_pPaintPort);
  }
  if (!vp) return;
  const long long blitEnd = traceClock();
  traceLoadPhase(m_pDocument->getXctID(), "blit", blitEnd - blitStart);
  traceLoadPhase(m_pDocument->getXctID(), "shown", blitEnd);
  zelViewPort_Flush(vp);
  // The focus outline the parts covered, as after a whole paint.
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
  focusOnView();
  afterScroll(controlsFirst);
}

void _HtmlDocView::focusOnView() {
  _HTMLPage* doc = m_pDocument;
  _TagBeh* old = doc->m_pCurFocus;
  if (doc->focusInView(m_rcPage) == old) return;
  focusEvents();
  // With no focus left there is no outline to take down.
  if (!doc->m_pCurFocus) doc->m_pPrevFocus = nullptr;
  // A control or a frame that held the input focus gives it back, so that
  // OK reaches the view and the stop it shows.
  if (!_BrowserApp::m_fHtmlViewBackground.load()) setFocus();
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
