// The parse loop, the token dispatch, the body, inline and block element
// groups, DIV contexts, raw-text elements and the style stack.
#include "document/parser/HTMLTreeBuilder.h"

#include <memory>
#include <utility>
#include <vector>

#include "document/page/HTMLPage.h"
#include "layout/frames/FrameElements.h"
#include "layout/elements/BodyElements.h"
#include "layout/elements/ListElements.h"
#include "layout/elements/PhraseElements.h"
#include "layout/elements/TagDIV.h"
#include "layout/elements/TagHR.h"
#include "layout/embed/EmbedElements.h"
#include "layout/forms/TagFORM.h"
#include "layout/image/ImageMap.h"
#include "layout/tree/ElementFactory.h"
#include "layout/tree/Tag.h"
#include "layout/tree/TagBeh.h"
#include "webbase/markup/TagNames.h"

_HTMLTreeBuilder::CopyStyleHook _HTMLTreeBuilder::s_copyStyleHook = nullptr;

// Only the list entries go here; the nodes they point to belong to the tree.
_ParserData::~_ParserData() {
  m_openTags.removeAll();
  m_openLists.removeAll();
  m_openMarquees.removeAll();
}

// A null node or empty text changes nothing. The node is counted after its text has grown, so the
// page's count sees the new length.
void _HTMLTreeBuilder::appendText(_Tag* node, const String& text) {
  if (!node || text.isEmpty()) return;
  if (node->m_text.isEmpty()) {
    node->m_text = text;
  } else {
    node->m_text += text;
  }
  m_pDoc->countNode(node);
}

// Nodes are pushed at the head, so a walk from the first entry meets the newest one first: with B,
// I, B open, the inner B is found.
_ListNode* findOpenTag(int id, _ObList* openNodes) {
  if (!openNodes) return nullptr;
  for (_ListNode* n = openNodes->m_pFirst; n; n = n->m_pNext)
    if (static_cast<_Tag*>(n->m_pObject)->m_nID == id) return n;
  return nullptr;
}

// A neutral node, or an id for which makeElement gives null, falls back to a plain behaviour, so a
// non-null node never leaves here without one.
void createInlineBehaviour(_Tag* node, _HTMLDocument* doc) {
  if (!node) return;
  _TagBeh* beh = node->m_nID == kNeutralTag ? nullptr : makeElement(node->m_nID, node, doc);
  node->setBeh(beh ? beh : new _TagBeh(node, doc));
}

_HTMLTreeBuilder::_HTMLTreeBuilder(_HTMLPage* doc) : m_pDoc(doc) {}

_HTMLTreeBuilder::~_HTMLTreeBuilder() { uninitParse(); }

void _HTMLTreeBuilder::uninitParse() {
  m_pSource.reset();
  m_pData.reset();
  while (!m_savedData.empty()) m_savedData.erase(m_savedData.begin());
}

void _HTMLTreeBuilder::initParse(const String& text, _Tag* insertAt) {
  if (!m_pDoc) return;
  m_pCurTag = insertAt;
  m_pInsert = insertAt;
  m_pDoc->m_metaInfo.parseContentType(m_pDoc->m_strContentType);
  // Makes parseBody turn the first node it adds into a child of insertAt; later nodes then follow
  // as siblings.
  m_fNextIsChild = 1;
  m_pOpenForm = nullptr;
  m_pOpenMap = nullptr;
  m_fDone = 0;
  m_nTokens = 0;
  m_fInserted = insertAt != m_pDoc->m_pRootTag;
  m_pSource = std::make_unique<_HTMLSourStream>();
  m_pSource->add(text);
  uninitContexts();
  m_pData = std::make_unique<_ParserData>();
  int depth = 0;
  // Counts insertAt itself and each step up: a node with two levels above it starts at depth 3, a
  // null insertAt at 0.
  for (const _Tag* t = insertAt; t; t = t->chainParent()) ++depth;
  m_pData->m_nDepth = depth;
}

