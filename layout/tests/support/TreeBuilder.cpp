/*
 * Builds a node tree from calls that name tags, attributes and text, in the order a parser would
 * meet them. Apart from captions, new nodes go in through append, behind the last node of the
 * innermost level. Two stacks steer this: m_levels holds the containers being filled, and m_open
 * the elements not yet ended, which also hand their style to later ones. An inline element adds no
 * level, so its content follows it as siblings up to a closing node. closeAt shortens both stacks
 * together, and finish ends whatever is still open.
 */
#include "layout/tests/support/TreeBuilder.h"

#include "layout/elements/BodyElements.h"
#include "layout/elements/TagDIV.h"
#include "layout/frames/FrameElements.h"
#include "layout/elements/ListElements.h"
#include "layout/elements/TagHR.h"
#include "layout/elements/PhraseElements.h"
#include "layout/table/TableElements.h"
#include "layout/elements/TagA.h"
#include "layout/elements/TagBR.h"
#include "layout/embed/EmbedElements.h"
#include "layout/frames/TagIFRAME.h"
#include "layout/elements/TagMARQUEE.h"
#include "layout/forms/TagFORM.h"
#include "layout/forms/TagINPUT.h"
#include "layout/forms/TagSELECT.h"
#include "layout/forms/TagTEXTAREA.h"
#include "layout/image/ImageMap.h"
#include "layout/image/TagIMG.h"
#include "webbase/markup/TagNames.h"

namespace {
bool isRowOrCell(int id) { return id == TAG_TR || id == TAG_TD || id == TAG_TH; }
}  // namespace

// Building goes on behind the children insertAt already has. This base level is never popped, so
// m_levels.back() is valid throughout. With a null insertAt the first node has no parent and the
// later ones follow it as siblings.
TreeBuilder::TreeBuilder(_HTMLDocument* doc, _Tag* insertAt, int depth, bool focusStops)
    : m_doc(doc), m_depth(depth), m_focusStops(focusStops) {
  _Tag* last = insertAt ? insertAt->m_pChild : nullptr;
  while (last && last->m_pNext) last = last->m_pNext;
  m_levels.push_back({insertAt, last, 0, 0});
  m_last = last ? last : insertAt;
}

// The test's own factory is asked first, and null from it falls through to the usual elements. The
// plain element at the end means that every node gets one, whatever its ID.
_TagBeh* TreeBuilder::makeBeh(int id, _Tag* node) {
  if (m_factory)
    if (_TagBeh* b = m_factory(id, node, m_doc)) return b;
  if (_TagBeh* b = makeElement(id, node, m_doc)) return b;
  if (id == TAG_A) {
    return new _TagA(node, m_doc, m_doc ? m_doc->m_strBaseURL : String());
  }
  if (_TagBeh* b = makeImageElement(id, node)) return b;
  return new _TagBeh(node, m_doc);
}

// Maps, their areas and images, entered in the document's lists and linked
// as the page's parser does.
_TagBeh* TreeBuilder::makeImageElement(int id, _Tag* node) {
  if (id == TAG_MAP) {
    auto* map = new _TagMAP(node, m_doc);
    joinMap(map, m_doc);
    return map;
  }
  if (id == TAG_AREA) {
    _TagMAP* open = nullptr;
    // The loop runs on to the end of the stack, so the innermost open map takes the area.
    for (_TagBeh* b : m_open)
      if (auto* m = dynamic_cast<_TagMAP*>(b)) open = m;
    if (!open) {
      // Outside a map an area is no element.
      node->m_nID = kNeutralTag;
      return nullptr;
    }
    auto* area = new _TagAREA(node, m_doc, m_doc ? m_doc->m_strBaseURL : String());
    open->addArea(area);
    return area;
  }
  if (id == TAG_IMG) {
    auto* img = new _TagIMG(node, m_doc);
    joinImage(img, m_doc);
    return img;
  }
  return nullptr;
}

_Tag* TreeBuilder::append(int id, const char* attr, const char* text) {
  auto* n = new _Tag;
  n->m_nID = id;
  n->m_strAttr = String(attr ? attr : "");
  n->m_text = String(text ? text : "");
  if (id != kNeutralTag && isBlockLevel(id)) n->m_fBreak = 1;
  Level& level = m_levels.back();
  // Only the first node of an empty level is added as a child; later ones are chained to their
  // predecessor.
  if (level.last) {
    level.last->addNext(n);
  } else if (level.parent) {
    level.parent->addChild(n);
  }
  level.last = n;
  m_last = n;
  return n;
}

