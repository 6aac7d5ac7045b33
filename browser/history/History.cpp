/*
 * Keeps the visited pages as a doubly linked list behind a head node that stands for "no page",
 * with m_pCurrent marking where the user is. Recording a page links a new entry after the current
 * one, and stepping back or forward moves m_pCurrent and hands out the URL to show. Each move also
 * stores the index it left and the one it reached; cmpFrmHistoryTreeToLink later compares the two
 * to choose between loading a whole page and relinking frames. An entry owns a copy of its page's
 * frame tree, so it outlives the live view. The public calls take m_mutex, which is not recursive,
 * so the private helpers expect it to be held already.
 */
#include "browser/history/History.h"

#include <cstdio>
#include <cstring>

#include "browser/window/PageViewServices.h"
#include "document/frames/FrameServices.h"
#include "document/page/HTMLPage.h"
#include "layout/tree/HtmlView.h"

namespace {

HistoryText copyOf(const char* s) {
  if (!s) return nullptr;
  const size_t n = std::strlen(s);
  HistoryText out(new char[n + 1]);
  std::memcpy(out.get(), s, n + 1);
  return out;
}

// An unset URL equals nothing, not even a null pointer.
bool same(const std::optional<std::string>& a, const char* b) { return a && b && *a == b; }

_FrameInfo* liveRoot(_HtmlView* top) {
  _HTMLPage* page = top ? frameViewPage(top) : nullptr;
  return page && page->m_nContentKind == _HTMLPage::kKindFrameset ? page->m_pFrameRoot : nullptr;
}

// A view is a frame view when a live tree holds it.
bool isFrameView(_HtmlView* top, _HtmlView* view) {
  _FrameInfo* root = liveRoot(top);
  return root && root->searchFrmIDByView(view) != 0;
}

// The caller owns the copy and usually passes it to setFrameInfo.
_FrameInfo* copyTree(const _FrameInfo* live) {
  auto* copy = new _FrameInfo;
  copy->copyFrmTree(live);
  return copy;
}

}  // namespace

_HistoryObj::~_HistoryObj() { delete m_pFrameInfo; }

// Takes ownership of the tree and frees the old one first, so passing the tree already held would
// leave a dangling pointer.
void _HistoryObj::setFrameInfo(_FrameInfo* tree) {
  delete m_pFrameInfo;
  m_pFrameInfo = tree;
}

_HISTORY::_HISTORY() = default;

_HISTORY::~_HISTORY() {
  for (_HistoryObj* e = m_HeadNode.m_pNext; e;) {
    _HistoryObj* next = e->m_pNext;
    delete e;
    e = next;
  }
}

// Removing the current entry moves the position back to its predecessor, which for the first entry
// is the head node. m_pCurrent is therefore never null or dangling.
void _HISTORY::removeEntry(_HistoryObj* e) {
  if (e->m_pPrev) e->m_pPrev->m_pNext = e->m_pNext;
  if (e->m_pNext) e->m_pNext->m_pPrev = e->m_pPrev;
  if (m_pCurrent == e) m_pCurrent = e->m_pPrev ? e->m_pPrev : &m_HeadNode;
  delete e;
  --m_nCount;
}

// Trims from the oldest end but stops at the current entry, so the list may stay above kMaxEntries
// rather than lose the user's place.
void _HISTORY::dropOldest() {
  while (m_nCount > kMaxEntries && m_HeadNode.m_pNext && m_HeadNode.m_pNext != m_pCurrent)
    removeEntry(m_HeadNode.m_pNext);
}

