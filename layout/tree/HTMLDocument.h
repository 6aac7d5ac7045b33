// The page object and the tree builder as the elements see them: the fields
// they read, the registries they add to and the tree removal. The document
// library derives the real ones; the layout tests a stand-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "layout/css/StyleChain.h"
#include "layout/css/StyleSheetReader.h"
#include "layout/tree/MetaInfor.h"
#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

class _Tag;
class _TagBeh;
class _TagBODY;
class _HtmlView;

// Builds the nodes of markup as the children of an insertion point.
class _HTMLParser : public _Object {
 public:
  ~_HTMLParser() override = default;
  virtual void initParse(const String& text, _Tag* insertAt) = 0;
  virtual void parse() = 0;
  // Appends text to the running parse's token stream; the stream's result.
  virtual int append(const String& text) = 0;
  // Adds the nodes this parse still holds to fill or link later (its
  // insertion point, the node it fills, its open elements): a script run
  // inside the parse may remove them, and they must outlive it.
  virtual void addHeldNodes(std::unordered_set<const _Tag*>& held) const { (void)held; }
};

class _HTMLDocument : public _CSSImageRegistry {
 public:
  ~_HTMLDocument() override = default;

  // Page-load transaction id of the document.
  virtual long getXctID() const = 0;
  // Deletes the chain that starts at first with every child and behaviour,
  // taking each element off the document's lists first; null does nothing.
  virtual void removeTagTree(_Tag* first) = 0;
  virtual void addToZindex(int z) = 0;
  virtual const long* pZindex() const = 0;
  virtual int nZindex() const = 0;
  virtual void addToImgResSet(_TagBeh* element) = 0;
  virtual void createImgLogo() = 0;
  // A new tree builder for this document, owned by the caller.
  virtual _HTMLParser* newParser() = 0;
  // A trusted page: a file page in one of the box's page folders, reached
  // without "." or ".." or a symbolic link, in trusted frames only. Only
  // trusted pages get setup forms, setting values and file uploads.
  virtual bool isTrusted() const = 0;
  // A slot of the top page's views for a view this document's element is
  // about to make (false: the page holds all it may, or this document lies
  // too deep); each slot taken is given back when its view goes.
  virtual bool takeViewSlot() = 0;
  virtual void giveBackViewSlot() = 0;
  // Whether the page's memory bound leaves room for one more frame's page;
  // when not, the line "page memory bound reached, not shown: " and what
  // is printed and the element shows nothing.
  virtual bool memoryAllowsFrame(const char* what) {
    (void)what;
    return true;
  }

  // A parse of this document (the page's own, or an element's new inner
  // HTML with what follows it) for the scope's life. Scripts run inside a
  // parse; a tree they remove that holds a node a running parser still
  // fills is kept, off the lists, until the last scope ends.
  class ParseScope {
   public:
    explicit ParseScope(_HTMLDocument& doc) : m_doc(doc) { ++doc.m_nRunningParses; }
    ~ParseScope() {
      if (--m_doc.m_nRunningParses == 0) m_doc.parsesEnded();
    }
    ParseScope(const ParseScope&) = delete;
    ParseScope& operator=(const ParseScope&) = delete;

   private:
    _HTMLDocument& m_doc;
  };
  // A parser listed among the running ones for the scope's life and
  // deleted with it, also when an allocation fails inside its parse.
  class RunningParser {
   public:
    RunningParser(_HTMLDocument& doc, _HTMLParser* parser) : m_doc(doc), m_parser(parser) {
      if (m_parser) m_doc.m_parserList.addHead(m_parser.get());
    }
    ~RunningParser() {
      if (m_parser) m_doc.m_parserList.removeEveryObj(m_parser.get());
    }
    RunningParser(const RunningParser&) = delete;
    RunningParser& operator=(const RunningParser&) = delete;
    _HTMLParser* get() const { return m_parser.get(); }

   private:
    _HTMLDocument& m_doc;
    std::unique_ptr<_HTMLParser> m_parser;
  };
  // The last parse scope ended: trees kept for it may go.
  virtual void parsesEnded() {}
  int m_nRunningParses = 0;

  void* m_pJSContext = nullptr;
  _StyleChain m_styleChain;
  _ObList m_parserList;  // running parsers, newest first; not owned
  _HtmlView* m_pView = nullptr;
  uint8_t m_fNeedLayout = 0;
  String m_strBaseURL;
  _MetaInfor m_metaInfo;
  _TagBODY* m_pBody = nullptr;
  long m_lExtraRight = 0;
  long m_lExtraBottom = 0;
  _ObList m_focusList;
  _ObList m_formFieldList;
  _ObList m_formList;
  void* m_hImageLogo = nullptr;
  // The page image set (resources owned by the document), the IMG and MAP
  // behaviours in document order.
  _ObList m_imgResSet;
  _ObList m_tagImgList;
  _ObList m_tagMapList;
  // Nodes of the inline frames, of EMBED, VIDEO and BGSOUND, and of OBJECT,
  // in document order (not owned).
  _ObList m_iframeList;
  _ObList m_embedList;
  _ObList m_objectList;
  // The MARQUEE nodes the marquee timer walks, in document order; and the
  // pixels their content and background ports hold together.
  _ObList m_tagMarqueeList;
  size_t m_nMarqueePixels = 0;
  // What the laid-out pieces of the document's elements keep, counted as
  // they are made and freed.
  size_t m_nLayoutBytes = 0;
};