_TagBeh* TreeBuilder::open(int id, const char* attr, const char* text) {
  _Tag* n = append(id, attr, text);
  _TagBeh* b = makeBeh(id, n);
  n->setBeh(b);
  linkTableElement(b);
  // Pushed before the style stack is applied, so the element's own copyStyleTo runs on itself too,
  // after those further out. The text behind a start tag sits on that element's node and needs
  // this style.
  m_open.push_back(b);
  applyStyleStack(b);
  joinForms(b);
  // A link outside marquees is a focus stop.
  auto* a = dynamic_cast<_TagA*>(b);
  if (a && m_doc && m_focusStops && a->m_fHasHref && !b->m_pMarquee) m_doc->m_focusList.addTail(b);
  return b;
}

_TagBeh* TreeBuilder::openContainer(int id, const char* attr, const char* text) {
  if (depth() >= kMaxTreeDepth) {
    // Too deep: kept as a neutral node that closes nothing.
    _Tag* n = append(kNeutralTag, "", text);
    n->setBeh(new _TagBeh(n, m_doc));
    return n->getBeh();
  }
  // The text is held back because its place depends on the tag: a DIV or MARQUEE puts it on a
  // placeholder child, other containers on their own node.
  _TagBeh* b = open(id, attr, nullptr);
  _Tag* node = b->m_pTag;
  if (id == TAG_MARQUEE) return openMarquee(b, text);
  if (id != TAG_DIV) {
    node->m_text = String(text ? text : "");
    // The third value is the size of m_open with the container already on it, which closeAt
    // compares to find the levels to leave. The last value keeps the outer elements' style flowing
    // in.
    m_levels.push_back({node, nullptr, m_open.size(), m_levels.back().styleFrom});
    return b;
  }
  // A DIV starts a context of its own: its content follows a placeholder
  // child, and elements opened before it pass no style into it.
  m_levels.push_back({node, nullptr, m_open.size(), m_open.size()});
  _Tag* placeholder = append(kNeutralTag, "", text);
  placeholder->setBeh(new _TagBeh(placeholder, m_doc));
  return b;
}

// The element never enters m_open, so it needs no end and passes no style to what follows.
_TagBeh* TreeBuilder::single(int id, const char* attr, const char* text) {
  _Tag* n = append(id, attr, text);
  _TagBeh* b = makeBeh(id, n);
  n->setBeh(b);
  applyStyleStack(b);
  joinForms(b);
  return b;
}

_TagBeh* TreeBuilder::rawField(int id, const char* raw, const char* attr, const char* after) {
  _TagBeh* b = single(id, attr, raw);
  // The follower that ends the raw content carries the text behind it.
  _Tag* follower = append(kNeutralTag, "", after);
  follower->setBeh(new _TagBeh(follower, m_doc));
  return b;
}

void TreeBuilder::joinForms(_TagBeh* b) {
  if (!m_doc) return;
  if (auto* form = dynamic_cast<_TagFORM*>(b)) {
    m_openForm = form;
    m_doc->m_formList.addTail(form);
    return;
  }
  // Nothing inside a caption is shown, so nothing there takes the focus.
  if (auto* field = dynamic_cast<_TagFORMFIELD*>(b)) joinFormField(field, m_openForm, m_doc, m_focusStops);
}

_TagBeh* TreeBuilder::embedded(int id, const char* attr, const char* raw, const char* after) {
  // Only OBJECT keeps its raw content; for the other tags it is dropped.
  _Tag* n = append(id, attr, id == TAG_OBJECT ? raw : "");
  _TagBeh* b = makeBeh(id, n);
  n->setBeh(b);
  // EMBED, OBJECT, VIDEO and BGSOUND take no style from the open elements.
  if (id == TAG_IFRAME || id == TAG_APPLET) applyStyleStack(b);
  if (m_doc && b) {
    if (id == TAG_IFRAME) {
      m_doc->m_iframeList.addTail(n);
      m_doc->m_focusList.addTail(b);
    }
    if (id == TAG_EMBED || id == TAG_VIDEO || id == TAG_BGSOUND) m_doc->m_embedList.addTail(n);
    if (id == TAG_OBJECT) m_doc->m_objectList.addTail(n);
  }
  if (id == TAG_IFRAME) {
    appendClosing(id, after);
  } else {
    append(kNeutralTag, "", after);
  }
  return b;
}

