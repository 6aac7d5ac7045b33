#include "layout/tree/TagBeh.h"

#include <atomic>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

#include "layout/css/StyleResolver.h"
#include "layout/elements/TagA.h"
#include "layout/flow/LayoutStatus.h"
#include "layout/tree/BrowserConfig.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/AttributeWalk.h"
#include "webbase/markup/HTMLAttr.h"
#include "webbase/markup/TagNames.h"

namespace {

constexpr uint8_t kDisplayNone = 8;
constexpr uint8_t kVisibilityHidden = 2;

_Tag* lastOfChain(_Tag* n) {
  while (n && n->m_pNext) n = n->m_pNext;
  return n;
}

// The top node of the tree that holds node.
_Tag* treeTop(_Tag* node) {
  _Tag* top = node;
  while (_Tag* p = top->chainParent()) top = p;
  return top;
}

bool follows(const _Tag* node, const _Tag* target) {
  for (const _Tag* n = node->m_pNext; n; n = n->m_pNext)
    if (n == target) return true;
  return false;
}

}  // namespace

// Elements left in the page must not keep their link or marquee pointing
// into content that is about to be deleted: collects the behaviours of the
// chain at first and clears the pointers into them anywhere in the tree.
void forgetLinksInto(_Tag* top, _Tag* first) {
  std::unordered_set<const void*> removed;
  forEachTagFrom(first, [&](_Tag* n) {
    if (_TagBeh* b = n->getBeh()) removed.insert(b);
  });
  if (removed.empty()) return;
  while (top && top->m_pPrev) top = top->m_pPrev;
  forEachTagFrom(top, [&](_Tag* n) {
    _TagBeh* b = n->getBeh();
    if (!b || removed.count(b)) return;
    if (b->m_pLink && removed.count(static_cast<_TagBeh*>(b->m_pLink))) b->m_pLink = nullptr;
    // The marquee class derives from _TagBeh alone: its address is its
    // behaviour's.
    if (b->m_pMarquee && removed.count(reinterpret_cast<const void*>(b->m_pMarquee))) b->m_pMarquee = nullptr;
  });
}

static intptr_t nextElementNumber() {
  static std::atomic<intptr_t> last{0};
  return ++last;
}

_TagBeh::_TagBeh(_Tag* tag, _HTMLDocument* doc) : m_pTag(tag), m_pDoc(doc), m_nNumber(nextElementNumber()) {
  parseAttribute();
}

_TagBeh::~_TagBeh() {
  remoteTextList();
  m_pStyle.reset();
  if (m_pJSObject) {
    brjs_removeDocElementObject(m_pJSObject);
    m_pJSObject = nullptr;
  }
}

void _TagBeh::parseAttribute() {
  _Style* head = m_pDoc ? m_pDoc->m_styleChain.getHead() : nullptr;
  const int id = tagID();
  auto apply = [&](int kind) {
    _StyleResolver::setCSSstyle(m_pStyle, _StyleResolver::getCSSstyle(head, id, m_strID, m_strClass, kind, 0));
  };
  apply(kSelectorTag);
  const String attr = m_pTag ? static_cast<const String&>(m_pTag->m_strAttr) : String();
  long pos = 0, end = 0;
  while (!attr.isEmpty() && _HTMLAttr::getLToken(pos, end, attr)) {
    const String name = attr.subString(pos, end);
    if (name.equalsIgnoreCase(String("id"))) {
      _HTMLAttr::parseString(end, attr, m_strID);
      apply(kSelectorID);
    } else if (name.equalsIgnoreCase(String("class"))) {
      _HTMLAttr::parseString(end, attr, m_strClass);
      apply(kSelectorClass);
    } else if (name.equalsIgnoreCase(String("style"))) {
      _HTMLAttr::parseString(end, attr, m_strStyle);
      _Style inline_;
      inline_.m_info.m_nPriority = kSelectorInline;
      inline_.m_info.parseProperty(m_strStyle);
      if (m_pDoc && !inline_.m_info.m_strListStyleImage.isEmpty())
        m_pDoc->addToImgCSSResSet(&inline_, m_pDoc->m_strBaseURL);
      if (m_pDoc && !inline_.m_info.m_strBackgroundImage.isEmpty())
        m_pDoc->addToImgCSSResSet(&inline_, m_pDoc->m_strBaseURL);
      _StyleResolver::setCSSstyle(m_pStyle, &inline_);
    } else {
      // Step over the value of a name read elsewhere, so that a value such
      // as title="href=x" is never taken for names.
      skipAttributeValue(end, attr);
    }
    pos = end + 1;
  }
  // Also without attributes: a tag rule with a z-index or pictures must
  // reach the document, or the element is never painted in its layer.
  if (!m_pStyle || !m_pDoc) return;
  if (m_pStyle->m_info.m_nZIndex != 0) m_pDoc->addToZindex(m_pStyle->m_info.m_nZIndex);
  if (auto* res = m_pStyle->m_info.m_pBackgroundImage) res->m_users.addTail(this);
  if (auto* res = m_pStyle->m_info.m_pListStyleImage) res->m_users.addTail(this);
}