int _HISTORY::addHistoryNode(const char* link, const char* top) {
  if (!link || !top) return 0;
  std::lock_guard<std::mutex> hold(m_mutex);
  bool removed = false, insertAfter = false;
  // Decides what the new entry replaces. A current entry with the same link is removed, and so are
  // framed entries whose page is the link itself. removeEntry steps m_pCurrent back each time, so
  // the loop walks towards the head.
  while (m_pCurrent != &m_HeadNode && m_pCurrent->m_szLinkURL) {
    _HistoryObj* e = m_pCurrent;
    if (same(e->m_szLinkURL, link)) {
      removeEntry(e);
      insertAfter = true;
      break;
    }
    if (e->m_pFrameInfo && same(e->m_szParentURL, link)) {
      removeEntry(e);
      removed = true;
      continue;
    }
    insertAfter = removed;
    break;
  }
  auto* entry = new _HistoryObj;
  _HistoryObj* cur = m_pCurrent;
  if (insertAfter) {
    // Replacing an entry keeps what lies ahead, except the directly following run of entries
    // recorded inside the page being added again.
    for (_HistoryObj* n = cur->m_pNext; n && n->m_szLinkURL && !same(n->m_szLinkURL, link) &&
                                        same(n->m_szParentURL, link);
         n = cur->m_pNext)
      removeEntry(n);
    entry->m_lIndex = cur->m_lIndex + 1;
  } else {
    while (cur->m_pNext) removeEntry(cur->m_pNext);
    // Entries of one top page share an index. With the current entry at index 3 for page A, a
    // frame link inside A also gets 3, while a new page B gets 4.
    entry->m_lIndex = same(cur->m_szParentURL, top) ? cur->m_lIndex : cur->m_lIndex + 1;
  }
  entry->m_pNext = cur->m_pNext;
  if (entry->m_pNext) entry->m_pNext->m_pPrev = entry;
  entry->m_pPrev = cur;
  cur->m_pNext = entry;
  ++m_nCount;
  m_lPrevIndex = cur->m_lIndex;
  m_pCurrent = entry;
  m_lCurIndex = entry->m_lIndex;
  entry->m_szLinkURL = std::string(link);
  entry->m_szParentURL = std::string(top);
  _FrameInfo::ms_lSeqFrameNodeID = 1;
  dropOldest();
  return 1;
}

HistoryText _HISTORY::back() {
  std::lock_guard<std::mutex> hold(m_mutex);
  _HistoryObj* prev = m_pCurrent->m_pPrev;
  // The head node has no URL, so going back from the first entry returns null and leaves the
  // position alone.
  if (!prev || !prev->m_szParentURL) return nullptr;
  m_lPrevIndex = m_pCurrent->m_lIndex;
  m_pCurrent = prev;
  m_lCurIndex = prev->m_lIndex;
  return copyOf(prev->getParentURL());
}

HistoryText _HISTORY::forward() {
  std::lock_guard<std::mutex> hold(m_mutex);
  _HistoryObj* next = m_pCurrent->m_pNext;
  if (!next) return nullptr;
  m_lPrevIndex = m_pCurrent->m_lIndex;
  m_pCurrent = next;
  m_lCurIndex = next->m_lIndex;
  return copyOf(next->getParentURL());
}

String _HISTORY::getParentURL() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return String(m_pCurrent->getParentURL() ? m_pCurrent->getParentURL() : "");
}

int _HISTORY::removeCurHstryNode() {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (m_pCurrent == &m_HeadNode) return 0;
  removeEntry(m_pCurrent);
  return 1;
}

// Only the sign of the position counts: -5 means the previous entry just as -1 does. The head node
// is reported as null.
_HistoryObj* _HISTORY::entryAt(long position) {
  if (position == 0) return m_pCurrent == &m_HeadNode ? nullptr : m_pCurrent;
  _HistoryObj* e = position < 0 ? m_pCurrent->m_pPrev : m_pCurrent->m_pNext;
  return e == &m_HeadNode ? nullptr : e;
}

// The view exists only in the live tree, so its place there is used to find the matching node in
// the entry's recorded tree. Without both trees there is no match.
_FrameInfo* _HISTORY::frameNodeOf(_HistoryObj* entry, _HtmlView* top, _HtmlView* view) {
  _FrameInfo* root = liveRoot(top);
  if (!entry || !root || !entry->m_pFrameInfo || !isFrameView(top, view)) return nullptr;
  return root->searchFrmHistoryNodeByView(view, entry->m_pFrameInfo);
}

