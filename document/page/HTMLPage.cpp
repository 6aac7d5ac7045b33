#include "document/page/HTMLPage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <unordered_set>

#include "document/frames/FrameInfo.h"

#include "document/page/PageServices.h"
#include "document/page/PageTrust.h"
#include "document/parser/HTMLTreeBuilder.h"
#include "layout/css/Style.h"
#include "layout/css/StyleInfo.h"
#include "layout/elements/BodyElements.h"
#include "layout/elements/MarqueeTimer.h"
#include "layout/table/TableElements.h"
#include "layout/tree/PageViews.h"
#include "layout/flow/PageLayout.h"
#include "layout/forms/TagFORM.h"
#include "layout/forms/TagFORMFIELD.h"
#include "layout/image/ImageLinks.h"
#include "layout/image/ImgLogo.h"
#include "layout/image/TagIMG.h"
#include "layout/paint/PagePaint.h"
#include "layout/tree/BrowserServices.h"
#include "layout/tree/ImageLoadServices.h"
#include "layout/tree/Tag.h"
#include "layout/tree/TagBeh.h"
#include "toolkit/draw/Bitmap.h"
#include "webbase/markup/TagNames.h"
#include "webbase/net/Loader.h"
#include "webbase/text/StringBytes.h"

namespace {

// The placeholder picture is shared by every page.
void* g_hImageLogo = nullptr;

bool isFormField(int id) { return id == TAG_INPUT || id == TAG_SELECT || id == TAG_TEXTAREA; }

// The heap a node keeps: the node, its element with its style and what it
// keeps of a script's text, its attribute and text bytes, each allocation
// with the allocator's header.
size_t nodeBytes(const _Tag& node) {
  constexpr size_t kHeader = 16;
  size_t bytes = sizeof(_Tag) + kHeader + static_cast<size_t>(node.m_strAttr.length()) +
                 static_cast<size_t>(node.m_text.length());
  if (const _TagBeh* element = node.getBeh()) {
    bytes += sizeof(_TagBeh) + kHeader + element->m_nScriptBytes;
    if (element->m_pStyle) bytes += sizeof(_Style) + kHeader;
  } else if (node.getObject()) {
    bytes += sizeof(_TagBeh) + kHeader;
  }
  return bytes;
}

}  // namespace

