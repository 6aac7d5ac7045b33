// Builds page trees for the layout tests the way the document's parser does:
// node, behaviour, copyStyleTo on the open elements (oldest first, the new
// one last), closing nodes after flat content and after containers, and the
// line-break marks of block-level elements. Containers nest their content
// (a DIV behind a placeholder child, with a style stack of its own);
// deeper than kMaxTreeDepth containers, start tags become neutral nodes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "layout/tree/ElementFactory.h"
#include "layout/tree/HTMLDocument.h"
#include "layout/tree/Tag.h"
#include "layout/tree/TagBeh.h"

class TestDocument;
class _TagFORM;
class _TagBODY;
class _TagFrameBeh;

// Makes the behaviour of a new element; null for the standard classes.
using BehFactory = std::function<_TagBeh*(int id, _Tag* node, _HTMLDocument* doc)>;

class TreeBuilder {
 public:
  // New nodes become the children of insertAt (depth counts from depth).
  // Without focus stops, links built here never join the focus list (a
  // table caption's content).
  TreeBuilder(_HTMLDocument* doc, _Tag* insertAt, int depth = 0, bool focusStops = true);

  // A flat element: its content follows it up to its closing node.
  _TagBeh* open(int id, const char* attr = "", const char* text = "");
  // A container (DIV, MARQUEE, TD, lists): its content is its child chain.
  _TagBeh* openContainer(int id, const char* attr = "", const char* text = "");
  // An element without content or closing node (BR, IMG).
  _TagBeh* single(int id, const char* attr = "", const char* text = "");
  // SELECT or TEXTAREA: its raw content (up to its end tag) is the node's
  // text when the element is made; a plain follower node carries the text
  // after the end tag.
  _TagBeh* rawField(int id, const char* raw, const char* attr = "", const char* after = "");
  // IFRAME, EMBED, OBJECT, VIDEO, APPLET or BGSOUND as the parser makes
  // them: OBJECT with its raw content as the node's text, the element on
  // the document's list; after IFRAME an end node, after the others a bare
  // node (no behaviour) that carries the text after it unshown.
  _TagBeh* embedded(int id, const char* attr = "", const char* raw = "", const char* after = "");
  // Closes the newest open element of the id; the text follows the closing
  // tag. Nothing when none is open.
  _Tag* close(int id, const char* text = "");
  // A BODY start tag: the first gives the document's BODY its attributes, a
  // later one is merged into it. Null when the document has no BODY.
  _TagBODY* body(const char* attr);
  // A FRAMESET (the records after it are its children until endFrameset) or
  // a FRAME: a node with its parsed record in the slot.
  _TagFrameBeh* frameRecord(int id, const char* attr = "");
  void endFrameset();
  // Text after the last node (or the insertion point's own text).
  void text(const char* text);
  // Closes what is still open, as the parser does at the end of its input.
  void finish();

  // Tables as the parser nests them: a row ends the open cell and row of
  // the newest table, a cell the open cell of the newest row; their end
  // tags make no node. A cell gets its row, the row's class and its
  // background registered; a TH is bold and centred before its attributes
  // are read again.
  _TagBeh* row(const char* attr = "");
  _TagBeh* cell(int id, const char* attr = "", const char* text = "");
  // Ends the newest open element of the id without a closing node.
  void end(int id);
  // The newest open table's CAPTION node (its placeholder first); content
  // goes in with a builder on it without focus stops. Null when that table
  // holds a caption already or no table is open.
  _Tag* caption(const char* attr = "");

  void setFactory(BehFactory f) { m_factory = std::move(f); }
  _Tag* lastNode() const { return m_last; }
  int depth() const { return m_depth + static_cast<int>(m_levels.size()) - 1; }

 private:
  struct Level {
    _Tag* parent;
    _Tag* last;
    size_t openAtStart;
    size_t styleFrom;  // the first open element that passes its style inward
  };
  _Tag* append(int id, const char* attr, const char* text);
  _TagBeh* makeBeh(int id, _Tag* node);
  // copyStyleTo of the open elements of the current context, oldest first.
  void applyStyleStack(_TagBeh* b);
  _TagBeh* makeImageElement(int id, _Tag* node);
  _Tag* appendClosing(int id, const char* text);
  // Forms and fields as the parser joins them: a FORM becomes the open form
  // and joins the document's forms; a field joins the open form, then the
  // document's fields and, when it can take the focus, the focus list.
  void joinForms(_TagBeh* b);
  _Tag* closeAt(size_t index, const char* text, bool withNode = true);
  void linkTableElement(_TagBeh* b);
  long newestOpen(int id) const;
  // A MARQUEE: joins the document's marquees; its content follows a
  // placeholder child.
  _TagBeh* openMarquee(_TagBeh* marquee, const char* text);
  // copyStyleTo of the innermost open MARQUEE, whatever context it is in.
  void applyOpenMarquee(_TagBeh* b);

  _HTMLDocument* m_doc;
  int m_depth;
  std::vector<Level> m_levels;
  std::vector<_TagBeh*> m_open;  // open elements, oldest first
  _Tag* m_last = nullptr;
  BehFactory m_factory;
  bool m_bodySeen = false;
  _TagFORM* m_openForm = nullptr;
  bool m_focusStops = true;
};