void _HTMLTreeBuilder::uninitContexts() {
  m_pData.reset();
  m_savedData.clear();
  m_nTableLevel = 0;
}

// Feeds the source that is being read, so a running parse can meet the new text. Without a source
// the text is ignored and 0 is returned.
int _HTMLTreeBuilder::append(const String& text) { return m_pSource ? m_pSource->add(text) : 0; }

// Collects the nodes the builder still points to: current and insertion node, open form and map,
// and the lists and table pointers of the current and all saved contexts. A new node pointer kept
// across tokens must be added here or registered as a HeldLocal.
void _HTMLTreeBuilder::addHeldNodes(std::unordered_set<const _Tag*>& held) const {
  auto add = [&held](const _Tag* node) {
    if (node) held.insert(node);
  };
  auto addList = [&add](const _ObList& nodes) {
    for (const _ListNode* n = nodes.m_pFirst; n; n = n->m_pNext) add(static_cast<const _Tag*>(n->m_pObject));
  };
  auto addContext = [&](const _ParserData* data) {
    if (!data) return;
    addList(data->m_openTags);
    addList(data->m_openLists);
    addList(data->m_openMarquees);
    add(data->m_pOwner);
    add(data->m_pTable);
    add(data->m_pTableInsert);
  };
  add(m_pCurTag);
  add(m_pInsert);
  if (m_pOpenForm) add(m_pOpenForm->m_pTag);
  if (m_pOpenMap) add(m_pOpenMap->m_pTag);
  addContext(m_pData.get());
  for (const auto& saved : m_savedData) addContext(saved.get());
  // The entries are addresses of local variables, so this reads the value each one has now, even
  // if it was reassigned after registration.
  for (_Tag* const* local : m_heldLocals) add(*local);
}

// Fetches the next token into m_tag. Once it returns false m_fDone stays set, so later calls in
// this parse fail too, which ends nested reading loops one after another.
bool _HTMLTreeBuilder::readToken() {
  if (m_fDone || !m_pSource || m_pDoc->leftAlone() || !m_pSource->getNextTag(&m_tag)) {
    m_fDone = 1;
    return false;
  }
  // The node the last token left current is whole by now.
  if (m_pCurTag) m_pDoc->countNode(m_pCurTag);
  // The page is asked at tokens 256, 512 and so on, not at each one.
  if (++m_nTokens % kMemoryCheckEvery == 0) {
    if (!m_pDoc->parseMayGoOn(m_fInserted)) {
      m_fDone = 1;
      return false;
    }
  }
  return true;
}

void _HTMLTreeBuilder::parse() {
  if (!m_pDoc || !m_pSource || !m_pData) return;
  while (!m_fDone) {
    if (!readToken()) break;
    // A FRAMESET start tag counts only while no body content has been seen and the parse inserts
    // at the root. parseFrame then reads the rest itself, so the loop is left for good.
    if (m_pDoc->m_nContentKind != _HTMLPage::kKindBody && m_tag.m_nTagID == TAG_FRAMESET && !m_tag.m_fClose &&
        m_pInsert == m_pDoc->m_pRootTag) {
      parseFrame();
      return;
    }
    // Blank text in front of the first content does not make the page a body page, so a FRAMESET
    // may still follow it.
    if (m_pDoc->m_nContentKind == _HTMLPage::kKindUndecided) {
      trimLeftBlanks(m_tag.m_strText);
      if (!m_tag.m_strText.isEmpty()) m_pDoc->m_nContentKind = _HTMLPage::kKindBody;
    }
    appendText(m_pCurTag, m_tag.m_strText);
    parseFlow();
  }
  if (m_pDoc->m_nContentKind == _HTMLPage::kKindUndecided) {
    trimLeftBlanks(m_tag.m_strText);
    if (!m_tag.m_strText.isEmpty()) m_pDoc->m_nContentKind = _HTMLPage::kKindBody;
  }
  // The last token may hold text with no tag behind it. What readRawContent leaves there is kept
  // by this step, while readRawText empties it so that an unclosed script or style does not show.
  if (m_pDoc->m_nContentKind == _HTMLPage::kKindBody) {
    appendText(m_pCurTag, m_tag.m_strText);
    m_tag.m_strText = String();
    setCloseTag_StyleStack();
  }
}

