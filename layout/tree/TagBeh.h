// The behaviour of one element: its effective style, font, id and class, the
// pieces of its last layout, its link and marquee context. Every element
// class derives from it and keeps the order of its virtual operations;
// subclasses add theirs after highLight.
#pragma once

#include <cstdint>
#include <memory>

#include "layout/css/Style.h"
#include "layout/font/HTMLFont.h"
#include "layout/text/TextOfTag.h"
#include "layout/tree/Tag.h"
#include "layout/tree/TextObj.h"
#include "toolkit/core/Geometry.h"
#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

class _HTMLDocument;
class _LayoutStatus;
class _GetWidthStatus;
struct _DrawInfor;
class _TagA;
class _TagMARQUEE;
class _ImageRes;

// Alignments of m_nAlign and the layout states.
enum : uint8_t { kAlignNone = 0, kAlignLeft = 1, kAlignRight = 2, kAlignCenter = 3 };

class _TagBeh : public _Object {
 public:
  _TagBeh(_Tag* tag, _HTMLDocument* doc);
  _TagBeh(const _TagBeh&) = delete;
  _TagBeh& operator=(const _TagBeh&) = delete;

  ~_TagBeh() override;
  virtual void initLayOut();
  virtual int layoutToCL(_LayoutStatus* s);
  virtual void layoutToEnd(_LayoutStatus* s);
  virtual void layoutToWidth(_LayoutStatus* s, long width);
  virtual void reInitLayoutStatus(_LayoutStatus* s, long height);
  virtual int isLastData() const;
  virtual int curHasData() const;
  virtual long getCurDataWidth() const;
  virtual long getCurDataBottom() const;
  virtual long getCurDataTop() const;
  virtual void curDataMoveY(long dy);
  virtual int addToDataList(_LayoutStatus* s, long x, long bottom);
  virtual void move(const Point& d);
  virtual void getNextLineWidth_init();
  virtual int getNextLineWidth(char level);
  virtual long getContentMinWidth(char level);
  virtual long getContentMaxWidth(char level);
  virtual void draw(_DrawInfor* info);
  virtual int pointIn(const Point& p);
  virtual int searchFocusRegion(zelRect& rect);
  virtual int drawFocusRegion(_DrawInfor* info, bool show);
  virtual int restoreFocusRegion(_DrawInfor* info);
  virtual void copyStyleTo(_TagBeh* inner);
  virtual long getParaBefore();
  virtual long getParaAfter();
  virtual long getIndent();
  virtual int hasData() const;
  virtual Point getLeftTop() const;
  virtual void layout(_LayoutStatus* s);
  virtual void layoutBlock(_LayoutStatus* s);
  virtual void computeWidth(_GetWidthStatus* w);
  // Border widths per side, then colours top, left, right, bottom.
  virtual void drawBorder(void* port, zelRect* box, int left, int top, int right, int bottom, unsigned long cTop,
                          unsigned long cLeft, unsigned long cRight, unsigned long cBottom);
  virtual void drawBorderMemDC(void* port, zelRect* box, int left, int top, int right, int bottom,
                               unsigned long cTop, unsigned long cLeft, unsigned long cRight, unsigned long cBottom);
  virtual void highLight(_DrawInfor* info);

  // Focus outline around any box (paintFocusRect: into the paint port).
  void drawFocusRect(_DrawInfor* info, int x, int y, int width, int height, int show);
  void paintFocusRect(_DrawInfor* info, int x, int y, int width, int height, int show);
  // A background picture over rect (page coordinates): 1 when drawn.
  int drawBackImage(_DrawInfor* info, const zelRect& rect, _ImageRes* image, int repeat, long position);
  int drawBackImage(_DrawInfor* info, const zelRect& rect, _ImageRes* image) {
    return drawBackImage(info, rect, image, 1, 0);
  }

  void parseAttribute();
  // The link target of the enclosing anchor; empty outside links.
  String getHref() const;
  void setInnerHTML(const char* markup);
  void remoteTextList();
  void movePosition(const Point& d);

  // Width pass.
  int changeLineForMin(_GetWidthStatus* w);
  int changeLineForMaxMin(_GetWidthStatus* w);
  void computeContentWidth(_GetWidthStatus* w);
  void computeWidthOfTree(_GetWidthStatus* w);

  // Line layout.
  void layoutNode(_LayoutStatus* s);
  void layoutNormal(_LayoutStatus* s);
  void layoutNonBreak(_LayoutStatus* s);
  void layoutPreformat(_LayoutStatus* s);
  // The element's text after its inline box of width `box`, in `space`: the
  // words that fit beside the box, or none when the box leaves no room for
  // the first word, which then waits for the next line with the rest.
  void layoutBesideBox(_LayoutStatus* s, long space, long box);
  void makeLine(_LayoutStatus* s);
  long makeLineContent(_LayoutStatus* s, long x, long y, _ObList* line);
  // Lays out the floats waiting for the next line, each once at the left
  // alignment, up to this element itself and while the line stays empty.
  void placePendingFloats(_LayoutStatus* s);
  // Ends the last line of a layout area and places what still waits for a
  // line (floats, and the text placed with them).
  void closeLastLine(_LayoutStatus* s);

  // The style hides the element (display none or visibility hidden).
  bool styleHidden() const;
  bool isNeutral() const { return m_pTag && m_pTag->m_nID == kNeutralTag; }
  int tagID() const { return m_pTag ? m_pTag->m_nID : kNeutralTag; }
  // Applies the style's size, bold and italic to the font; the word gap to
  // the node text and the slice.
  void applyStyleToFont();
  void applyWordSpacing();

  String m_strStyle;
  std::unique_ptr<_Style> m_pStyle;
  _Tag* m_pTag = nullptr;
  _HTMLDocument* m_pDoc = nullptr;
  _ObList m_dataList;
  _TextObj* m_pCurData = nullptr;
  _TagA* m_pLink = nullptr;
  _TagMARQUEE* m_pMarquee = nullptr;
  _Tag* m_pCloseTag = nullptr;
  int m_nCloseID = 0;
  String m_strID;
  String m_strClass;
  uint8_t m_fNoBreak = 0;
  uint8_t m_fPreformat = 0;
  uint8_t m_nAlign = 0;
  _TextOfTag m_curDataText;
  long m_lTextPos = 0;
  long m_lCurDataWidth = 0;
  uint8_t m_fPositioned = 0;
  uint8_t m_fVisible = 1;
  _HTMLFont m_font;
  void* m_pJSObject = nullptr;
  // What the element keeps of a script's text (a field's value, a
  // picture's address), counted with its node.
  uint32_t m_nScriptBytes = 0;
  // A number no other element of this run has had: messages that wait in a
  // queue name the element by it (its widget id, a script's focus), since a
  // later page's element may take a removed one's address.
  const intptr_t m_nNumber;
};

// Depth limit of the tree: deeper start tags become neutral nodes.
constexpr int kMaxTreeDepth = 256;

// Elements of the tree at top (walked from its first node) that keep their
// link or marquee in the chain at first, about to be deleted, forget it.
void forgetLinksInto(_Tag* top, _Tag* first);
