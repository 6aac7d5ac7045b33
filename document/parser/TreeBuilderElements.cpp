// Lists, form controls, the special elements and tables of the tree
// builder.
#include <memory>

#include "document/page/HTMLPage.h"
#include "document/parser/HTMLTreeBuilder.h"
#include "layout/elements/ListElements.h"
#include "layout/elements/TagA.h"
#include "layout/elements/TagBR.h"
#include "layout/elements/TagMARQUEE.h"
#include "layout/embed/EmbedElements.h"
#include "layout/forms/TagFORM.h"
#include "layout/forms/TagINPUT.h"
#include "layout/forms/TagSELECT.h"
#include "layout/forms/TagTEXTAREA.h"
#include "layout/frames/TagIFRAME.h"
#include "layout/image/ImageMap.h"
#include "layout/image/TagIMG.h"
#include "layout/table/TableElements.h"
#include "layout/tree/ElementFactory.h"
#include "webbase/markup/TagNames.h"

namespace {

// Whatever is in m_openLists and is not LI, DT or DD counts as a list; parseList() and
// parseListCell() both rely on that split.
bool isListItem(int id) { return id == TAG_LI || id == TAG_DT || id == TAG_DD; }

// At these tags the table loops close the contexts that were opened among the rows.
bool isTableTag(int id) {
  return id == TAG_TR || id == TAG_TD || id == TAG_TH || id == TAG_CAPTION || id == TAG_TABLE;
}

}  // namespace

void createListBehaviour(_Tag* node, _HTMLDocument* doc) { createInlineBehaviour(node, doc); }

void createListItemBehaviour(_Tag* node, _HTMLDocument* doc) { createInlineBehaviour(node, doc); }

// Opens a list or list item that the following content goes into; past
// layout's depth limit the node stays a neutral one instead.
bool _HTMLTreeBuilder::openList(_Tag* node) {
  // A node refused here never enters m_openLists, so no later end tag can match it.
  // parseListCell() also uses the false result to leave the break unset.
  if (currentDepth() + 1 > kMaxTreeDepth) {
    node->m_nID = kNeutralTag;
    node->m_strAttr = String();
    return false;
  }
  m_fNextIsChild = 1;
  // The innermost open element is at the head. m_nOpenLists is kept by hand, so each add or remove
  // on the list needs its matching count change.
  m_pData->m_openLists.addHead(node);
  ++m_pData->m_nOpenLists;
  return true;
}

// A start tag is only opened. An end tag searches m_openLists from the innermost entry outwards
// for the same id and closes everything down to that match. With LI, UL, OL open, innermost first,
// an OL end tag drops LI and UL and then the OL itself.
void _HTMLTreeBuilder::parseList() {
  _Tag* node = m_pCurTag;
  node->m_fBreak = 1;
  _ObList& open = m_pData->m_openLists;
  if (!m_tag.m_fClose) {
    openList(node);
    return;
  }
  const int id = node->m_nID;
  int walked = 0;
  bool listWalked = false;
  _ListNode* match = nullptr;
  for (_ListNode* n = open.m_pFirst; n; n = n->m_pNext) {
    const int openId = static_cast<_Tag*>(n->m_pObject)->m_nID;
    if (openId == id) {
      match = n;
      break;
    }
    ++walked;
    // Remembers that a list of another kind lies in between, which decides below whether an
    // unmatched end tag may close anything.
    if (!isListItem(openId)) listWalked = true;
  }
  if (match) {
    auto* list = static_cast<_Tag*>(match->m_pObject);
    while (open.m_pFirst != match) {
      open.removeHead();
      --m_pData->m_nOpenLists;
    }
    open.removeHead();
    --m_pData->m_nOpenLists;
    // The end node goes directly behind the list, so what follows continues after the list and not
    // inside its last item.
    moveAfter(node, list);
    // The casts give null for any other behaviour, so only OL and UL are initialised here, once
    // their end tag is matched.
    if (auto* ol = dynamic_cast<_TagOL*>(list->getBeh())) ol->initCell();
    if (auto* ul = dynamic_cast<_TagUL*>(list->getBeh())) ul->initCell();
  } else if (walked > 0 && !listWalked) {
    // Nothing matched and only items are open, as in an LI followed by a UL end tag with no UL:
    // the end tag closes all of them. With OL and LI open the same end tag closes nothing, because
    // listWalked is true.
    moveAfter(node, static_cast<_Tag*>(open.m_pFirst->m_pObject));
    open.removeAll();
    m_pData->m_nOpenLists = 0;
  }
  // Matched or not, the end tag's own node stays in the tree as a neutral one without attributes.
  node->m_nID = kNeutralTag;
  if (!node->m_strAttr.isEmpty()) node->m_strAttr = String();
}

