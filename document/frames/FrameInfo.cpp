/*
 * Keeps frame trees in step with the document views and with the history. A live node holds a view
 * slot of its owner for as long as it holds a view; history copies have neither. Walks try the
 * node, then its siblings, then its children, and live walks may go on in the frameset page that a
 * childless node's view shows. copyFrmTree records a live tree, copyFrmHistoryNode brings a record
 * back into live nodes, and the other walks pair both trees or look for one node by view or id.
 */
#include "document/frames/FrameInfo.h"

#include <vector>

#include "document/frames/FrameServices.h"
#include "document/page/HTMLPage.h"
#include "layout/frames/FrameElements.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/HtmlView.h"
#include "layout/tree/ViewSlots.h"
#include "webbase/text/StringBytes.h"
#include "webbase/url/URL.h"

// Ids start at 1, which leaves 0 free as searchFrmIDByView's answer for not found.
std::atomic<long> _FrameInfo::ms_lSeqFrameNodeID{1};

namespace {

String toString(const FrameText& t) { return String(t ? t->c_str() : ""); }

}  // namespace

_FrameInfo::_FrameInfo(_HTMLDocument* owner, bool withView)
    : m_lFrameNodeID(static_cast<int32_t>(ms_lSeqFrameNodeID++)), m_pOwner(owner) {
  if (!owner || !withView || !owner->memoryAllowsFrame("FRAME")) return;
  if (!owner->takeViewSlot()) {
    reportViewLimit("FRAME");
    return;
  }
  m_pView = newHtmlView();
  // A slot is held only along with a view, so dropView gives back exactly one.
  if (!m_pView) owner->giveBackViewSlot();
}

_FrameInfo::~_FrameInfo() {
  // Must come before dropView, as the handle is read from the view.
  if (m_pView) frameBrowserRemoveFrame(getHandle());
  dropView();
  // Chains and subtrees are taken apart without recursion.
  std::vector<_FrameInfo*> pending;
  for (_FrameInfo* n : {m_pNext, m_pChild})
    if (n) pending.push_back(n);
  m_pNext = m_pChild = nullptr;
  while (!pending.empty()) {
    _FrameInfo* n = pending.back();
    pending.pop_back();
    for (_FrameInfo* m : {n->m_pNext, n->m_pChild})
      if (m) pending.push_back(m);
    // With its links cleared, the deleted node's destructor has nothing to descend into; a chain
    // of 1000 siblings would otherwise nest 1000 destructors.
    n->m_pNext = n->m_pChild = nullptr;
    delete n;
  }
}

void _FrameInfo::dropView() {
  if (!m_pView) return;
  m_pView->release();
  m_pView = nullptr;
  if (m_pOwner) m_pOwner->giveBackViewSlot();
}

void _FrameInfo::deleteChild() {
  // Takes the child's siblings and their subtrees too, as the destructor follows both links.
  delete m_pChild;
  m_pChild = nullptr;
}

void _FrameInfo::deleteNext() {
  delete m_pNext;
  m_pNext = nullptr;
}

zelHVIEW _FrameInfo::getHandle() const { return m_pView ? m_pView->m_hView : 0; }

_FrameInfo* _FrameInfo::viewTree() const {
  _HTMLPage* page = m_pView ? frameViewPage(m_pView) : nullptr;
  return page && page->m_nContentKind == _HTMLPage::kKindFrameset ? page->m_pFrameRoot : nullptr;
}

