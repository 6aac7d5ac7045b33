// The frames of a frameset page: the grid of every FRAMESET written into
// the frame tree, the frame views made from it, targets found by name and
// the walks that stop, load pictures, move and re-lay out the frames; and
// the inline frames of a body page.
#include <vector>

#include "document/frames/FrameGrid.h"
#include "document/frames/FrameInfo.h"
#include "document/frames/FrameServices.h"
#include "document/page/HTMLPage.h"
#include "layout/frames/FrameElements.h"
#include "layout/frames/TagIFRAME.h"
#include "layout/tree/HtmlView.h"
#include "layout/tree/PageViews.h"
#include "layout/tree/Tag.h"
#include "webbase/markup/TagNames.h"
#include "webbase/text/StringBytes.h"
#include "webbase/url/URL.h"

namespace {

// Null for a null node, another tag or a behaviour object of another class, so callers test the
// result and need no check of the tag.
_TagFrameSet* framesetOf(_Tag* n) {
  return n && n->m_nID == TAG_FRAMESET ? dynamic_cast<_TagFrameSet*>(n->getFrameBeh()) : nullptr;
}
_TagFrame* frameOf(_Tag* n) { return n && n->m_nID == TAG_FRAME ? dynamic_cast<_TagFrame*>(n->getFrameBeh()) : nullptr; }

// Address, name and target are taken only while the node has none. A second analysis of the same
// tree therefore keeps the strings a node already holds, while border, scrolling, resizing and
// margins are written anew each time.
void takeFrame(_FrameInfo* node, const _TagFrame& frame) {
  if (!node->m_szSrc) node->m_szSrc = stdString(frame.getSRC());
  if (!node->m_szName) node->m_szName = stdString(frame.getName());
  if (!node->m_szTarget) node->m_szTarget = stdString(frame.getTarget());
  node->m_fBorder = frame.isFrameBorder();
  node->m_fScrolling = frame.isScrolling();
  node->m_fNoResize = frame.isNoResize();
  node->m_dwBorderColor = frame.getBorderColor();
  node->m_lMarginWidth = frame.getMarginWidth();
  node->m_lMarginHeight = frame.getMarginHeight();
}

// Visits node, its subtree, then its later siblings (siblings in a loop).
template <typename Visit>
void walkFrames(_FrameInfo* node, Visit visit) {
  // The next pointer is read after the visit and after the subtree, so a visit must not delete its
  // node or unlink it.
  for (; node; node = node->m_pNext) {
    visit(node);
    walkFrames(node->m_pChild, visit);
  }
}

}  // namespace

// Makes the root node once and reuses it on later calls. The rectangle is moved to the origin: a
// view from 10 to 649 is passed on as 0 to 639, which getFrameInfo measures as 640 pixels. Null
// tells the caller that the page has no frameset.
_FrameInfo* _HTMLPage::initFrameset(long left, long top, long right, long bottom) {
  if (m_nContentKind != kKindFrameset || !m_pRootTag) return nullptr;
  if (!m_pFrameRoot) m_pFrameRoot = new _FrameInfo(this, false);
  getFrameInfo(0, 0, right - left, bottom - top);
  return m_pFrameRoot;
}

// Can run again over an existing tree to give it a new rectangle; it needs the root node that
// initFrameset makes. A rectangle whose right edge lies left of its left edge gets width 0, not a
// negative one, and the height is treated likewise.
void _HTMLPage::getFrameInfo(long left, long top, long right, long bottom) {
  if (m_nContentKind != kKindFrameset || !m_pFrameRoot || !m_pRootTag) return;
  // The outermost frameset covers the view's inclusive corners.
  FrameAnalysis(m_pRootTag, m_pFrameRoot, left, top, static_cast<long long>(right) - left + 1 > 0 ? right - left + 1 : 0,
                static_cast<long long>(bottom) - top + 1 > 0 ? bottom - top + 1 : 0, 0);
}

// Writes the grid of one FRAMESET into the children of node, then pairs them with the elements
// inside the set and calls itself for a nested set. A cell's right and bottom lie one past its
// last pixel, unlike the view's corners: a cell from 200 to 640 gives a nested set a width of 440,
// with no 1 added.
void _HTMLPage::FrameAnalysis(_Tag* set, _FrameInfo* node, long left, long top, long width, long height, long level) {
  const _TagFrameSet* lists = framesetOf(set);
  if (!lists || !node) return;
  const std::vector<FrameCell> cells = frameGrid(*lists, left, top, width, height);
  // Nodes of an earlier run are reused in order, so whatever hangs on them outlives a change of
  // size.
  if (!node->m_pChild) node->m_pChild = new _FrameInfo(this);
  _FrameInfo* cell = node->m_pChild;
  for (size_t i = 0; i < cells.size(); ++i) {
    cell->m_lCellIndex = cells[i].index;
    cell->m_lLeft = cells[i].left, cell->m_lTop = cells[i].top;
    cell->m_lRight = cells[i].right, cell->m_lBottom = cells[i].bottom;
    cell->m_lLevel = static_cast<int32_t>(level);
    // Adds a node only while another grid cell follows, which keeps cell non-null for every pass
    // of the loop.
    if (i + 1 < cells.size() && !cell->m_pNext) cell->m_pNext = new _FrameInfo(this);
    cell = cell->m_pNext;
  }
  node->m_lBorder = lists->getBorderValue();
  node->m_dwBorderColor = lists->getBorderColor();
  node->m_lFrameSpacing = lists->getFrameSpacing();
  node->m_fBorder = lists->isBorder();
  // Elements pair with cells in document order; spare cells stay empty and
  // spare elements are dropped.
  _FrameInfo* q = node->m_pChild;
  for (_Tag* n = set->m_pChild; n && q; n = n->m_pNext, q = q->m_pNext) {
    if (framesetOf(n)) {
      FrameAnalysis(n, q, q->m_lLeft, q->m_lTop, q->m_lRight - q->m_lLeft, q->m_lBottom - q->m_lTop, level);
    } else if (const _TagFrame* frame = frameOf(n)) {
      takeFrame(q, *frame);
    } else {
      // Any other element ends the pairing: frames written after it are not taken, and the
      // remaining cells keep only their rectangles and what they held before.
      return;
    }
  }
}

