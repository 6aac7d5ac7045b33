// A page document and an element as far as style resolution needs them: the
// document's rule chain and its recorders, and an element that reads its id,
// class and style attributes the way the element base does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "layout/css/StyleResolver.h"
#include "layout/css/StyleSheetReader.h"
#include "webbase/markup/HTMLAttr.h"

struct ElementStandIn;

struct DocumentStandIn : _CSSImageRegistry {
  _StyleChain chain;
  String baseURL{"http://box/page.htm"};
  std::vector<std::pair<_Style*, std::string>> images;  // rule, base
  std::vector<ElementStandIn*> zindex;

  void addToImgCSSResSet(_Style* rule, const String& base) override {
    images.emplace_back(rule, std::string(base.data() ? base.data() : "", base.length()));
  }
  void addToZindex(ElementStandIn* element) { zindex.push_back(element); }
  void read(const char* sheet) { parseStyleSheet(String(sheet), chain, baseURL, this); }
};

struct ElementStandIn {
  ElementStandIn(DocumentStandIn* document, int tag, const char* attributes) : doc(document), tagID(tag) {
    apply(1);
    const String attr(attributes);
    // Without attributes only the tag rule applies, and nothing is registered.
    if (attr.isEmpty()) return;
    long pos = 0, end = 0;
    while (_HTMLAttr::getLToken(pos, end, attr)) {
      const String name = attr.subString(pos, end);
      if (name.equalsIgnoreCase(String("id"))) {
        _HTMLAttr::parseString(end, attr, id);
        apply(8);
      } else if (name.equalsIgnoreCase(String("class"))) {
        _HTMLAttr::parseString(end, attr, cls);
        apply(4);
      } else if (name.equalsIgnoreCase(String("style"))) {
        String text;
        _HTMLAttr::parseString(end, attr, text);
        _Style inline_;
        inline_.m_info.m_nPriority = kSelectorInline;
        inline_.m_info.parseProperty(text);
        if (doc && !inline_.m_info.m_strListStyleImage.isEmpty())
          doc->addToImgCSSResSet(&inline_, doc->baseURL);
        if (doc && !inline_.m_info.m_strBackgroundImage.isEmpty())
          doc->addToImgCSSResSet(&inline_, doc->baseURL);
        _StyleResolver::setCSSstyle(style, &inline_);
      }
      pos = end + 1;
    }
    if (doc && style && style->m_info.m_nZIndex != 0) doc->addToZindex(this);
  }

  _Style* head() const { return doc ? doc->chain.getHead() : nullptr; }
  _Style* rule(int kind, int key = 0) {
    return _StyleResolver::getCSSstyle(head(), tagID, id, cls, kind, key);
  }
  void apply(int kind) { _StyleResolver::setCSSstyle(style, rule(kind)); }
  void enclose(const ElementStandIn& outer) { _StyleResolver::copyStyleTo(style, outer.style.get()); }

  DocumentStandIn* doc;
  int tagID;
  String id;
  String cls;
  std::unique_ptr<_Style> style;
};
