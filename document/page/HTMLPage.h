// The page object of one loaded HTML text: it owns the element tree, the
// rule chain (the base's m_styleChain), the element lists, the two image
// sets, the focus state and the page's script context; it parses the text,
// lays the page out, paints it off-screen and answers the view. The pages of
// frames and inline frames name the page around them; the top page keeps
// the count of views that it and the pages inside it have made.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "document/images/ImageSets.h"
#include "document/page/PageMemory.h"
#include "document/focus/PageFocus.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/UntrustedRefusal.h"
#include "layout/tree/ViewSlots.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/core/Message.h"
#include "toolkit/draw/ViewPort.h"

class _HTMLPage;
class _ImageRes;
class _TagFORM;
class _TagFORMFIELD;
class _TagIMG;
class _TagMAP;
class PaintPort;
struct _DrawInfor;
struct _FrameInfo;

// What the view turned into HTML before making the page: such pages are
// never trusted.
enum class PageKind : uint8_t { Html, Text, Image, Feed };

class _HTMLPage : public _HTMLDocument, public _PageFocus {
 public:
  // Content kinds.
  static constexpr uint8_t kKindUndecided = 255;
  static constexpr uint8_t kKindBody = 2;
  static constexpr uint8_t kKindFrameset = 80;

  _HTMLPage(_HtmlView* view, const String& text, const String& url, const String& contentType,
            _HTMLPage* outer = nullptr, PageKind kind = PageKind::Html);
  ~_HTMLPage() override;
  _HTMLPage(const _HTMLPage&) = delete;
  _HTMLPage& operator=(const _HTMLPage&) = delete;

  // --- life, parse drive, layout and paint (page/) ---
  void parse();
  long setXctID(long id);
  long getXctID() const override { return m_lXctID; }
  int setWidth(long width);
  int layout();
  long layoutBody(long x, long y, long& width);
  int getBodyDefaultFontSize() const;
  int getBodyDefaultAlign() const;
  void drawPaintport(PaintPort* port, int width, int height);
  long getMarqueeTimeout() const;
  void drawMarquee(zelRect& visible, zelHVIEW window, bool shown = true);
  bool hasCtrl() const;
  void moveCtrl(long x, long y, const zelRect& visible);
  void addToZindex(int z) override;
  const long* pZindex() const override;
  int nZindex() const override { return static_cast<int>(m_zindex.size()); }
  void sortZindex();
  // Inside a parse, a tree that holds a node a running parser still fills
  // is taken off the lists and kept, its tables' captions with it, until
  // the last parse ends; it is then freed with what the parsers added to it.
  void removeTagTree(_Tag* first) override;
  void parsesEnded() override;
  static void removeList(_ObList& list);
  String getTarget() const { return m_strBaseTarget; }
  int isValidTag(const void* element, int kind) const;
  // The element of that number (m_nNumber) in the list isValidTag reads
  // for kind; null when none. What waits in a queue names an element so.
  _TagBeh* listedElement(intptr_t number, int kind) const;
  int appendToParser(const String& text);
  void createImgLogo() override;
  static void removeImgLogo();
  int createEmbed();
  void createHtmlOBJ();
  _HTMLParser* newParser() override;
  bool isTrusted() const override { return m_fTrusted; }
  // A view slot of the top page: false past kMaxPageViews in all or
  // kMaxViewDepth pages deep (the element then prints reportViewLimit).
  bool takeViewSlot() override;
  void giveBackViewSlot() override;
  bool memoryAllowsFrame(const char* what) override;
  // The memory bound of the top page and its frames (shared by them).
  const std::shared_ptr<PageMemory>& memory() const { return m_pMemory; }
  // A node a parse of this page made or added text to: its storage, its
  // element, attributes and text count with the page from now on (what
  // changed since it was last counted).
  void countNode(_Tag* node);
  // What a script gave one of this page's elements to keep (a field's
  // value, a picture's address): bytes count with its node from now on, in
  // place of an earlier one's. False, nothing counted, when that would pass
  // the memory bound (the element is then to keep nothing new).
  bool chargeScriptCopy(_TagBeh* element, size_t bytes);
  // Asked by a running parse of this page every few hundred tokens: what
  // was counted is charged to the memory bound, and false (once with the
  // line that says so) stops the parse, the page keeping what was read.
  // inserted: markup a script inserts, not the page's own text.
  bool parseMayGoOn(bool inserted);
  _HTMLPage* outerPage() const { return m_pOuter; }
  // The page's view was let go while one of its messages was handled (its
  // frame went while the page was read, or its script waited in a box):
  // the page no longer reaches the pages around it, which may go first,
  // and its parse reads no further.
  void leaveOuterPage() {
    m_pOuter = nullptr;
    m_fLeftAlone = true;
  }
  bool leftAlone() const { return m_fLeftAlone; }
  _HTMLPage* topPage();
  int depth() const { return m_nDepth; }
  PageKind pageKind() const { return m_nPageKind; }