// Needs the tree from initFrameset and returns 0 without it. The walk starts below the root, which
// stands for the whole page and not for a cell.
int _HTMLPage::createFrame(_HtmlView* view) {
  if (m_nContentKind != kKindFrameset || !m_pFrameRoot || !m_pFrameRoot->m_pChild) return 0;
  return drawFrame(m_pFrameRoot->m_pChild, view);
}

// A node is created before the frames inside it. The first failure ends the whole walk with 0;
// nodes created up to then are not undone here.
int _HTMLPage::drawFrame(_FrameInfo* node, _HtmlView* view) {
  for (; node; node = node->m_pNext) {
    if (!node->create(m_lXctID, m_hWindow, m_strBaseURL, view)) return 0;
    if (node->m_pChild && !drawFrame(node->m_pChild, view)) return 0;
  }
  return 1;
}

void _HTMLPage::createIFrame(_HtmlView*) { linkInlineFrames(this, m_hWindow); }

zelHVIEW _HTMLPage::getTargetHandle(const String& name) {
  if (!m_pFrameRoot || !m_pFrameRoot->m_pChild) return 0;
  return getTargetHandle(m_pFrameRoot->m_pChild, name);
}

// Searches a node, then its subtree, then its next sibling. A match nested in the first cell
// therefore wins over one in the second cell; 0 means that no frame answered.
zelHVIEW _HTMLPage::getTargetHandle(_FrameInfo* node, const String& name) {
  for (; node; node = node->m_pNext) {
    if (zelHVIEW hit = node->getTargetHandle(name)) return hit;
    if (node->m_pChild)
      if (zelHVIEW hit = getTargetHandle(node->m_pChild, name)) return hit;
  }
  return 0;
}

// The address is resolved against this page's base once, before the search, so every frame asked
// gets the same full address.
int _HTMLPage::linkTarget(long xct, const String& target, const String& href) {
  if (!m_pFrameRoot || !m_pFrameRoot->m_pChild) return 0;
  const String url = _URL(m_strBaseURL, href).getHref();
  return linkFrame(xct, m_pFrameRoot->m_pChild, target, url);
}

// The first frame of that name in document order takes the link.
int _HTMLPage::linkFrame(long xct, _FrameInfo* node, const String& target, const String& url) {
  for (; node; node = node->m_pNext) {
    if (node->linkTarget(xct, m_hWindow, target, url)) return 1;
    if (node->m_pChild && linkFrame(xct, node->m_pChild, target, url)) return 1;
  }
  return 0;
}

// An empty tree needs no check, because the walk accepts a null first node.
void _HTMLPage::stop() {
  if (m_pFrameRoot) stop(m_pFrameRoot->m_pChild);
}
void _HTMLPage::stop(_FrameInfo* node) {
  walkFrames(node, [](_FrameInfo* n) { n->stop(); });
}

void _HTMLPage::loadFrameImage(long xct) {
  if (m_pFrameRoot) loadFrameImage(xct, m_pFrameRoot->m_pChild);
}
void _HTMLPage::loadFrameImage(long xct, _FrameInfo* node) {
  walkFrames(node, [xct](_FrameInfo* n) { n->loadImage(xct); });
}

// Inline frames are kept in the page's own list and not in the frame tree, so loadFrameImage does
// not reach them. One that has no view yet is skipped.
void _HTMLPage::loadIframeImage(long xct) {
  forEachElement<_TagIFRAME>(m_iframeList, [xct](_TagIFRAME* frame) {
    if (frame->m_pView) frameViewLoadImage(frame->m_pView, xct);
  });
}

// Passes the rectangles now stored in the nodes on to the frames, so after a change of size
// getFrameInfo has to run first.
void _HTMLPage::m_fxnSetFrameRePosSize() {
  if (m_pFrameRoot) m_fxnSetFrameRePosSize(m_pFrameRoot->m_pChild);
}
void _HTMLPage::m_fxnSetFrameRePosSize(_FrameInfo* node) {
  walkFrames(node, [](_FrameInfo* n) { n->m_fxnSetFrameRePosSize(); });
}

void _HTMLPage::m_fxnSetFrameReLayout() {
  if (m_pFrameRoot) m_fxnSetFrameReLayout(m_pFrameRoot->m_pChild);
}
void _HTMLPage::m_fxnSetFrameReLayout(_FrameInfo* node) {
  walkFrames(node, [](_FrameInfo* n) { n->m_fxnSetFrameReLayout(); });
}