// An item's end tag closes nothing: the item stays open until the next item or the end of its
// list. Its node only turns neutral.
void _HTMLTreeBuilder::parseListCell() {
  _Tag* node = m_pCurTag;
  if (m_tag.m_fClose) {
    node->m_nID = kNeutralTag;
    if (!node->m_strAttr.isEmpty()) node->m_strAttr = String();
    return;
  }
  _ObList& open = m_pData->m_openLists;
  // Only the innermost entry is looked at. In UL, LI, UL the head is the inner UL, so a new LI
  // opens inside it and the outer LI stays open; a directly preceding LI is closed first, which
  // keeps items side by side.
  if (open.m_pFirst && isListItem(static_cast<_Tag*>(open.m_pFirst->m_pObject)->m_nID)) {
    moveAfter(node, static_cast<_Tag*>(open.removeHead()));
    --m_pData->m_nOpenLists;
  }
  if (openList(node)) node->m_fBreak = 1;
}

void _HTMLTreeBuilder::parseFormCtrl() {
  _Tag* node = m_pCurTag;
  const int id = m_tag.m_nTagID;
  if (m_tag.m_fClose) {
    // Fields parsed after this join with a null form.
    if (id == TAG_FORM) m_pOpenForm = nullptr;
    makeEndNode();
    return;
  }
  if (id == TAG_FORM) {
    node->m_fBreak = 1;
    auto* form = new _TagFORM(node, m_pDoc);
    node->setBeh(form);
    // A FORM start replaces whatever form was open, so later fields join the newest one.
    m_pOpenForm = form;
    m_pDoc->m_formList.addTail(form);
    return;
  }
  if (id == TAG_INPUT) {
    auto* input = new _TagINPUT(node, m_pDoc);
    node->setBeh(input);
    joinFormField(input, m_pOpenForm, m_pDoc, true);
    return;
  }
  // SELECT and TEXTAREA read their raw content as the node's text.
  const bool select = id == TAG_SELECT;
  // The number is the length of the end tag text, slash included: 7 for "/SELECT", 9 for
  // "/TEXTAREA". The read comes first so that the node has its text when the field is built; if it
  // fails, no field is made.
  if (!readRawContent(select ? "/SELECT" : "/TEXTAREA", select ? 7 : 9)) return;
  _TagFORMFIELD* field = select ? static_cast<_TagFORMFIELD*>(new _TagSELECT(node, m_pDoc))
                                : static_cast<_TagFORMFIELD*>(new _TagTEXTAREA(node, m_pDoc));
  node->setBeh(field);
  joinFormField(field, m_pOpenForm, m_pDoc, true);
  // The field is a word of the line it stands in, as an INPUT is: it takes
  // the open elements' alignment and style now, since the parse loop styles
  // only the follower that becomes current below. Without, a drop-down in a
  // centred paragraph stood on a left-aligned line of its own.
  setStyle(field);
  // The follower carries the text behind the end tag, shown.
  auto* follower = new _Tag;
  node->addNext(follower);
  m_pCurTag = follower;
  follower->setBeh(new _TagBeh(follower, m_pDoc));
}

