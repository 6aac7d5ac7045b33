// The page's tree builder: reads markup token by token and builds the
// element tree under an insertion node, gives each kept element its
// behaviour, fills the page's element lists, applies the style stack, reads
// the head directives and style sheets and runs the page's scripts inside
// the parse. One builder makes one tree and is deleted afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "layout/css/StyleInfo.h"
#include "layout/tree/HTMLDocument.h"
#include "webbase/markup/HTMLSourStream.h"
#include "webbase/markup/TagInfor.h"
#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

class _HTMLPage;
class _Tag;
class _TagBeh;
class _TagFORM;
class _TagMAP;
class _HTTPPackage;
struct _FilePackage;

// One parse context: the document level, a DIV's content, a table cell's or
// a caption's. The lists hold nodes, newest first; nothing is owned.
class _ParserData : public _Object {
 public:
  _ParserData() = default;
  ~_ParserData() override;
  _ParserData(const _ParserData&) = delete;
  _ParserData& operator=(const _ParserData&) = delete;

  _ObList m_openTags;      // the style stack
  _ObList m_openLists;     // open lists and list items
  _ObList m_openMarquees;
  _Tag* m_pOwner = nullptr;         // the DIV whose content this is
  _Tag* m_pTable = nullptr;         // the table read in this context
  _Tag* m_pTableInsert = nullptr;   // the node in front of that table
  // Container levels above this context's content (the layout walks
  // containers recursively, so their depth is bounded).
  int m_nDepth = 0;
  // Open elements with a behaviour that pass their style (at most
  // kMaxStyleStack; further style start tags become neutral nodes).
  int m_nOpenStyled = 0;
  // Entries of the open lists and open marquees.
  int m_nOpenLists = 0;
  int m_nOpenMarquees = 0;
};

struct MediaView;

class _HTMLTreeBuilder : public _HTMLParser {
 public:
  // Open elements per context that pass their style on.
  static constexpr int kMaxStyleStack = 256;
  // FRAMESETs open at once; deeper ones are read as nothing.
  static constexpr size_t kMaxFramesetDepth = 32;
  // Counts style copies: called for each copyStyleTo the stack makes (tests).
  using CopyStyleHook = void (*)(const _TagBeh* from, const _TagBeh* to);
  static CopyStyleHook s_copyStyleHook;

  explicit _HTMLTreeBuilder(_HTMLPage* doc);
  ~_HTMLTreeBuilder() override;
  _HTMLTreeBuilder(const _HTMLTreeBuilder&) = delete;
  _HTMLTreeBuilder& operator=(const _HTMLTreeBuilder&) = delete;

  // --- the parse loop, element groups and style stack (parser/) ---
  void initParse(const String& text, _Tag* insertAt) override;
  void parse() override;
  int append(const String& text) override;
  void addHeldNodes(std::unordered_set<const _Tag*>& held) const override;
  void uninitParse();

  void addTag();
  // The current node becomes an end node (tag id 255, no attributes, a
  // plain behaviour) that records closedId when it is not 0.
  void makeEndNode(int closedId = 0);
  // A start tag of id 255 without attributes added behind the current node
  // as its first child, with a plain behaviour.
  _Tag* addPlaceholder();
  // A node without behaviour behind the current node: the text up to the
  // next tag is kept and not laid out.
  void addBareNode();
  void parseFlow();
  void parseBody();
  void parseInline();
  void parseBlock();
  void parseDivStart();
  void parseDivEnd();
  // Reads the raw content up to the end tag into the token's text; false
  // (text emptied, parse done) when the end tag is missing.
  bool readRawText(const char* endTag, long length, bool script);
  void setStyle(_TagBeh* behaviour);
  _Tag* getMarqueeTag();
  void setCloseTag_StyleStack();
  // Pushes a new context (its content one or more levels deeper) and pops
  // back to the saved one.
  void pushContext(_Tag* owner, int levels);
  void popContext();
  // Container levels at the current node.
  int currentDepth() const;
  bool openList(_Tag* node);
  // Pushes the node on the open elements of the current context; false when
  // the style stack is full (the node then becomes a neutral node).
  bool pushOpenTag(_Tag* node);
  // Takes the newest open element of the id off the style stack; its end
  // node becomes the current node. Null when none is open.
  _Tag* closeOpenTag(int id);