  // --- frames of a frameset page and inline frames (frames/) ---
  _FrameInfo* initFrameset(long left, long top, long right, long bottom);
  void getFrameInfo(long left, long top, long right, long bottom);
  void FrameAnalysis(_Tag* set, _FrameInfo* node, long left, long top, long width, long height, long level);
  int createFrame(_HtmlView* view);
  int drawFrame(_FrameInfo* node, _HtmlView* view);
  void createIFrame(_HtmlView* view);
  zelHVIEW getTargetHandle(const String& name);
  zelHVIEW getTargetHandle(_FrameInfo* node, const String& name);
  int linkTarget(long xct, const String& target, const String& href);
  int linkFrame(long xct, _FrameInfo* node, const String& target, const String& url);
  void stop();
  void stop(_FrameInfo* node);
  void loadFrameImage(long xct);
  void loadFrameImage(long xct, _FrameInfo* node);
  void loadIframeImage(long xct);
  void m_fxnSetFrameRePosSize();
  void m_fxnSetFrameRePosSize(_FrameInfo* node);
  void m_fxnSetFrameReLayout();
  void m_fxnSetFrameReLayout(_FrameInfo* node);

  // --- lookups, forms and image maps (lookup/) ---
  Point getPos(const String& url);
  _TagBeh* getTagObjById(const char* id);
  _TagFORM* getFormsByName(const char* name);
  _TagBeh* getFormFieldByName(_TagBeh* form, const char* name);
  _ObList& getTagFormList() { return m_formList; }
  String getHyperLink(_TagBeh* element, const Point& point);
  String getHyperLinkAt(const Point& point);
  int findTagOfID(_Tag* node);
  int findTagOfIDName(_Tag* node);
  int findNearTagHasData(_Tag* node);
  void delTagFormFromTree(_TagFORM* form);
  void defTagFormfieldFromTree(_TagFORMFIELD* field);
  void delTagImgFromTree(_TagIMG* img);
  void tagImgLinkToMap(_TagIMG* img);
  void tagMapLinkByImg(_TagMAP* map);

  // --- image resource sets (images/) ---
  void addToImgResSet(_TagBeh* element) override;
  void addToImgCSSResSet(_Style* rule, const String& base) override;
  _ImageRes* addVTagBehImage(_TagBeh* element);
  int loadVTagBehImage(_ImageRes* res, void* notifyTarget);
  int loadViewImage(long xctID, void* notifyTarget);
  int loadRawImage(long xctID, _ImageRes* res);
  // A removed element leaves the users of every resource it shows (its
  // backgrounds, its style's pictures); a resource left without users and
  // without a running load goes.
  void forgetPictureUser(_TagBeh* element);
  // The page's tag on its loader jobs (cancelled when the page goes).
  long m_lClientTag;