void _HTMLTreeBuilder::parseArea() {
  // m_pOpenMap is set only between a MAP start tag and its end tag in parseSpecial(); an AREA
  // elsewhere has no map to join and becomes an end node.
  if (!m_pOpenMap) {
    makeEndNode();
    return;
  }
  auto* area = new _TagAREA(m_pCurTag, m_pDoc, m_pDoc->m_strBaseURL);
  m_pCurTag->setBeh(area);
  m_pOpenMap->addArea(area);
}

// A case that returns has dealt with its node completely. A case that breaks, as most end tags do,
// falls through to makeEndNode() at the bottom.
void _HTMLTreeBuilder::parseSpecial() {
  _Tag* node = m_pCurTag;
  const int id = m_tag.m_nTagID;
  const bool close = m_tag.m_fClose != 0;
  switch (id) {
    case TAG_A: {
      // Runs for start and end tags alike, because anchors do not nest: a new A first closes the
      // one still open.
      _Tag* previous = closeOpenTag(TAG_A);
      if (close) {
        auto* a = previous ? dynamic_cast<_TagA*>(previous->getBeh()) : nullptr;
        // Same display test as for the start tag below, where such an anchor gets a placeholder;
        // its end node has to stand behind the anchor itself.
        if (a && a->m_pStyle && a->m_pStyle->m_info.m_nDisplay == 1) moveAfter(node, previous);
        makeEndNode();
        return;
      }
      // If the anchor cannot be pushed as open, it gets no _TagA and becomes an end node.
      if (!pushOpenTag(node)) {
        makeEndNode();
        return;
      }
      auto* a = new _TagA(node, m_pDoc, m_pDoc->m_strBaseURL);
      node->setBeh(a);
      if (!getMarqueeTag() && a->m_fHasHref) m_pDoc->m_focusList.addTail(a);
      if (a->m_pStyle && a->m_pStyle->m_info.m_nDisplay == 1 && currentDepth() + 1 <= kMaxTreeDepth) {
        setStyle(a);
        addPlaceholder();
      }
      return;
    }
    case TAG_IMG: {
      if (close) break;
      m_pDoc->m_nContentKind = _HTMLPage::kKindBody;
      auto* img = new _TagIMG(node, m_pDoc);
      node->setBeh(img);
      joinImage(img, m_pDoc);
      return;
    }
    case TAG_FONT:
    case TAG_SPAN:
      if (close) {
        closeOpenTag(id);
        makeEndNode(id);
      } else {
        openStyleElement();
      }
      return;
    case TAG_BR:
      node->m_fBreak = 1;
      if (close) {
        makeEndNode(TAG_BR);
      } else {
        node->setBeh(new _TagBR(node, m_pDoc));
      }
      return;
    case TAG_MAP: {
      if (close) {
        m_pOpenMap = nullptr;
        break;
      }
      auto* map = new _TagMAP(node, m_pDoc);
      node->setBeh(map);
      m_pOpenMap = map;
      joinMap(map, m_pDoc);
      return;
    }
    case TAG_IFRAME: {
      if (close) break;
      if (!skipRawContent("/IFRAME", 7)) return;
      auto* frame = new _TagIFRAME(node, m_pDoc);
      node->setBeh(frame);
      // The two lists hold different things: m_iframeList takes the node, m_focusList its
      // behaviour.
      m_pDoc->m_iframeList.addTail(node);
      m_pDoc->m_focusList.addTail(frame);
      return;
    }
    case TAG_BGSOUND:
      if (close) break;
      node->setBeh(new _TagBgSound(node, m_pDoc));
      m_pDoc->m_embedList.addTail(node);
      addBareNode();
      return;
    case TAG_EMBED:
    case TAG_VIDEO:
      if (close) break;
      m_pDoc->m_nContentKind = _HTMLPage::kKindBody;
      createInlineBehaviour(node, m_pDoc);
      m_pDoc->m_embedList.addTail(node);
      addBareNode();
      return;
    case TAG_OBJECT:
      if (close) break;
      m_pDoc->m_nContentKind = _HTMLPage::kKindBody;
      // OBJECT content is read, while that of IFRAME and APPLET is skipped. When either call
      // fails, the case returns before the node gets a behaviour or joins a page list.
      if (!readRawContent("/OBJECT", 7)) return;
      createInlineBehaviour(node, m_pDoc);
      m_pDoc->m_objectList.addTail(node);
      addBareNode();
      return;
    case TAG_APPLET: {
      if (close) break;
      if (!skipRawContent("/APPLET", 7)) return;
      auto* applet = new _TagAPPLET(node, m_pDoc);
      node->setBeh(applet);
      setStyle(applet);
      addBareNode();
      return;
    }
    case TAG_MARQUEE: {
      if (close) {
        _ObList& open = m_pData->m_openMarquees;
        // An end tag closes the innermost marquee; with none open it just leaves an end node.
        if (open.m_pFirst) {
          moveAfter(node, static_cast<_Tag*>(open.removeHead()));
          --m_pData->m_nOpenMarquees;
        }
        break;
      }
      // Beyond the depth limit the marquee is not pushed and becomes an end node, so the open list
      // and its count stay in step.
      if (currentDepth() + 1 > kMaxTreeDepth) break;
      m_pData->m_openMarquees.addHead(node);
      ++m_pData->m_nOpenMarquees;
      auto* marquee = new _TagMARQUEE(node, m_pDoc);
      node->setBeh(marquee);
      setStyle(marquee);
      m_pDoc->m_tagMarqueeList.addTail(node);
      addPlaceholder();
      return;
    }
    default:
      break;
  }
  makeEndNode();
}