// Returns 0 only for a node with a source but no view; a cell without a source gives up its view
// and counts as done.
int _FrameInfo::create(long xct, void* parentWindow, const String& baseURL, _HtmlView* parentView) {
  if (!hasSource()) {
    if (m_pView) frameBrowserRemoveFrame(getHandle());
    dropView();
    return 1;
  }
  const String url = _URL(baseURL, toString(m_szSrc)).getHref();
  m_szSrc = stdString(url);
  if (!m_pView) return 0;
  frameBrowserAddFrame(this);
  const int made = m_pView->create(parentWindow, parentView, toString(m_szName), toString(m_szTarget), m_lLeft,
                                   m_lTop, m_lRight, m_lBottom, nullptr, 1);
  // The load is held back when xct differs from getXctID() or the source is refused; the result is
  // still 1.
  if (made && xct == getXctID() && !refusedFrameSource(m_pOwner, url)) m_pView->link(xct, url);
  return 1;
}

zelHVIEW _FrameInfo::getTargetHandle(const String& name) const {
  if (!m_pView) return 0;
  // A frameset page answers for its own frames, and this frame's name is then not compared.
  if (_HTMLPage* page = frameViewPage(m_pView); page && page->m_nContentKind == _HTMLPage::kKindFrameset)
    return page->getTargetHandle(name);
  return name.equalsIgnoreCase(toString(m_szName)) ? m_pView->m_hView : 0;
}

int _FrameInfo::linkTarget(long xct, void*, const String& target, const String& url) {
  if (!m_pView) return 0;
  if (target.equalsIgnoreCase(toString(m_szName))) {
    if (xct == getXctID() && !refusedFrameSource(m_pOwner, url)) m_pView->link(xct, url);
    // The target counts as found even when the load was held back.
    return 1;
  }
  _HTMLPage* page = frameViewPage(m_pView);
  return page ? page->linkTarget(xct, target, url) : 0;
}

void _FrameInfo::stop() {
  if (m_pView) frameViewStop(m_pView);
}

void _FrameInfo::loadImage(long xct) {
  if (m_pView) frameViewLoadImage(m_pView, xct);
}

void _FrameInfo::m_fxnSetFrameRePosSize() {
  if (m_pView && hasSource()) m_pView->m_fxnRePosSize(m_lLeft, m_lTop, m_lRight, m_lBottom);
}

void _FrameInfo::m_fxnSetFrameReLayout() {
  if (m_pView && hasSource()) frameViewReLayout(m_pView);
}

// Leaves out texts, links, view and owner, which the callers handle themselves. The id is copied,
// so a record can be found by the id of its live node.
void _FrameInfo::copyValues(const _FrameInfo& src) {
  m_lLevel = src.m_lLevel;
  m_lCellIndex = src.m_lCellIndex;
  m_lLeft = src.m_lLeft, m_lTop = src.m_lTop, m_lRight = src.m_lRight, m_lBottom = src.m_lBottom;
  m_lBorder = src.m_lBorder;
  m_lFrameSpacing = src.m_lFrameSpacing;
  m_dwBorderColor = src.m_dwBorderColor;
  m_lMarginWidth = src.m_lMarginWidth, m_lMarginHeight = src.m_lMarginHeight;
  m_fChildInView = src.m_fChildInView;
  m_fBorder = src.m_fBorder;
  m_fScrolling = src.m_fScrolling;
  m_fNoResize = src.m_fNoResize;
  m_lFrameNodeID = src.m_lFrameNodeID;
  m_FocusInfor = src.m_FocusInfor;
}

int _FrameInfo::copyFrmTree(const _FrameInfo* src) {
  if (!src) return 0;
  dropView();
  copyValues(*src);
  if (src->m_szSrc) m_szSrc = src->m_szSrc;
  if (src->m_szName) m_szName = src->m_szName;
  if (src->m_szTarget) m_szTarget = src->m_szTarget;
  if (src->m_pNext) {
    deleteNext();
    m_pNext = new _FrameInfo;
    m_pNext->copyFrmTree(src->m_pNext);
  }
  if (src->m_pChild) {
    deleteChild();
    m_pChild = new _FrameInfo;
    m_pChild->copyFrmTree(src->m_pChild);
    return 1;
  }
  // Only a node without children of its own looks into its view. The page's root is skipped and
  // its cells become children here, so the record is one tree where the live side has several.
  _FrameInfo* inView = src->hasSource() ? src->viewTree() : nullptr;
  if (inView && inView->m_pChild) {
    deleteChild();
    m_pChild = new _FrameInfo;
    // Set after copyValues, which would overwrite it; copyFrmHistoryNode reads it to leave these
    // children out of the live tree.
    m_fChildInView = 1;
    m_pChild->copyFrmTree(inView->m_pChild);
  }
  return 1;
}