void _HTMLTreeBuilder::parseFrame() {
  if (m_pDoc->m_pRootTag) {
    // Must run before the tree is removed, because it finds the open form and map through the
    // behaviours of the nodes.
    forgetRemoved(m_pDoc->m_pRootTag);
    m_pDoc->removeTagTree(m_pDoc->m_pRootTag);
  }
  m_pDoc->m_nContentKind = _HTMLPage::kKindFrameset;
  m_pDoc->m_pRootTag = frameNode();
  m_pCurTag = m_pDoc->m_pRootTag;
  m_pInsert = nullptr;
  // Each open FRAMESET with the last node placed in it.
  std::vector<std::pair<_Tag*, _Tag*>> open{{m_pDoc->m_pRootTag, nullptr}};
  int dropped = 0;  // FRAMESETs nested too deep, read as nothing
  while (readToken()) {
    const int id = m_tag.m_nTagID;
    if (id == TAG_FRAMESET && m_tag.m_fClose) {
      // An end tag belongs to the innermost FRAMESET, so dropped ones are closed first. With 32
      // open, a 33rd makes dropped 1, its end tag makes it 0, and the next end tag closes the
      // 32nd.
      if (dropped > 0) {
        --dropped;
        continue;
      }
      open.pop_back();
      if (open.empty()) break;  // the rest of the text is not read
      continue;
    }
    if ((id != TAG_FRAMESET && id != TAG_FRAME) || m_tag.m_fClose) continue;
    if (id == TAG_FRAMESET && open.size() >= kMaxFramesetDepth) {
      ++dropped;
      continue;
    }
    _Tag* node = frameNode();
    auto& [set, last] = open.back();
    // The first node of a set becomes its child, and each further one follows the node before it.
    if (last) {
      last->addNext(node);
    } else {
      set->addChild(node);
    }
    // Has to be stored before emplace_back, which may move the vector's elements and leave set and
    // last dangling.
    last = node;
    if (id == TAG_FRAMESET) open.emplace_back(node, nullptr);
  }
  m_fDone = 1;
}

_Tag* _HTMLTreeBuilder::frameNode() {
  auto* node = new _Tag;
  node->m_nID = m_tag.m_nTagID;
  node->m_strAttr = m_tag.m_strAttr;
  if (node->m_nID == TAG_FRAMESET) {
    auto* set = new _TagFrameSet(node);
    node->setObject(set);
    set->parseAttribute();
  } else {
    auto* frame = new _TagFrame(node);
    node->setObject(frame);
    frame->parseAttribute();
  }
  return node;
}

// Clears a pointer only when its behaviour is met on the walk from first, so a form or map outside
// the removed part stays open. With neither open the walk is skipped.
void _HTMLTreeBuilder::forgetRemoved(_Tag* first) {
  if (!m_pOpenForm && !m_pOpenMap) return;
  forEachTagFrom(first, [this](_Tag* n) {
    _TagBeh* beh = n->getBeh();
    if (!beh) return;
    if (m_pOpenForm && beh == static_cast<_TagBeh*>(m_pOpenForm)) m_pOpenForm = nullptr;
    if (m_pOpenMap && beh == static_cast<_TagBeh*>(m_pOpenMap)) m_pOpenMap = nullptr;
  });
}

// The new node starts as the next sibling of the current one and becomes current. Attributes
// written on an end tag are dropped.
void _HTMLTreeBuilder::addTag() {
  auto* node = new _Tag;
  node->m_nID = m_tag.m_nTagID;
  if (!m_tag.m_fClose) node->m_strAttr = m_tag.m_strAttr;
  if (m_pCurTag) m_pCurTag->addNext(node);
  m_pCurTag = node;
}