int _HISTORY::m_fxnSaveRefFocusRegByView(_HtmlView* top, _HtmlView* view, const TYPE_FocusInfor* record,
                                         long position) {
  if (!record) return 0;
  std::lock_guard<std::mutex> hold(m_mutex);
  _HistoryObj* entry = entryAt(position);
  if (!entry) return 0;
  if (view == top) {
    entry->m_FocusInfor = *record;
    return 1;
  }
  _FrameInfo* node = frameNodeOf(entry, top, view);
  if (!node) return 0;
  node->m_FocusInfor = *record;
  return 1;
}

// When no entry or frame matches, the caller's record is left untouched, so it should be
// initialised beforehand.
void _HISTORY::m_fxnGetRefFocusRegByView(_HtmlView* top, _HtmlView* view, TYPE_FocusInfor* record, long position) {
  if (!record) return;
  std::lock_guard<std::mutex> hold(m_mutex);
  _HistoryObj* entry = entryAt(position);
  if (!entry) return;
  if (view == top) {
    *record = entry->m_FocusInfor;
    return;
  }
  if (_FrameInfo* node = frameNodeOf(entry, top, view)) *record = node->m_FocusInfor;
}

// The result points into the current entry's own tree and stays valid only until that entry is
// removed or its tree replaced. copyFrmHistoryNodeByView gives a copy that has no such limit.
_FrameInfo* _HISTORY::searchFrmHistoryNodeByView(_HtmlView* top, _HtmlView* view) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (m_pCurrent == &m_HeadNode) return nullptr;
  if (view == top) return m_pCurrent->m_pFrameInfo;
  return frameNodeOf(m_pCurrent, top, view);
}

std::unique_ptr<_FrameInfo> _HISTORY::copyFrmHistoryNodeByView(_HtmlView* top, _HtmlView* view) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (m_pCurrent == &m_HeadNode) return nullptr;
  _FrameInfo* node = view == top ? m_pCurrent->m_pFrameInfo : frameNodeOf(m_pCurrent, top, view);
  if (!node) return nullptr;
  _FrameInfo* next = node->m_pNext;
  // The sibling link is cut while copying so that the copy holds this frame without the ones after
  // it, then restored before the lock is released.
  node->m_pNext = nullptr;
  std::unique_ptr<_FrameInfo> copy(copyTree(node));
  node->m_pNext = next;
  return copy;
}

int _HISTORY::updateFrmTreeByView(_HtmlView* top, _HtmlView* view) {
  std::lock_guard<std::mutex> hold(m_mutex);
  _HistoryObj* entry = m_pCurrent == &m_HeadNode ? nullptr : m_pCurrent;
  if (!entry || !view) return 0;
  _FrameInfo* root = liveRoot(top);
  if (view == top) {
    const String url = htmlViewURL(top);
    if (url.isEmpty() || !entry->m_szParentURL) return 0;
    const std::string u(url.data(), static_cast<size_t>(url.length()));
    if (*entry->m_szParentURL != u) {
      // The entry now stands for another page (one the player opened
      // without recording it): the focus saved for the page it named is not
      // this page's.
      entry->m_szParentURL = entry->m_szLinkURL = u;
      entry->m_FocusInfor = TYPE_FocusInfor();
    }
    // A page that is no frameset clears the recorded tree.
    entry->setFrameInfo(root ? copyTree(root) : nullptr);
    return 1;
  }
  if (!root || !isFrameView(top, view)) return 0;
  // A frame can only be updated within a recorded tree, so the first update copies the whole live
  // one.
  if (!entry->m_pFrameInfo) entry->setFrameInfo(copyTree(root));
  return root->updateFrmTreeByView(view, entry->m_pFrameInfo);
}