void _TagBeh::remoteTextList() {
  m_pCurData = nullptr;
  if (m_pDoc && m_dataList.m_nCount > 0) {
    const size_t bytes = static_cast<size_t>(m_dataList.m_nCount) * kTextObjBytes;
    m_pDoc->m_nLayoutBytes -= bytes < m_pDoc->m_nLayoutBytes ? bytes : m_pDoc->m_nLayoutBytes;
  }
  void* pos = m_dataList.m_pFirst;
  while (pos) delete m_dataList.getNext(pos);
  m_dataList.removeAll();
}

void _TagBeh::movePosition(const Point& d) {
  void* pos = m_dataList.m_pFirst;
  while (pos) {
    auto* piece = static_cast<_TextObj*>(m_dataList.getNext(pos));
    static_cast<zelRect&>(*piece) = movedRect(*piece, d.x, d.y);
  }
}

bool _TagBeh::styleHidden() const {
  return m_pStyle && (m_pStyle->m_info.m_nDisplay == kDisplayNone ||
                      m_pStyle->m_info.m_nVisibility == kVisibilityHidden);
}

void _TagBeh::applyStyleToFont() { _StyleResolver::applyToFont(m_pStyle.get(), m_font); }

void _TagBeh::applyWordSpacing() {
  const signed char gap = _StyleResolver::getSpaceWidth(m_pStyle.get());
  if (m_pTag) m_pTag->m_text.m_nSpaceWidth = gap;
  m_curDataText.m_nSpaceWidth = gap;
}

void _TagBeh::initLayOut() {
  m_lTextPos = 0;
  remoteTextList();
}

int _TagBeh::isLastData() const { return !m_pTag || m_lTextPos >= m_pTag->m_text.length() ? 1 : 0; }
int _TagBeh::curHasData() const { return m_pCurData ? 1 : 0; }
long _TagBeh::getCurDataWidth() const { return m_lCurDataWidth; }
long _TagBeh::getCurDataBottom() const { return m_pCurData ? m_pCurData->bottom() : 0; }
long _TagBeh::getCurDataTop() const { return m_pCurData ? m_pCurData->top() : 0; }

void _TagBeh::curDataMoveY(long dy) {
  if (!m_pCurData) return;
  static_cast<zelRect&>(*m_pCurData) = movedRect(*m_pCurData, 0, dy);
}

void _TagBeh::move(const Point& d) {
  if (m_fPositioned) return;
  movePosition(d);
  for (_Tag* c = m_pTag ? m_pTag->m_pChild : nullptr; c; c = c->m_pNext)
    if (_TagBeh* b = c->getBeh()) b->move(d);
}

int _TagBeh::pointIn(const Point& p) {
  void* pos = m_dataList.m_pFirst;
  while (pos) {
    auto* r = static_cast<_TextObj*>(m_dataList.getNext(pos));
    if (p.x >= r->left() && p.x <= r->right() && p.y >= r->top() && p.y <= r->bottom()) return 1;
  }
  return 0;
}

int _TagBeh::searchFocusRegion(zelRect& rect) {
  if (!m_fVisible || styleHidden()) return 0;
  if (rect.left() == 0 && rect.top() == 0 && rect.right() == 0 && rect.bottom() == 0 && m_dataList.m_pFirst) {
    const auto* first = static_cast<const _TextObj*>(m_dataList.m_pFirst->m_pObject);
    rect = *first;
  }
  return 1;
}

void _TagBeh::copyStyleTo(_TagBeh*) {}
long _TagBeh::getParaBefore() { return 0; }
long _TagBeh::getParaAfter() { return 0; }
long _TagBeh::getIndent() { return 0; }
int _TagBeh::hasData() const { return m_dataList.m_pFirst ? 1 : 0; }