// Converts the current node in place, so m_pCurTag must not be null. With closedId 0, m_nCloseID
// keeps the value the behaviour was made with.
void _HTMLTreeBuilder::makeEndNode(int closedId) {
  _Tag* node = m_pCurTag;
  node->m_nID = kNeutralTag;
  if (!node->m_strAttr.isEmpty()) node->m_strAttr = String();
  auto* beh = new _TagBeh(node, m_pDoc);
  if (closedId) beh->m_nCloseID = closedId;
  node->setBeh(beh);
}

_Tag* _HTMLTreeBuilder::addPlaceholder() {
  _Tag* owner = m_pCurTag;
  // Held until it is in the tree, which the page frees: a failed
  // allocation of its behaviour leaves nothing behind.
  auto made = std::make_unique<_Tag>();
  _Tag* node = made.get();
  node->setBeh(new _TagBeh(node, m_pDoc));
  owner->addChild(made.release());
  // Later nodes are added behind this one, so they land inside owner and not after it.
  m_pCurTag = node;
  return node;
}

void _HTMLTreeBuilder::addBareNode() {
  auto* node = new _Tag;
  m_pCurTag->addNext(node);
  m_pCurTag = node;
}

void _HTMLTreeBuilder::moveAfter(_Tag* node, _Tag* target) {
  // Nothing is done when the node already stands right behind the target.
  if (!node || !target || node == target || (target->m_pNext == node && node->m_pPrev == target)) return;
  // Unlinks the node alone (what follows it stays where it is), then puts
  // it behind the target.
  if (node->m_pPrev) {
    node->m_pPrev->m_pNext = node->m_pNext;
  } else if (node->m_pParent) {
    node->m_pParent->m_pChild = node->m_pNext;
    // A first child carries the link to the parent, so the sibling that takes its place must
    // inherit it.
    if (node->m_pNext) node->m_pNext->m_pParent = node->m_pParent;
  }
  if (node->m_pNext) node->m_pNext->m_pPrev = node->m_pPrev;
  node->m_pPrev = nullptr;
  node->m_pNext = nullptr;
  node->m_pParent = nullptr;
  target->addNext(node);
}

void _HTMLTreeBuilder::makeFirstChild(_Tag* node, _Tag* parent) {
  if (!node || !parent || parent->m_pChild == node) return;
  // The node already follows an empty parent, so it only has to be turned from next sibling into
  // child.
  if (parent->m_pNext == node && !parent->m_pChild) {
    parent->transferNextToChild();
    return;
  }
  if (parent->m_pChild) {
    // The parent holds content already: the node goes behind its last child.
    _Tag* last = parent->m_pChild;
    while (last->m_pNext) last = last->m_pNext;
    moveAfter(node, last);
    return;
  }
  moveAfter(node, parent);
  parent->transferNextToChild();
}

// Raw-text elements come first, because their content must be taken from the source before the
// next token is read as markup. A tag in neither range below makes no node, but the text before it
// has already been kept by parse.
void _HTMLTreeBuilder::parseFlow() {
  const int id = m_tag.m_nTagID;
  const bool close = m_tag.m_fClose != 0;
  switch (id) {
    case TAG_SCRIPT:
      if (!close && readRawText("/SCRIPT", 7, true)) parseScript();
      return;
    case TAG_STYLE:
      if (close) {
        parseHead();
      } else if (readRawText("/STYLE", 6, true) && !m_tag.m_strText.isEmpty()) {
        parseCSS();
      }
      return;
    case TAG_NOSCRIPT:
      if (!close) readRawText("/NOSCRIPT", 9, false);
      return;
    case TAG_NOFRAMES:
      if (!close) readRawText("/NOFRAMES", 9, false);
      return;
    case TAG_NOEMBED:
      if (!close) readRawText("/NOEMBED", 8, false);
      return;
    default:
      break;
  }
  if (id == TAG_BODY || (id >= TAG_A && id <= TAG_AREA)) {
    parseBody();
  } else if (id >= TAG_HEAD && id <= TAG_LINK) {
    parseHead();
  }
}