void TreeBuilder::applyStyleStack(_TagBeh* b) {
  for (size_t i = m_levels.back().styleFrom; i < m_open.size(); ++i) m_open[i]->copyStyleTo(b);
  applyOpenMarquee(b);
}

_Tag* TreeBuilder::appendClosing(int id, const char* text) {
  _Tag* n = append(kNeutralTag, "", text);
  // End tags of blocks carry the line-break mark too (a rule's does not).
  if (isBlockLevel(id) && id != TAG_HR) n->m_fBreak = 1;
  auto* b = new _TagBeh(n, m_doc);
  b->m_nCloseID = id;
  n->setBeh(b);
  return n;
}

_Tag* TreeBuilder::close(int id, const char* text) {
  // Fields read from here on belong to no form, even if no open form element is found below.
  if (id == TAG_FORM) m_openForm = nullptr;
  for (size_t i = m_open.size(); i-- > 0;) {
    if (m_open[i]->tagID() != id) continue;
    // What was opened inside it ends first (rows and cells without a node,
    // as their end tags make none).
    while (m_open.size() > i + 1) closeAt(m_open.size() - 1, "", !isRowOrCell(m_open.back()->tagID()));
    return closeAt(i, text);
  }
  return nullptr;
}

_Tag* TreeBuilder::closeAt(size_t i, const char* text, bool withNode) {
  _TagBeh* b = m_open[i];
  // Leaves the levels begun by element i or by something inside it. A TABLE at index 0 stores 1:
  // closing it pops the level as 1 > 0, while closing a B at index 1 inside it does not. The
  // levels that remain refer to no index above i, so the erase below keeps them valid.
  while (m_levels.size() > 1 && m_levels.back().openAtStart > i) {
    m_last = m_levels.back().parent;
    m_levels.pop_back();
  }
  m_open.erase(m_open.begin() + static_cast<long>(i));
  if (!withNode) return nullptr;
  _Tag* closing = appendClosing(b->tagID(), text);
  // Lets walks over an inline element's siblings, such as drawing an anchor's focus outline, find
  // where its content stops.
  b->m_pCloseTag = closing;
  // Lists number their items when their end tag is read.
  if (auto* ul = dynamic_cast<_TagUL*>(b)) ul->initCell();
  if (auto* ol = dynamic_cast<_TagOL*>(b)) ol->initCell();
  return closing;
}

_TagBODY* TreeBuilder::body(const char* attr) {
  _TagBODY* first = m_doc ? m_doc->m_pBody : nullptr;
  if (!first) return nullptr;
  if (!m_bodySeen) {
    // The first BODY start tag: the page's root takes its attributes.
    m_bodySeen = true;
    _Tag* root = first->m_pTag;
    root->m_strAttr = String(attr ? attr : "");
    auto* body = new _TagBODY(root, m_doc);
    root->setBeh(body);
    m_doc->m_pBody = body;
    return body;
  }
  // A later BODY tag adds no node. The temporary element only reads the attributes for merging,
  // and node is declared first so that it outlives the element pointing at it.
  _Tag node;
  node.m_nID = TAG_BODY;
  node.m_strAttr = String(attr ? attr : "");
  _TagBODY second(&node, m_doc);
  first->mergeAttribute(&second);
  return first;
}

_TagFrameBeh* TreeBuilder::frameRecord(int id, const char* attr) {
  _Tag* n = append(id, attr, "");
  // Frame records are attached as the node's object and never enter m_open, so close cannot end
  // them. Only a FRAMESET opens a level, which endFrameset leaves.
  if (id != TAG_FRAMESET) {
    auto* frame = new _TagFrame(n);
    n->setObject(frame);
    frame->parseAttribute();
    return frame;
  }
  auto* set = new _TagFrameSet(n);
  n->setObject(set);
  set->parseAttribute();
  m_levels.push_back({n, nullptr, m_open.size(), m_levels.back().styleFrom});
  return set;
}

void TreeBuilder::endFrameset() {
  if (m_levels.size() < 2 || !m_levels.back().parent || m_levels.back().parent->m_nID != TAG_FRAMESET) return;
  m_last = m_levels.back().parent;
  m_levels.pop_back();
}