Point _TagBeh::getLeftTop() const {
  if (!m_dataList.m_pFirst) return Point(0, 0);
  const auto* first = static_cast<const _TextObj*>(m_dataList.m_pFirst->m_pObject);
  return Point(first->left(), first->top());
}


// The chain below node leaves the page. It stays in the tree until it
// goes: a failed allocation before any of it went leaves it to the page's
// end.
static void removeChildren(_HTMLDocument& doc, _Tag* node) {
  _Tag* children = node->m_pChild;
  if (!children) return;
  forgetLinksInto(treeTop(node), children);
  node->m_pChild = nullptr;
  try {
    doc.removeTagTree(children);
  } catch (const std::bad_alloc&) {
    node->addChild(children);
    throw;
  }
}

// Text at the head of a block's new content goes into a neutral first
// child, where the page's own parse puts it: layout never lays out text
// left on the block node itself.
static void holdLeadingText(_Tag* block) {
  // Held until the block has it: a failed allocation leaves nothing.
  auto made = std::make_unique<_Tag>();
  _Tag* holder = made.get();
  holder->setBeh(new _TagBeh(holder, block->getBeh()->m_pDoc));
  holder->m_text = block->m_text;
  block->m_text = _TextOfTag();
  block->m_text.m_nSpaceWidth = -1;
  _Tag* first = block->m_pChild;
  block->addChild(made.release());
  if (first) {
    first->m_pParent = nullptr;
    first->m_pPrev = holder;
    holder->m_pNext = first;
  }
}

void _TagBeh::setInnerHTML(const char* markup) {
  _Tag* node = m_pTag;
  _HTMLDocument* doc = m_pDoc;
  if (!node || !doc) return;
  // A script in the new markup may remove this element or one around it:
  // what it removes stays until the scope ends, after the last use of this
  // element below.
  _HTMLDocument::ParseScope parsing(*doc);
  node->m_text = _TextOfTag();
  node->m_text.m_nSpaceWidth = -1;
  removeChildren(*m_pDoc, node);
  _Tag* close = m_pCloseTag;
  if (node->m_pNext && close && close != node && close != node->m_pNext && follows(node, close)) {
    // The whole following chain becomes the child chain; the closing node
    // (with what follows it) goes back behind the node.
    _Tag* rest = node->m_pNext;
    node->m_pNext = nullptr;
    rest->m_pPrev = nullptr;
    node->addChild(rest);
    close->transferToAnotherNext(node);
    if (node->m_pChild) node->m_pChild->m_pParent = nullptr;
    removeChildren(*m_pDoc, node);
  }
  node->m_pChild = nullptr;
  if (markup) {
    // What follows is taken off only once the parser is listed (a failed
    // allocation in the listing leaves the tree whole), and goes back behind
    // the node however the parse ends, so the page's tree stays whole for
    // its end.
    if (const _HTMLDocument::RunningParser running(*m_pDoc, m_pDoc->newParser()); running.get()) {
      struct Rejoin {
        _Tag* node;
        _Tag* rest;
        ~Rejoin() {
          if (!rest) return;
          _Tag* last = lastOfChain(node);
          last->m_pNext = rest;
          rest->m_pPrev = last;
        }
      } const rejoin{node, node->m_pNext};
      node->m_pNext = nullptr;
      if (rejoin.rest) rejoin.rest->m_pPrev = nullptr;
      running.get()->initParse(String(markup), node);
      running.get()->parse();
    }
    if ((node->m_nID == TAG_DIV || node->m_nID == TAG_TD) && !node->m_text.isEmpty()) holdLeadingText(node);
    if (node->m_nID != TAG_DIV && node->m_nID != TAG_TD && node->m_pChild) {
      _Tag* first = node->m_pChild;
      node->m_pChild = nullptr;
      first->m_pParent = nullptr;
      // A script inside the markup may have given the node content of its
      // own behind it, and the rest of the page follows: they come after.
      if (_Tag* after = node->m_pNext) {
        _Tag* last = lastOfChain(first);
        last->m_pNext = after;
        after->m_pPrev = last;
      }
      node->m_pNext = first;
      first->m_pPrev = node;
    }
  }
  if (m_pDoc->m_fNeedLayout == 0) {
    m_pDoc->m_fNeedLayout = 1;
    postPageNotice(htmlViewWindow(m_pDoc->m_pView), BROWSER_RELAYOUT_NOTIFY, 0);
  }
  postPageNotice(htmlViewWindow(m_pDoc->m_pView), BROWSER_LOADIMAGE_NOTIFY, getXctID());
}