// --- tables ---

void _HTMLTreeBuilder::parseTable() {
  // Saved and put back at the end, since tables nest. closeContextsTo(m_nTableLevel) then ends
  // only contexts opened since this table began, not those around it.
  const size_t outerLevel = m_nTableLevel;
  m_nTableLevel = m_savedData.size();
  setUpTable();
  _Tag* previousRow = nullptr;
  const HeldLocal holdPrevious(*this, previousRow);
  while (!m_fDone) {
    const int id = m_tag.m_nTagID;
    const bool close = m_tag.m_fClose != 0;
    // A DIV opened among the rows ends at the next table tag.
    if (isTableTag(id)) closeContextsTo(m_nTableLevel);
    if (id == TAG_CAPTION && !close) {
      parseCaption();
      // No token is read here: parseCaption() stops on a token it has not handled, and the loop
      // must look at that one next. The same holds after parseTR().
      continue;
    }
    if ((id == TAG_TR && !close) || (id == TAG_TD && !close)) {
      _Tag* row;
      if (id == TAG_TR) {
        addTag();
        row = m_pCurTag;
        auto* tr = new _TagTR(row, m_pDoc);
        row->setBeh(tr);
        if (tr->m_fHasBackground) m_pDoc->addToImgResSet(tr);
        linkRow(row, previousRow);
        // Steps past the TR token, since parseTR() returns at once when it sees one.
        if (!readToken()) break;
      } else {
        // A TD without a row gets a TR made for it. The TD stays the current token, so parseTR()
        // finds it and builds the cell.
        row = new _Tag;
        row->m_nID = TAG_TR;
        m_pCurTag->addNext(row);
        m_pCurTag = row;
        row->setBeh(new _TagTR(row, m_pDoc));
        linkRow(row, previousRow);
      }
      m_pCurTag = row;
      parseTR();
      previousRow = row;
      continue;
    }
    if (id == TAG_TABLE) {
      endTable(!close);
      if (close) break;
      // A TABLE start among the rows ended this table and set up the next one, whose first row
      // must become its first child.
      previousRow = nullptr;
      continue;
    }
    // End tags of CAPTION and TR are passed over; other tags that reach this point have their
    // content put at the insertion node.
    if (!((id == TAG_CAPTION || id == TAG_TR) && close)) addNonlegalToTable();
    if (!readToken()) break;
    appendText(m_pData->m_pTableInsert, m_tag.m_strText);
  }
  m_nTableLevel = outerLevel;
}