  // --- lists, tables, form controls and special elements (parser/) ---
  void parseList();
  void parseListCell();
  void parseFormCtrl();
  void parseSpecial();
  void parseArea();
  void parseTable();
  void parseTR();
  void parseCaption();
  void addNonlegalToTable();
  // The frameset reader: until frames are built, the page becomes a
  // frameset page without a tree and the parse ends.
  void parseFrame();
  // A FRAMESET or FRAME node of the current token with its record.
  _Tag* frameNode();

  // --- head directives, style sheets and page scripts (head/) ---
  void parseHead();
  void parseBase();
  void parseMeta();
  void parseLink();
  void parseCSS();
  void parseCSS(String& text);
  // What media queries weigh: the size of the page's view.
  MediaView mediaView() const;
  void addStyle(int kind);
  // A SCRIPT whose content is the token's text and whose attributes are the
  // token's: runs the inline text or fetches and runs its SRC.
  void parseScript();

  // Fields.
  _HTMLPage* m_pDoc;
  _StyleInfo m_styleInfo;   // the rule in progress
  _TagInfor m_tag;          // the current token
  std::unique_ptr<_HTMLSourStream> m_pSource;
  std::unique_ptr<_ParserData> m_pData;
  std::vector<std::unique_ptr<_ParserData>> m_savedData;  // oldest first
  _Tag* m_pCurTag = nullptr;
  _TagFORM* m_pOpenForm = nullptr;
  _TagMAP* m_pOpenMap = nullptr;
  String m_strSheetURL;
  uint8_t m_fNextIsChild = 0;
  uint8_t m_fDone = 0;
  // The tokens read: every kMemoryCheckEvery tokens the page is asked
  // whether its memory bound lets the parse go on. Markup inserted into an
  // element is told apart from the page's own text.
  static constexpr unsigned kMemoryCheckEvery = 256;
  unsigned m_nTokens = 0;
  bool m_fInserted = false;

  // The open form or map goes when a removal takes its node.
  void forgetRemoved(_Tag* first);

 private:
  // A node a builder function keeps in a local variable while it reads
  // further tokens (scripts among them) counts as held for that time.
  class HeldLocal {
   public:
    HeldLocal(_HTMLTreeBuilder& builder, _Tag* const& node) : m_builder(builder) {
      builder.m_heldLocals.push_back(&node);
    }
    ~HeldLocal() { m_builder.m_heldLocals.pop_back(); }
    HeldLocal(const HeldLocal&) = delete;
    HeldLocal& operator=(const HeldLocal&) = delete;

   private:
    _HTMLTreeBuilder& m_builder;
  };

  bool readToken();
  void uninitContexts();
  // Moves the node alone (what follows it stays) behind the target.
  static void moveAfter(_Tag* node, _Tag* target);
  static void makeFirstChild(_Tag* node, _Tag* parent);
  // Text belongs to the node before it (and counts with the page).
  void appendText(_Tag* node, const String& text);
  bool readRawContent(const char* endTag, long length);
  bool skipRawContent(const char* endTag, long length);
  void parseBodyStart();
  void openStyleElement();
  void closeContextsTo(size_t level);
  // Tables.
  void setUpTable();
  void endTable(bool startTag);
  void linkRow(_Tag* row, _Tag*& previous);
  void parseCell(_Tag*& previousCell, _Tag* row);

  _Tag* m_pInsert = nullptr;   // the insertion node of this parse
  // Saved contexts below the table being read: a DIV among its rows never
  // leaves the table's own context.
  size_t m_nTableLevel = 0;
  std::vector<_Tag* const*> m_heldLocals;
};

// Position of the newest node of the id in the list, or null.
_ListNode* findOpenTag(int id, _ObList* openNodes);
// Makes and stores the behaviour of the node (inline, phrase and
// embedded elements, the headings, CENTER, ADDRESS; 255 a plain one).
void createInlineBehaviour(_Tag* node, _HTMLDocument* doc);
void createListBehaviour(_Tag* node, _HTMLDocument* doc);
void createListItemBehaviour(_Tag* node, _HTMLDocument* doc);

// Fetched sheets and scripts (head/).
void parseCSSDocument(_HTMLDocument* doc, long package, long kind);
void getCSSFileCallBack(void* doc, _FilePackage* package);
void getCSSHTTPCallBack(void* doc, _HTTPPackage* package);
void getScriptHTTPCallBack(void* doc, _HTTPPackage* package);
void getScriptFileCallBack(void* doc, _FilePackage* package);
// Drops leading blanks, tabs, CR and LF in place.
void trimLeftBlanks(String& text);