  // --- focus and hit tests (focus/): the moves, regions, outline and hit
  // test come from _PageFocus; the page answers what they ask of it ---
  _Tag* focusRoot() const override { return m_pRootTag; }
  bool isBodyPage() const override { return m_nContentKind == kKindBody; }
  long focusPageWidth() const override { return m_lLayoutWidth; }
  long focusPageHeight() const override { return m_lLayoutHeight; }
  // A modal box in front of the pages keeps the input focus.
  bool browserInBackground() const override;
  _Tag*& foundTag() override { return m_pFoundTag; }

  // Fields. The base holds the rule chain (m_styleChain: head and tail are
  // the chain's first and last rule), the running parsers, the view, the
  // layout request, the base URL, the meta record, BODY, the positioned
  // boxes' extents of a pass (m_lExtraRight, m_lExtraBottom), the focus,
  // form field, form, IMG and MAP lists, the page image set and the node
  // lists of inline frames (m_iframeList), EMBED, VIDEO and BGSOUND
  // (m_embedList), OBJECT (m_objectList) and MARQUEE (m_tagMarqueeList);
  // _PageFocus the focus rectangle, both focus pointers, the rebuild request
  // and the hit point.
  _FrameInfo* m_pFrameRoot = nullptr;
  String m_strSource;
  String m_strURL;
  String m_strTitle;
  String m_strBaseTarget;
  String m_strContentType;
  void* m_hWindow = nullptr;
  long m_lWidth = 0;
  long m_lLayoutHeight = 0;
  long m_lLayoutWidth = 0;
  _Tag* m_pRootTag = nullptr;
  uint8_t m_nContentKind = kKindUndecided;
  _ObList m_imgCSSResSet;    // owned
  long m_lXctID = 0;
  String m_strSearchKey;
  _Tag* m_pFoundTag = nullptr;
  uint8_t m_fDying = 0;

 private:
  static bool decideTrust(const String& url, _HTMLPage* outer, PageKind kind);
  // Brings the memory bound's charge for this page to what its tree and
  // layout now count.
  void chargeCounted();
  // A frame is made only while this much more fits the bound.
  static constexpr size_t kFrameRoom = size_t{1} << 20;
  ImageLoadOrigin imageOrigin() const;
  void forgetElement(_Tag* node, _TagBeh* element);
  // What a removal inside a parse keeps: each tree (the chain removed, or
  // a caption of a table in it) that holds a node a running parser still
  // fills, or that lies in a kept table, with its nodes in walk order.
  // Worked out before the removal changes anything.
  struct RemovalPlan {
    std::vector<std::pair<const _Tag*, std::vector<_Tag*>>> kept;
    const std::vector<_Tag*>* keptNodes(const _Tag* first) const;
  };
  RemovalPlan planRemoval(_Tag* first);
  // Takes the chain at first off the lists; frees it now, or when the last
  // parse ends when the plan keeps it. Allocates nothing and never fails:
  // a removal stopped part way would leave freed nodes in the tree.
  void removeTree(_Tag* first, const RemovalPlan& plan) noexcept;

  _HTMLPage* m_pOuter;
  PageKind m_nPageKind;
  bool m_fTrusted;
  int m_nDepth;
  // Views made by this page and the pages inside it (kept on the top page).
  _ViewSlots m_viewSlots;
  std::shared_ptr<PageMemory> m_pMemory;
  // What this page's nodes count (their m_nCounted), and what the bound
  // holds for the page's tree and layout (its pictures' resources hold
  // theirs).
  size_t m_nTreeBytes = 0;
  size_t m_nChargedBytes = 0;
  bool m_fParseCut = false;
  bool m_fLeftAlone = false;
  bool m_fInsertCut = false;
  // The distinct z-index values with 0 among them once any is set; the
  // array the TD and DIV drawing read, refreshed when a value came.
  std::set<long> m_zindex;
  mutable std::vector<long> m_zindexArray;
  mutable bool m_fZindexChanged = false;
  // Trees removed inside a parse that held its nodes, freed when it ends.
  std::vector<_Tag*> m_keptTrees;
};

// -1, 0 or 1 for two 32-bit values, ascending.
int compareZindex(const void* a, const void* b);