// Places an insertion node ahead of the table to collect whatever stands between rows and cells,
// then reads the first token after the TABLE tag, so the callers' loops start on that token.
void _HTMLTreeBuilder::setUpTable() {
  _Tag* table = m_pCurTag;
  // Held until it is in the chain, which the page frees: a failed
  // allocation before leaves nothing behind.
  auto made = std::make_unique<_Tag>();
  _Tag* insert = made.get();
  insert->m_fBreak = 1;
  auto* insertBeh = new _TagBeh(insert, m_pDoc);
  insert->setBeh(insertBeh);
  setStyle(insertBeh);
  made.release();
  if (!table->insertToPrev(insert)) {
    // A table heading a chain of its own: the insertion node follows it.
    table->addNext(insert);
  }
  m_pData->m_pTableInsert = insert;
  m_pData->m_pTable = table;
  auto* beh = new _TagTABLE(table, m_pDoc);
  table->setBeh(beh);
  if (beh->m_fHasBackground) m_pDoc->addToImgResSet(beh);
  // A left or right aligned table takes back the break set on the insertion node above.
  if (beh->m_nAlign == kAlignLeft || beh->m_nAlign == kAlignRight) insert->m_fBreak = 0;
  setStyle(beh);
  if (!readToken()) return;
  appendText(insert, m_tag.m_strText);
}

void _HTMLTreeBuilder::linkRow(_Tag* row, _Tag*& previous) {
  _Tag* table = m_pData->m_pTable;
  if (!previous) {
    // The first row becomes the table's first child and later rows follow their predecessor; a row
    // already in place is not moved.
    makeFirstChild(row, table);
  } else if (previous->m_pNext != row) {
    moveAfter(row, previous);
  }
}

void _HTMLTreeBuilder::endTable(bool startTag) {
  addTag();
  _Tag* node = m_pCurTag;
  _Tag* table = m_pData->m_pTable;
  // The new node goes right behind the table. For a start tag it is itself the next table, since
  // setUpTable() works on m_pCurTag.
  if (table && table->m_pNext != node) moveAfter(node, table);
  if (!startTag) {
    // The stack reaches the end node once, when the block group ends.
    makeEndNode();
    return;
  }
  setUpTable();
}

void _HTMLTreeBuilder::parseTR() {
  _Tag* row = m_pCurTag;
  _Tag* previousCell = nullptr;
  const HeldLocal holdRow(*this, row);
  const HeldLocal holdPrevious(*this, previousCell);
  while (!m_fDone) {
    const int id = m_tag.m_nTagID;
    const bool close = m_tag.m_fClose != 0;
    if (isTableTag(id)) closeContextsTo(m_nTableLevel);
    if ((id == TAG_TH || id == TAG_TD) && !close) {
      parseCell(previousCell, row);
      continue;
    }
    // Leaves the token unread for parseTable(), which starts the next row or caption, ends the
    // table, or passes over a TR end tag.
    if (id == TAG_CAPTION || id == TAG_TR || id == TAG_TABLE) return;
    // Stray TD and TH end tags are dropped; anything else moves out to the insertion node.
    if (id != TAG_TH && id != TAG_TD) addNonlegalToTable();
    if (!readToken()) return;
    appendText(m_pData->m_pTableInsert, m_tag.m_strText);
  }
}