int _FrameInfo::copyFrmHistoryNode(const _FrameInfo* src) {
  if (!src) return 0;
  copyValues(*src);
  if (src->m_szSrc) {
    m_szSrc = src->m_szSrc;
    if (!m_pView && m_pOwner && m_pOwner->memoryAllowsFrame("FRAME") && m_pOwner->takeViewSlot()) {
      m_pView = newHtmlView();
      if (!m_pView) m_pOwner->giveBackViewSlot();
    }
  } else {
    // newSibling makes nodes with a view, so a node without a source hands view and slot back
    // here.
    dropView();
  }
  if (src->m_szName) m_szName = src->m_szName;
  if (src->m_szTarget) m_szTarget = src->m_szTarget;
  if (src->m_pNext) {
    if (!m_pNext) m_pNext = newSibling();
    m_pNext->copyFrmHistoryNode(src->m_pNext);
  } else {
    deleteNext();
  }
  // Children recorded from a view belong to the page shown there, so they are not built here.
  if (src->m_pChild && !src->m_fChildInView) {
    if (!m_pChild) m_pChild = newSibling();
    m_pChild->copyFrmHistoryNode(src->m_pChild);
  } else {
    deleteChild();
  }
  return 1;
}

// Walks the live tree and hist side by side to the node showing view, and records its source and
// its page's present frames there. The view must not be null, which would match a node without
// one.
int _FrameInfo::updateFrmTreeByView(_HtmlView* view, _FrameInfo* hist) {
  if (!hist) return 0;
  if (m_pView == view) {
    if (!m_szSrc) return 1;
    if (!hist->m_szSrc || *hist->m_szSrc != *m_szSrc) hist->m_szSrc = m_szSrc;
    // Done even when the page now has no frames, so the record does not keep those of an earlier
    // page.
    hist->deleteChild();
    if (_FrameInfo* tree = viewTree(); tree && tree->m_pChild) {
      hist->m_pChild = new _FrameInfo;
      hist->m_pChild->copyFrmTree(tree->m_pChild);
      hist->m_fChildInView = 1;
    }
    return 1;
  }
  if (m_pNext && hist->m_pNext && m_pNext->updateFrmTreeByView(view, hist->m_pNext)) return 1;
  if (m_pChild) return hist->m_pChild && m_pChild->updateFrmTreeByView(view, hist->m_pChild) ? 1 : 0;
  _FrameInfo* tree = viewTree();
  if (!tree || !tree->m_pChild) return 0;
  // Starts at the page's cells, not its root, to match what copyFrmTree stored.
  return tree->m_pChild->updateFrmTreeByView(view, hist->m_pChild);
}

_FrameInfo* _FrameInfo::searchFrmHistoryNodeByView(_HtmlView* view, _FrameInfo* hist) {
  if (!hist) return nullptr;
  if (m_pView == view) return hist;
  _FrameInfo* live = this;
  // Only siblings recurse; the loop takes both trees down one level at a time, so live and hist
  // stay paired.
  while (live && hist) {
    if (live->m_pNext && hist->m_pNext)
      if (_FrameInfo* hit = live->m_pNext->searchFrmHistoryNodeByView(view, hist->m_pNext)) return hit;
    if (live->m_pChild) {
      live = live->m_pChild;
    } else {
      _FrameInfo* tree = live->viewTree();
      live = tree ? tree->m_pChild : nullptr;
    }
    hist = hist->m_pChild;
    if (live && hist && live->m_pView == view) return hist;
  }
  return nullptr;
}