// length counts the slash, so "/SCRIPT" goes with 7 and "/STYLE" with 6; a wrong pair would break
// the search for the end tag.
bool _HTMLTreeBuilder::readRawText(const char* endTag, long length, bool script) {
  String content;
  const int found = script ? m_pSource->getScriptUntil(endTag, length, content)
                           : m_pSource->getNextUntilSkipMask(endTag, length, content);
  if (!found) {
    m_tag.m_strText = String();
    m_fDone = 1;
    return false;
  }
  m_tag.m_strText = content;
  return true;
}

// Reads raw content up to the end tag into the current node's text; false
// (the content left in the token's text, the parse done) when it is missing.
bool _HTMLTreeBuilder::readRawContent(const char* endTag, long length) {
  String content;
  if (!m_pSource->getNextUntilSkipMask(endTag, length, content)) {
    // Left in the token so that the closing step of parse can still append it to the current node.
    m_tag.m_strText = content;
    m_fDone = 1;
    return false;
  }
  appendText(m_pCurTag, content);
  return true;
}

// Steps over an element's content up to its end tag, keeping nothing; a
// missing end tag ends the parse.
bool _HTMLTreeBuilder::skipRawContent(const char* endTag, long length) {
  String skipped;
  if (!m_pSource->getNextUntilSkipMask(endTag, length, skipped)) {
    m_tag.m_strText = String();
    m_fDone = 1;
    return false;
  }
  return true;
}

void _HTMLTreeBuilder::parseBody() {
  addTag();
  if (m_fNextIsChild) {
    _Tag* before = m_pCurTag->m_pPrev;
    // Runs once per parse: the node addTag placed behind the insertion node moves below it,
    // provided that node has no children yet.
    if (before && !before->m_pChild) before->transferNextToChild();
    m_fNextIsChild = 0;
  }
  const int id = m_tag.m_nTagID;
  if (id == TAG_BODY) {
    if (m_tag.m_fClose) {
      makeEndNode();
    } else {
      parseBodyStart();
    }
  } else if ((id >= TAG_SCRIPT && id <= 45) || (id >= TAG_FORM && id <= TAG_TEXTAREA)) {
    parseInline();
  } else if (id >= TAG_H1 && id <= TAG_ADDRESS) {
    parseBlock();
    // parseBlock applies the style stack itself; going on to the call below would copy the styles
    // twice.
    return;
  } else if (id == TAG_AREA) {
    parseArea();
  } else {
    makeEndNode();
  }
  setStyle(m_pCurTag->getBeh());
}

void _HTMLTreeBuilder::parseBodyStart() {
  m_pDoc->m_nContentKind = _HTMLPage::kKindBody;
  _Tag* node = m_pCurTag;
  auto* body = new _TagBODY(node, m_pDoc);
  if (!m_pDoc->m_pBody) {
    node->setBeh(body);
    m_pDoc->m_pBody = body;
  } else {
    // A later BODY only adds what the first lacks; its node stands as an
    // end node, so the text behind it shows and no walk takes it for BODY.
    m_pDoc->m_pBody->mergeAttribute(body);
    // This behaviour was never set on the node, so it is freed here once its attributes are
    // merged.
    delete body;
    makeEndNode();
  }
  // Tested after the merge, so a background that only a later BODY brings is registered as well.
  if (!m_pDoc->m_pBody->m_strBackground.isEmpty()) m_pDoc->addToImgResSet(m_pDoc->m_pBody);
}

_Tag* _HTMLTreeBuilder::closeOpenTag(int id) {
  _ListNode* pos = findOpenTag(id, &m_pData->m_openTags);
  if (!pos) return nullptr;
  auto* node = static_cast<_Tag*>(pos->m_pObject);
  m_pData->m_openTags.removeAt(pos);
  --m_pData->m_nOpenStyled;
  if (_TagBeh* beh = node->getBeh()) beh->m_pCloseTag = m_pCurTag;
  return node;
}