void _HTMLTreeBuilder::parseCell(_Tag*& previousCell, _Tag* row) {
  addTag();
  _Tag* cell = m_pCurTag;
  // The cast relies on the caller: parseTR() comes here only for TD and TH start tags.
  auto* td = static_cast<_TagTD*>(makeElement(cell->m_nID, cell, m_pDoc));
  cell->setBeh(td);
  joinCell(td, dynamic_cast<_TagTR*>(row->getBeh()), m_pDoc);
  if (!previousCell) {
    makeFirstChild(cell, row);
  } else if (previousCell->m_pNext != cell) {
    moveAfter(cell, previousCell);
  }
  m_fNextIsChild = 1;
  const HeldLocal holdCell(*this, cell);
  const size_t level = m_savedData.size();
  // The cell gets a context of its own. If level is 2, this makes 3 and a DIV inside makes 4; the
  // end closes back to 3, runs setCloseTag_StyleStack() while the cell's context is current, and
  // then returns to 2.
  pushContext(nullptr, 3);
  while (!m_fDone) {
    if (!readToken()) break;
    appendText(m_pCurTag, m_tag.m_strText);
    const int id = m_tag.m_nTagID;
    // The token that ends the cell is left for parseTR(). A TABLE start is not among them, so a
    // nested table goes to parseFlow() and stays in the cell.
    if (id == TAG_TR || id == TAG_TH || id == TAG_TD || (id == TAG_TABLE && m_tag.m_fClose) ||
        (id == TAG_CAPTION && !m_tag.m_fClose))
      break;
    parseFlow();
  }
  // Every context opened inside the cell ends with it.
  closeContextsTo(level + 1);
  setCloseTag_StyleStack();
  closeContextsTo(level);
  m_fNextIsChild = 0;
  previousCell = cell;
}

void _HTMLTreeBuilder::parseCaption() {
  auto* caption = new _Tag;
  caption->m_nID = TAG_CAPTION;
  caption->m_strAttr = m_tag.m_strAttr;
  auto* table = m_pData->m_pTable ? dynamic_cast<_TagTABLE*>(m_pData->m_pTable->getBeh()) : nullptr;
  // Only the first caption belongs to the table. A later one is still parsed in full, so that its
  // tokens are used up, and is removed at the end.
  const bool first = table && !table->caption();
  if (first) table->setCaption(caption);
  _Tag* saved = m_pCurTag;
  const HeldLocal holdCaption(*this, caption);
  const HeldLocal holdSaved(*this, saved);
  m_pCurTag = caption;
  addPlaceholder();
  const size_t level = m_savedData.size();
  pushContext(nullptr, 3);
  while (!m_fDone) {
    if (!readToken()) break;
    appendText(m_pCurTag, m_tag.m_strText);
    const int id = m_tag.m_nTagID;
    if (id == TAG_CAPTION || (id == TAG_TABLE && m_tag.m_fClose) || (id == TAG_TR && !m_tag.m_fClose)) break;
    parseFlow();
  }
  closeContextsTo(level + 1);
  setCloseTag_StyleStack();
  closeContextsTo(level);
  // The caption was built apart from the rows, so parsing resumes at the node that was current
  // before it.
  m_pCurTag = saved;
  if (!first) {
    // A later caption was built to be dropped whole: its elements leave
    // every list of the page.
    forgetRemoved(caption);
    m_pDoc->removeTagTree(caption);
  }
}

// Parses the current token as ordinary flow with the insertion node as current tag, so its content
// lands outside the rows. m_pTableInsert then advances to the last node made, which keeps several
// such pieces in source order.
void _HTMLTreeBuilder::addNonlegalToTable() {
  _ParserData* before = m_pData.get();
  const size_t level = m_savedData.size();
  _Tag* saved = m_pCurTag;
  _Tag* start = before->m_pTableInsert;
  if (!start) return;
  const HeldLocal holdSaved(*this, saved);
  m_pCurTag = start;
  parseFlow();
  if (m_pCurTag != start && m_pCurTag) {
    // parseFlow() may have opened a context, in which case m_pData is no longer the one held in
    // before.
    m_pData->m_pTableInsert = m_pCurTag;
    // A DIV opened here: what comes after it among the rows follows it.
    if (m_savedData.size() == level + 1 && m_savedData.back().get() == before && m_pData->m_pOwner)
      before->m_pTableInsert = m_pData->m_pOwner;
  }
  m_pCurTag = saved;
}