int compareZindex(const void* a, const void* b) {
  const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

_HTMLPage::_HTMLPage(_HtmlView* view, const String& text, const String& url, const String& contentType,
                     _HTMLPage* outer, PageKind kind)
    : _PageFocus(this),
      m_strSource(text),
      m_strURL(url),
      m_strContentType(contentType),
      m_pOuter(outer),
      m_nPageKind(kind),
      m_fTrusted(decideTrust(url, outer, kind)),
      m_nDepth(outer ? outer->m_nDepth + 1 : 0) {
  m_lClientTag = newClientTag();
  m_fNeedLayout = 1;
  m_pView = view;
  if (view) m_hWindow = htmlViewWindow(view);
  m_strBaseURL = m_strURL;
  m_hImageLogo = g_hImageLogo;
  m_pMemory = outer ? outer->topPage()->m_pMemory : std::make_shared<PageMemory>();
  // Made last: a constructor that fails gets no destructor, which is what
  // gives the script context back.
  // A feed's page is made of outside text: it gets no script context, so
  // its SCRIPT, event attributes and "javascript:" links do nothing.
  if (view && kind != PageKind::Feed) m_pJSContext = brjs_createDocumentObject(view, this);
}

bool _HTMLPage::decideTrust(const String& url, _HTMLPage* outer, PageKind kind) {
  if (kind != PageKind::Html) return false;
  if (outer && !outer->isTrusted()) return false;
  return isTrustedPageURL(url);
}

_HTMLPage::~_HTMLPage() {
  // The page's loads first: a stopped load still ends, and the resources it
  // holds outlive the page until then.
  if (_Loader* loader = browserLoader()) loader->stopClient(m_lClientTag);
  m_fDying = 1;
  parsesEnded();
  // The frame views go while the page's view slots are still counted.
  delete m_pFrameRoot;
  m_pFrameRoot = nullptr;
  m_focusList.removeAll();
  releaseImageSet(m_imgResSet);
  releaseImageSet(m_imgCSSResSet);
  m_formList.removeAll();
  m_formFieldList.removeAll();
  m_tagImgList.removeAll();
  m_tagMapList.removeAll();
  m_iframeList.removeAll();
  m_embedList.removeAll();
  m_objectList.removeAll();
  m_tagMarqueeList.removeAll();
  m_zindex.clear();
  _Tag* root = m_pRootTag;
  m_pRootTag = nullptr;
  removeTagTree(root);
  // The tree goes before the script context: every element releases its
  // own script object into it.
  brjs_removeDocumentObject(m_pJSContext);
  m_pJSContext = nullptr;
  m_pMemory->giveBack(m_nChargedBytes);
}

void _HTMLPage::parse() {
  if (m_pRootTag) return;  // a page is parsed once
  m_pBody = nullptr;
  m_nContentKind = kKindUndecided;
  m_pRootTag = new _Tag;
  m_pRootTag->m_nID = 255;
  m_pRootTag->setBeh(new _TagBeh(m_pRootTag, this));
  const ParseScope parsing(*this);
  const RunningParser parser(*this, newParser());
  if (!parser.get()) return;
  parser.get()->initParse(m_strSource, m_pRootTag);
  parser.get()->parse();
  chargeCounted();
}

void _HTMLPage::countNode(_Tag* node) {
  const size_t bytes = nodeBytes(*node);
  m_nTreeBytes -= std::min<size_t>(node->m_nCounted, m_nTreeBytes);
  node->m_nCounted = static_cast<uint32_t>(std::min<size_t>(bytes, UINT32_MAX));
  m_nTreeBytes += node->m_nCounted;
}

bool _HTMLPage::chargeScriptCopy(_TagBeh* element, size_t bytes) {
  if (!element || !element->m_pTag || bytes > UINT32_MAX) return false;
  chargeCounted();
  const size_t before = element->m_nScriptBytes;
  if (bytes > before && !m_pMemory->fits(bytes - before)) return false;
  element->m_nScriptBytes = static_cast<uint32_t>(bytes);
  countNode(element->m_pTag);
  chargeCounted();
  return true;
}

void _HTMLPage::chargeCounted() {
  const size_t counted = m_nTreeBytes + m_nLayoutBytes;
  if (counted > m_nChargedBytes) {
    m_pMemory->add(counted - m_nChargedBytes);
  } else if (counted < m_nChargedBytes) {
    m_pMemory->giveBack(m_nChargedBytes - counted);
  }
  m_nChargedBytes = counted;
}

bool _HTMLPage::parseMayGoOn(bool inserted) {
  chargeCounted();
  if (m_pMemory->fits(0)) return true;
  bool& reported = inserted ? m_fInsertCut : m_fParseCut;
  if (!reported) {
    reported = true;
    reportPageMemoryBound(inserted ? "the rest of the markup a script inserted into " + stdString(m_strURL)
                                   : "the rest of " + stdString(m_strURL));
  }
  return false;
}

bool _HTMLPage::memoryAllowsFrame(const char* what) {
  chargeCounted();
  if (m_pMemory->fits(kFrameRoom)) return true;
  reportPageMemoryBound(what ? what : "");
  return false;
}

_HTMLParser* _HTMLPage::newParser() { return new _HTMLTreeBuilder(this); }

long _HTMLPage::setXctID(long id) {
  m_lXctID = id;
  return id;
}

int _HTMLPage::setWidth(long width) {
  if (width != m_lWidth) {
    m_lWidth = width;
    m_fNeedLayout = 1;
  }
  return 1;
}

bool _HTMLPage::browserInBackground() const { return browserViewsInBackground(); }

int _HTMLPage::getBodyDefaultFontSize() const {
  return m_pBody && m_pBody->m_pStyle ? m_pBody->m_pStyle->m_info.m_nFontSize : 0;
}

int _HTMLPage::getBodyDefaultAlign() const {
  const int align = m_pBody && m_pBody->m_pStyle ? m_pBody->m_pStyle->m_info.m_nTextAlign : 0;
  return align ? align : 1;
}

int _HTMLPage::layout() {
  if (m_nContentKind != kKindBody || !m_fNeedLayout) return 0;
  applyArrivedImageSizes(m_imgResSet);
  // The markup a script wrote has taken what it names again: the rest of
  // the pictures left without users need not stay.
  keepFewUnusedPictures(m_imgResSet);
  if (m_pRootTag) {
    m_lLayoutWidth = m_lWidth;
    const long x = m_pBody ? m_pBody->m_nMarginWidth : 0, y = m_pBody ? m_pBody->m_nMarginHeight : 0;
    m_lLayoutHeight = layoutBody(x, y, m_lLayoutWidth);
    // What the layout keeps (its pieces) counts with the page.
    chargeCounted();
  }
  m_fNeedLayout = 0;
  return 1;
}

long _HTMLPage::layoutBody(long x, long y, long& width) {
  if (width <= 0 || m_nContentKind != kKindBody || !m_pRootTag) {
    width = 0;
    return 0;
  }
  _PageLayoutStart start;
  start.x = x;
  start.y = y;
  start.width = width;
  if (m_pView) start.viewHeight = htmlViewRect(m_pView).bottom() - htmlViewRect(m_pView).top() + 1;
  start.defAlign = getBodyDefaultAlign();
  start.fontSize = getBodyDefaultFontSize();
  sortZindex();
  const _PageLayoutResult r = layoutPageRoot(this, m_pRootTag, start);
  // The page reaches the content's bottom (the top margin above it
  // included), so that its last rows can be scrolled to and painted.
  long height = r.floatBottom == -1 ? r.lineY : (r.floatBottom > r.lineY ? r.floatBottom : r.lineY);
  if (r.floatBottom != -1)
    for (long bottom : r.frameBottoms)
      if (bottom > height) height = bottom;
  width = r.maxRight - x > m_lExtraRight ? r.maxRight - x : m_lExtraRight;
  return height > m_lExtraBottom ? height : m_lExtraBottom;
}

void _HTMLPage::drawPaintport(PaintPort* port, int width, int height) {
  paintPage(this, m_pRootTag, port, width, height);
}

long _HTMLPage::getMarqueeTimeout() const { return ::getMarqueeTimeout(this); }

void _HTMLPage::drawMarquee(zelRect& visible, zelHVIEW window, bool shown) {
  ::drawMarquee(this, visible, window, shown);
}

bool _HTMLPage::hasCtrl() const {
  return m_formFieldList.m_pFirst || m_iframeList.m_pFirst || m_embedList.m_pFirst || m_objectList.m_pFirst;
}

void _HTMLPage::moveCtrl(long x, long y, const zelRect& visible) {
  moveControls(this, x - visible.left(), y - visible.top());
}

int _HTMLPage::createEmbed() { return 0; }

void _HTMLPage::createHtmlOBJ() { createPlugViews(this, m_hWindow); }

void _HTMLPage::addToZindex(int z) {
  if (z == 0) return;
  if (m_zindex.empty()) m_zindex.insert(0);
  if (m_zindex.insert(z).second) m_fZindexChanged = true;
}

const long* _HTMLPage::pZindex() const {
  if (m_fZindexChanged || m_zindexArray.size() != m_zindex.size()) {
    m_zindexArray.assign(m_zindex.begin(), m_zindex.end());
    m_fZindexChanged = false;
  }
  return m_zindexArray.empty() ? nullptr : m_zindexArray.data();
}

// The set keeps the values in order; the array follows it.
void _HTMLPage::sortZindex() { pZindex(); }

void _HTMLPage::removeList(_ObList& list) {
  while (_Object* o = list.removeHead()) delete o;
}

// The list isValidTag and listedElement read for kind; null for others.
static const _ObList* listOfKind(const _HTMLPage& page, int kind) {
  return kind == 1 ? &page.m_focusList : kind == 2 ? &page.m_formFieldList : kind == 3 ? &page.m_formList : nullptr;
}

int _HTMLPage::isValidTag(const void* element, int kind) const {
  const _ObList* list = listOfKind(*this, kind);
  if (!list || !element) return 0;
  for (_ListNode* n = list->m_pFirst; n; n = n->m_pNext)
    if (n->m_pObject == element) return 1;
  return 0;
}

_TagBeh* _HTMLPage::listedElement(intptr_t number, int kind) const {
  const _ObList* list = listOfKind(*this, kind);
  if (!list || number == 0) return nullptr;
  for (_ListNode* n = list->m_pFirst; n; n = n->m_pNext) {
    auto* element = static_cast<_TagBeh*>(n->m_pObject);
    if (element->m_nNumber == number) return element;
  }
  return nullptr;
}

int _HTMLPage::appendToParser(const String& text) {
  _ListNode* head = m_parserList.m_pFirst;
  return head ? static_cast<_HTMLParser*>(head->m_pObject)->append(text) : 0;
}

void _HTMLPage::createImgLogo() {
  if (!g_hImageLogo) g_hImageLogo = createImgLogoBitmap();
  m_hImageLogo = g_hImageLogo;
}

void _HTMLPage::removeImgLogo() {
  if (g_hImageLogo) zelBitmap_Release(static_cast<Bitmap*>(g_hImageLogo));
  g_hImageLogo = nullptr;
}

_HTMLPage* _HTMLPage::topPage() {
  _HTMLPage* top = this;
  while (top->m_pOuter) top = top->m_pOuter;
  return top;
}

bool _HTMLPage::takeViewSlot() { return topPage()->m_viewSlots.take(m_nDepth); }

void _HTMLPage::giveBackViewSlot() { topPage()->m_viewSlots.giveBack(); }

// Upkeep depends on the dying mark alone: a tree replaced before the page
// knew its kind still leaves its elements listed otherwise. What the
// removal needs is had before it changes anything: the caller puts a tree
// whose removal failed back, so no node may have gone by then.
void _HTMLPage::removeTagTree(_Tag* first) {
  if (!first) return;
  const RemovalPlan plan = planRemoval(first);
  removeTree(first, plan);
}

const std::vector<_Tag*>* _HTMLPage::RemovalPlan::keptNodes(const _Tag* first) const {
  for (const auto& tree : kept)
    if (tree.first == first) return &tree.second;
  return nullptr;
}

_HTMLPage::RemovalPlan _HTMLPage::planRemoval(_Tag* first) {
  RemovalPlan plan;
  // Outside a parse nothing is kept, and nothing is allocated: the page's
  // own end removes its tree this way.
  if (!first || !m_parserList.m_pFirst) return plan;
  std::unordered_set<const _Tag*> held;
  for (_ListNode* p = m_parserList.m_pFirst; p; p = p->m_pNext) static_cast<_HTMLParser*>(p->m_pObject)->addHeldNodes(held);
  if (held.empty()) return plan;
  // The chain, then each caption of a table in a tree looked at (a kept
  // table keeps its caption).
  std::vector<std::pair<_Tag*, bool>> trees{{first, false}};
  while (!trees.empty()) {
    auto [tree, inKept] = trees.back();
    trees.pop_back();
    std::vector<_Tag*> nodes;
    bool holds = inKept;
    forEachTagFrom(tree, [&](_Tag* n) {
      nodes.push_back(n);
      holds = holds || held.count(n) > 0;
    });
    for (_Tag* n : nodes)
      if (auto* table = dynamic_cast<_TagTABLE*>(n->getBeh()); table && table->caption())
        trees.emplace_back(table->caption(), holds);
    if (holds) plan.kept.emplace_back(tree, std::move(nodes));
  }
  m_keptTrees.reserve(m_keptTrees.size() + plan.kept.size());
  return plan;
}

void _HTMLPage::removeTree(_Tag* first, const RemovalPlan& plan) noexcept {
  if (!first) return;
  const auto leave = [&](_Tag* n) {
    if (!m_fDying) forgetElement(n, n->getBeh());
    if (n == m_pRootTag) m_pRootTag = nullptr;
    // A table's caption goes with it, its elements off the lists too; a
    // kept table keeps it (the kept elements around it, a form or a map,
    // may still hold its fields or areas).
    if (auto* table = dynamic_cast<_TagTABLE*>(n->getBeh())) removeTree(table->takeCaption(), plan);
  };
  if (const std::vector<_Tag*>* kept = plan.keptNodes(first)) {
    for (_Tag* n : *kept) leave(n);
    m_keptTrees.push_back(first);  // room made by the plan
  } else {
    // The walk allocates nothing: each node's children go in before what
    // follows it, the order of a walk down the tree, as the node goes.
    for (_Tag* n = first; n;) {
      leave(n);
      if (_Tag* child = n->m_pChild) {
        _Tag* last = child;
        while (last->m_pNext) last = last->m_pNext;
        last->m_pNext = n->m_pNext;
        n->m_pNext = child;
      }
      _Tag* next = n->m_pNext;
      m_nTreeBytes -= std::min<size_t>(n->m_nCounted, m_nTreeBytes);
      delete n;
      n = next;
    }
  }
  chargeCounted();
}

void _HTMLPage::parsesEnded() {
  // Runs as the last parse scope ends, in a destructor: nothing may leave
  // it. The parsers filled the kept trees on: elements they made are
  // listed, and elements left in the page may have taken their link or
  // marquee. A tree whose links cannot be looked for for want of memory
  // stays kept for the next parse's end or the page's own, where the whole
  // tree goes and no link is followed again.
  size_t still = 0;
  for (size_t i = 0; i < m_keptTrees.size(); ++i) {
    _Tag* first = m_keptTrees[i];
    if (m_pRootTag && !m_fDying) {
      try {
        forgetLinksInto(m_pRootTag, first);
      } catch (const std::bad_alloc&) {
        m_keptTrees[still++] = first;
        continue;
      }
    }
    // No parse runs: nothing is kept again.
    removeTree(first, RemovalPlan());
  }
  m_keptTrees.resize(still);
}

void _HTMLPage::forgetElement(_Tag* node, _TagBeh* element) {
  // No tick, move or view creation reaches a removed element.
  for (_ObList* nodes : {&m_iframeList, &m_embedList, &m_objectList}) nodes->removeEveryObj(node);
  forgetMarqueeNode(this, node);
  if (node == m_pFoundTag) m_pFoundTag = nullptr;
  if (!element) return;
  if (element == m_pBody) m_pBody = nullptr;
  delTagFocusFromTree(element);
  if (auto* form = dynamic_cast<_TagFORM*>(element)) delTagFormFromTree(form);
  if (isFormField(node->m_nID))
    if (auto* field = dynamic_cast<_TagFORMFIELD*>(element)) defTagFormfieldFromTree(field);
  if (auto* img = dynamic_cast<_TagIMG*>(element)) delTagImgFromTree(img);
  else forgetImageElement(*this, element);
  forgetPictureUser(element);
}