bool _HTMLTreeBuilder::pushOpenTag(_Tag* node) {
  // With 256 elements open the next push is refused; m_nOpenStyled must therefore change with
  // every push and removal.
  if (m_pData->m_nOpenStyled >= kMaxStyleStack) return false;
  m_pData->m_openTags.addHead(node);
  ++m_pData->m_nOpenStyled;
  return true;
}

// A style element: pushed on the open elements with its behaviour; past
// the style stack's limit a neutral node.
void _HTMLTreeBuilder::openStyleElement() {
  if (!pushOpenTag(m_pCurTag)) {
    makeEndNode();
    return;
  }
  createInlineBehaviour(m_pCurTag, m_pDoc);
}

void _HTMLTreeBuilder::parseInline() {
  const int id = m_tag.m_nTagID;
  if (id >= TAG_I && id <= TAG_BDO) {
    if (!m_tag.m_fClose) {
      openStyleElement();
    } else {
      // An end tag without an open partner takes nothing off the stack but still leaves an end
      // node that records the id.
      closeOpenTag(id);
      makeEndNode(id);
    }
  } else if ((id >= TAG_A && id <= TAG_VIDEO) || id == TAG_SPAN) {
    parseSpecial();
  } else if (id >= TAG_FORM && id <= TAG_TEXTAREA) {
    parseFormCtrl();
  } else {
    makeEndNode();
  }
}

void _HTMLTreeBuilder::parseBlock() {
  const int id = m_tag.m_nTagID;
  const bool close = m_tag.m_fClose != 0;
  m_pDoc->m_nContentKind = _HTMLPage::kKindBody;
  // Any block tag, start or end, ends an open P: in "<P>a<DIV>" the node of the DIV becomes the
  // close tag of the P.
  closeOpenTag(TAG_P);
  switch (id) {
    case TAG_P:
    case TAG_PRE:
    case TAG_BLOCKQUOTE:
    case TAG_H1: case TAG_H2: case TAG_H3: case TAG_H4: case TAG_H5: case TAG_H6:
    case TAG_CENTER:
    case TAG_ADDRESS:
      m_pCurTag->m_fBreak = 1;
      // A PRE start also closes an open PRE, so they do not nest in one context. An end tag of P
      // is left out because the call above has handled it.
      if (id == TAG_PRE || (close && id != TAG_P)) closeOpenTag(id);
      if (close) {
        makeEndNode(id);
      } else {
        openStyleElement();
      }
      break;
    case TAG_HR:
      if (close) {
        makeEndNode();
      } else {
        m_pCurTag->m_fBreak = 1;
        m_pCurTag->setBeh(new _TagHR(m_pCurTag, m_pDoc));
      }
      break;
    case TAG_DIV:
      if (close) {
        parseDivEnd();
      } else {
        parseDivStart();
      }
      break;
    case TAG_UL: case TAG_OL: case TAG_DL: case TAG_DIR: case TAG_MENU:
      parseList();
      createListBehaviour(m_pCurTag, m_pDoc);
      break;
    case TAG_LI: case TAG_DT: case TAG_DD:
      parseListCell();
      createListItemBehaviour(m_pCurTag, m_pDoc);
      break;
    case TAG_TABLE:
      if (!close) {
        // A table is read only when three more levels fit under the limit; otherwise its start tag
        // becomes a neutral node.
        if (currentDepth() + 3 > kMaxTreeDepth) {
          makeEndNode();
        } else {
          parseTable();
        }
      }
      break;
    default:
      makeEndNode();
      break;
  }
  // The current node may have changed by now. After a DIV start it is the placeholder, whose new
  // context has an empty style stack; after a DIV end the outer stack is in force again.
  setStyle(m_pCurTag->getBeh());
}

void _HTMLTreeBuilder::parseDivStart() {
  _Tag* div = m_pCurTag;
  if (currentDepth() + 1 > kMaxTreeDepth) {
    makeEndNode();
    return;
  }
  auto* beh = new _TagDIV(div, m_pDoc);
  div->setBeh(beh);
  // Must come before pushContext: the DIV takes its style from the elements open around it, and
  // the new context starts with none.
  setStyle(beh);
  pushContext(div, 1);
  addPlaceholder();
}