// Extends the newest node, which after an end tag is the closing node, so the text lands behind
// the element. Null adds nothing.
void TreeBuilder::text(const char* text) {
  if (!m_last) return;
  String t = m_last->m_text;
  t += String(text ? text : "");
  m_last->m_text = t;
}

void TreeBuilder::finish() {
  while (!m_open.empty()) close(m_open.back()->tagID());
}

// The result is an index into m_open, or -1, which lies below every index; row and cell rely on
// that when they compare positions.
long TreeBuilder::newestOpen(int id) const {
  for (size_t i = m_open.size(); i-- > 0;)
    if (m_open[i]->tagID() == id) return static_cast<long>(i);
  return -1;
}

void TreeBuilder::linkTableElement(_TagBeh* b) {
  if (auto* cell = dynamic_cast<_TagTD*>(b)) {
    const long row = newestOpen(TAG_TR);
    joinCell(cell, row >= 0 ? dynamic_cast<_TagTR*>(m_open[static_cast<size_t>(row)]) : nullptr, m_doc);
  } else if (auto* tr = dynamic_cast<_TagTR*>(b)) {
    if (tr->m_fHasBackground && m_doc) m_doc->addToImgResSet(tr);
  } else if (auto* table = dynamic_cast<_TagTABLE*>(b)) {
    if (table->m_fHasBackground && m_doc) m_doc->addToImgResSet(table);
  }
}

// Works like close, but the named element gets no closing node.
void TreeBuilder::end(int id) {
  const long i = newestOpen(id);
  if (i < 0) return;
  while (static_cast<long>(m_open.size()) > i + 1) closeAt(m_open.size() - 1, "", !isRowOrCell(m_open.back()->tagID()));
  closeAt(static_cast<size_t>(i), "", false);
}

_TagBeh* TreeBuilder::row(const char* attr) {
  const long table = newestOpen(TAG_TABLE);
  const long open = newestOpen(TAG_TR);
  // Only a row inside the innermost table is ended. With TABLE 0, TR 1, TD 2 and a nested TABLE 3,
  // the open row 1 is not above 3 and stays open around the nested table.
  if (open > table) end(TAG_TR);
  return openContainer(TAG_TR, attr);
}

_TagBeh* TreeBuilder::cell(int id, const char* attr, const char* text) {
  const long row = newestOpen(TAG_TR);
  for (int c : {TAG_TD, TAG_TH})
    if (newestOpen(c) > row) end(c);
  return openContainer(id, attr, text);
}

_Tag* TreeBuilder::caption(const char* attr) {
  const long i = newestOpen(TAG_TABLE);
  auto* table = i >= 0 ? dynamic_cast<_TagTABLE*>(m_open[static_cast<size_t>(i)]) : nullptr;
  // The first caption wins. It hangs on the table alone, outside the child chain, and the stacks
  // do not change, so later calls go on filling the table.
  if (!table || table->caption()) return nullptr;
  auto* node = new _Tag;
  node->m_nID = TAG_CAPTION;
  node->m_strAttr = String(attr ? attr : "");
  auto* placeholder = new _Tag;
  placeholder->setBeh(new _TagBeh(placeholder, m_doc));
  node->addChild(placeholder);
  table->setCaption(node);
  return node;
}

_TagBeh* TreeBuilder::openMarquee(_TagBeh* marquee, const char* text) {
  _Tag* node = marquee->m_pTag;
  if (m_doc) m_doc->m_tagMarqueeList.addTail(node);
  // The content follows a placeholder child; the style stack goes on inside.
  m_levels.push_back({node, nullptr, m_open.size(), m_levels.back().styleFrom});
  _Tag* placeholder = append(kNeutralTag, "", text);
  auto* p = new _TagBeh(placeholder, m_doc);
  placeholder->setBeh(p);
  // The marquee is already on m_open here, so the placeholder's text gets its style as well.
  applyStyleStack(p);
  return marquee;
}

void TreeBuilder::applyOpenMarquee(_TagBeh* b) {
  // The innermost open MARQUEE reaches also into DIVs nested in it.
  for (size_t i = m_open.size(); i-- > 0;)
    if (auto* m = dynamic_cast<_TagMARQUEE*>(m_open[i])) {
      // Outer marquees add nothing here, as the search ends at the first one found.
      m->copyStyleTo(b);
      return;
    }
}
