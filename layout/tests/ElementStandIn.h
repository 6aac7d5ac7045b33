// The style tests' page and element, now the real element base: an element
// is a node with its _TagBeh (which reads id, class and style and applies
// the rules), and the page is the layout tests' document.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "layout/css/StyleResolver.h"
#include "layout/tests/support/TestDocument.h"
#include "layout/tree/TagBeh.h"

struct DocumentStandIn : TestDocument {
  _StyleChain& chain = m_styleChain;
};

struct ElementStandIn {
  ElementStandIn(DocumentStandIn* document, int tag, const char* attributes)
      : node(makeNode(tag, attributes)), beh(new _TagBeh(node.get(), document)), style(beh->m_pStyle),
        id(beh->m_strID), cls(beh->m_strClass), doc(document), tagID(tag) {
    node->setBeh(beh);
  }

  _Style* head() const { return doc ? doc->m_styleChain.getHead() : nullptr; }
  _Style* rule(int kind, int key = 0) { return _StyleResolver::getCSSstyle(head(), tagID, id, cls, kind, key); }
  void enclose(const ElementStandIn& outer) { _StyleResolver::copyStyleTo(style, outer.style.get()); }

  static std::unique_ptr<_Tag> makeNode(int tag, const char* attributes) {
    auto n = std::make_unique<_Tag>();
    n->m_nID = tag;
    n->m_strAttr = String(attributes);
    return n;
  }

  std::unique_ptr<_Tag> node;
  _TagBeh* beh;  // owned by the node
  std::unique_ptr<_Style>& style;
  String& id;
  String& cls;
  DocumentStandIn* doc;
  int tagID;
};