void _HTMLTreeBuilder::parseDivEnd() {
  // A table's own context is never left by a DIV end tag read among its
  // rows (the table goes on in it).
  if (m_pData->m_pOwner && m_savedData.size() > m_nTableLevel) {
    // Needs the owner from the inner context, so it comes before popContext. The end node leaves
    // the content and stands behind the DIV, where the following nodes continue.
    moveAfter(m_pCurTag, m_pData->m_pOwner);
    popContext();
  }
  makeEndNode();
}

void _HTMLTreeBuilder::pushContext(_Tag* owner, int levels) {
  // Worked out before m_pData is moved away, since currentDepth reads it. With m_nDepth 1, one
  // open list and levels 1, currentDepth gives 3 and the new context starts at 4.
  const int depth = currentDepth() + levels;
  m_savedData.push_back(std::move(m_pData));
  m_pData = std::make_unique<_ParserData>();
  m_pData->m_pOwner = owner;
  m_pData->m_nDepth = depth;
}

// The context being left is freed by the assignment. With nothing saved the current one stays, so
// surplus calls do not leave m_pData null.
void _HTMLTreeBuilder::popContext() {
  if (m_savedData.empty()) return;
  m_pData = std::move(m_savedData.back());
  m_savedData.pop_back();
}

void _HTMLTreeBuilder::closeContextsTo(size_t level) {
  while (m_savedData.size() > level) popContext();
}

int _HTMLTreeBuilder::currentDepth() const {
  // Each open list or item and the open marquees hold their content one
  // level deeper; a block A may too.
  return m_pData->m_nDepth + m_pData->m_nOpenLists + m_pData->m_nOpenMarquees + 1;
}

// Walks from the oldest open element to the newest, so the innermost copies its style last,
// followed only by an open marquee. A style element is pushed before this runs, so its own
// behaviour is on the stack too.
void _HTMLTreeBuilder::setStyle(_TagBeh* behaviour) {
  if (!behaviour) return;
  for (_ListNode* n = m_pData->m_openTags.m_pLast; n; n = n->m_pPrev) {
    _TagBeh* open = static_cast<_Tag*>(n->m_pObject)->getBeh();
    if (!open) continue;
    if (s_copyStyleHook) s_copyStyleHook(open, behaviour);
    open->copyStyleTo(behaviour);
  }
  if (_Tag* marquee = getMarqueeTag()) {
    if (_TagBeh* open = marquee->getBeh()) {
      if (s_copyStyleHook) s_copyStyleHook(open, behaviour);
      open->copyStyleTo(behaviour);
    }
  }
}

// Looks in the current context first, then outwards through the saved ones, so a marquee reaches
// into DIVs opened inside it, unlike the style stack.
_Tag* _HTMLTreeBuilder::getMarqueeTag() {
  if (m_pData->m_openMarquees.m_pFirst) return static_cast<_Tag*>(m_pData->m_openMarquees.m_pFirst->m_pObject);
  for (size_t i = m_savedData.size(); i-- > 0;) {
    const _ObList& list = m_savedData[i]->m_openMarquees;
    if (list.m_pFirst) return static_cast<_Tag*>(list.m_pFirst->m_pObject);
  }
  return nullptr;
}

// Elements still open in the current context when the text ends get the last node as their close
// tag, as if they were closed there.
void _HTMLTreeBuilder::setCloseTag_StyleStack() {
  if (!m_pData) return;
  for (_ListNode* n = m_pData->m_openTags.m_pFirst; n; n = n->m_pNext)
    if (_TagBeh* beh = static_cast<_Tag*>(n->m_pObject)->getBeh()) beh->m_pCloseTag = m_pCurTag;
  if (m_pData->m_pOwner && !m_savedData.empty()) popContext();
}