// Stops at the first frame whose source differs from the record and links its view to the recorded
// one. It also returns 1 where the record has no counterpart; 0 means no difference was found.
int _FrameInfo::cmpFrmHistoryTreeToLink(long xct, const _FrameInfo* hist) {
  if (!hist) return 1;
  if (hasSource() && hist->hasSource() && *m_szSrc != *hist->m_szSrc) {
    if (m_pView) m_pView->link(xct, String(hist->m_szSrc->c_str()));
    return 1;
  }
  if (m_pNext && m_pNext->cmpFrmHistoryTreeToLink(xct, hist->m_pNext)) return 1;
  if (m_pChild) return m_pChild->cmpFrmHistoryTreeToLink(xct, hist->m_pChild);
  if (hasSource() && hist->m_pChild)
    if (_FrameInfo* tree = viewTree(); tree && tree->m_pChild)
      return tree->m_pChild->cmpFrmHistoryTreeToLink(xct, hist->m_pChild);
  return 0;
}

_FrameInfo* _FrameInfo::searchFrmNodeByID(long id) {
  if (m_lFrameNodeID == id) return this;
  if (m_pNext)
    if (_FrameInfo* hit = m_pNext->searchFrmNodeByID(id)) return hit;
  if (m_pChild) return m_pChild->searchFrmNodeByID(id);
  _FrameInfo* tree = hasSource() ? viewTree() : nullptr;
  // Unlike the paired walks this one includes the page's root, which has an id too.
  return tree ? tree->searchFrmNodeByID(id) : nullptr;
}

long _FrameInfo::searchFrmIDByView(_HtmlView* view) {
  if (m_pView == view) return m_lFrameNodeID;
  if (m_pNext)
    if (long id = m_pNext->searchFrmIDByView(view)) return id;
  if (m_pChild) return m_pChild->searchFrmIDByView(view);
  _FrameInfo* tree = viewTree();
  return tree ? tree->searchFrmIDByView(view) : 0;
}

int _FrameInfo::updateFrmNodeSRCByView(_HtmlView* view, const char* src) {
  if (m_pView == view) {
    // Null counts as not found here, whereas updateFrmHistorySRCByFrmID keeps the old text and
    // returns 1.
    if (!src) return 0;
    m_szSrc = std::string(src);
    return 1;
  }
  if (m_pNext && m_pNext->updateFrmNodeSRCByView(view, src)) return 1;
  if (m_pChild) return m_pChild->updateFrmNodeSRCByView(view, src);
  _FrameInfo* tree = viewTree();
  return tree ? tree->updateFrmNodeSRCByView(view, src) : 0;
}

// Changes the stored text only; the view is not linked to it.
int _FrameInfo::updateFrmNodeSRCByFrmID(long id, const String& src) {
  if (m_lFrameNodeID == id) {
    m_szSrc = stdString(src);
    return 1;
  }
  if (m_pNext && m_pNext->updateFrmNodeSRCByFrmID(id, src)) return 1;
  if (m_pChild) return m_pChild->updateFrmNodeSRCByFrmID(id, src);
  _FrameInfo* tree = hasSource() ? viewTree() : nullptr;
  return tree ? tree->updateFrmNodeSRCByFrmID(id, src) : 0;
}

// Follows only the tree's own links, since a history copy has no views and holds the frames of
// inner pages as children.
int _FrameInfo::updateFrmHistorySRCByFrmID(long id, const char* src) {
  if (m_lFrameNodeID == id) {
    if (src) m_szSrc = std::string(src);
    return 1;
  }
  if (m_pNext && m_pNext->updateFrmHistorySRCByFrmID(id, src)) return 1;
  return m_pChild ? m_pChild->updateFrmHistorySRCByFrmID(id, src) : 0;
}