int _HISTORY::cmpFrmHistoryTreeToLink(long xct, _HtmlView* top) {
  if (!top) return 0;
  std::string url;
  std::unique_ptr<_FrameInfo> recorded;
  bool samePage = false;
  {
    // Loads start outside the lock: a page set up at once records again.
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_pCurrent == &m_HeadNode) return 0;
    url = m_pCurrent->m_szParentURL ? *m_pCurrent->m_szParentURL : std::string();
    // Equal indexes mean the last move stayed within one top page, so only frames may differ.
    // Going from index 4 to 3 loads the page; going from 3 to 3 compares the frames.
    samePage = m_lCurIndex == m_lPrevIndex;
    if (samePage && m_pCurrent->m_pFrameInfo) recorded.reset(copyTree(m_pCurrent->m_pFrameInfo));
  }
  if (!samePage) {
    top->link(xct, String(url.c_str()));
    return 0;
  }
  _FrameInfo* root = liveRoot(top);
  // Frames are compared only if the view still shows the recorded page; otherwise the page is
  // loaded whole.
  if (root && recorded && htmlViewURL(top).equals(String(url.c_str())))
    return root->cmpFrmHistoryTreeToLink(xct, recorded.get());
  top->link(xct, String(url.c_str()));
  return 1;
}

int _HISTORY::updateFrmHistorySRCByFrmID(long id, const char* src, const char* topURL) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (id < 0 || m_pCurrent == &m_HeadNode) return 0;
  // ID 0 changes just the entry's URLs, ID 1 changes them and then the tree node as well, and
  // higher IDs touch the tree alone.
  if (id <= 1) {
    if (topURL) m_pCurrent->m_szParentURL = std::string(topURL);
    if (src) m_pCurrent->m_szLinkURL = std::string(src);
    if (id == 0) return 1;
  }
  return m_pCurrent->m_pFrameInfo ? m_pCurrent->m_pFrameInfo->updateFrmHistorySRCByFrmID(id, src) : 0;
}

void _HISTORY::updateFrmTreeByID(_FrameInfo* liveRootNode, long id) {
  if (!liveRootNode) return;
  std::lock_guard<std::mutex> hold(m_mutex);
  if (m_pCurrent == &m_HeadNode) return;
  // With nothing recorded yet the whole live tree is copied, whatever the ID.
  if (!m_pCurrent->m_pFrameInfo) {
    m_pCurrent->setFrameInfo(copyTree(liveRootNode));
    return;
  }
  _FrameInfo* live = liveRootNode->searchFrmNodeByID(id);
  if (!live) return;
  if (_FrameInfo* recorded = m_pCurrent->m_pFrameInfo->searchFrmNodeByID(id)) {
    recorded->copyFrmTree(live);
  } else {
    m_pCurrent->setFrameInfo(copyTree(live));
  }
}

_FrameInfo* _HISTORY::searchFrmHistoryNodeByID(long id) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (m_pCurrent == &m_HeadNode) return nullptr;
  if (id == 0) return m_pCurrent->m_pFrameInfo;
  return m_pCurrent->m_pFrameInfo ? m_pCurrent->m_pFrameInfo->searchFrmNodeByID(id) : nullptr;
}

void _HISTORY::status() {
  std::lock_guard<std::mutex> hold(m_mutex);
  std::puts("History Status:");
  std::puts(m_HeadNode.m_szParentURL ? "Parent URL is not 0" : "Parent URL is 0");
  std::puts(m_HeadNode.m_szLinkURL ? "Link URL is not 0" : "Link URL is 0");
  std::fflush(stdout);
}

int _HISTORY::size() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_nCount;
}

// This is the page index that frame entries share, not a position in the list, so it can be lower
// than the number of entries before it suggests.
long _HISTORY::currentIndex() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_lCurIndex;
}

long _HISTORY::previousIndex() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_lPrevIndex;
}
