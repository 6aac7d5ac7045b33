// Which document rules style an element and how they reach its own record.
// An element is described by what matching needs: the rule chain's head
// (null without a document), its tag id, its id and class texts and its own
// record, which it owns. The element behaviour applies, in this order, the
// tag rule, then the id, class and inline-style rules in the order the
// attributes stand in its start tag, then the records of the elements that
// enclose it; the first record to set a property keeps it.
#pragma once

#include <memory>

#include "layout/css/Style.h"
#include "layout/font/HTMLFont.h"
#include "webbase/text/String.h"

class _StyleResolver {
 public:
  // The rule of the given selector kind (1 tag, 2 link state of A, 4 class, 8
  // id) and link state key that matches the element, or null. Rules naming
  // the tag win over rules that do not; an id rule is marked as handed out.
  static _Style* getCSSstyle(_Style* head, int tagID, const String& id, const String& cls, int kind, int key);
  // Merges a matched rule into the element's record, making the record as a
  // copy of the rule when there is none yet.
  static void setCSSstyle(std::unique_ptr<_Style>& own, const _Style* rule);
  // Merges an enclosing element's record (never its position or box offsets).
  static void copyStyleTo(std::unique_ptr<_Style>& own, const _Style* outer);
  // The first rule for the element's tag whose class or id text is name.
  static _Style* getInheritCSSstyle(_Style* head, int tagID, const String& name);

  // At the start of each layout step: size level (clamped to 1..12), bold and
  // italic; flags are only ever added.
  static void applyToFont(const _Style* style, _HTMLFont& font);
  // The word gap of the element's text: -1 (measure a blank) when unset. The
  // record keeps a byte; a gap of 128 pixels or more is held at 127 rather
  // than turning negative.
  static signed char getSpaceWidth(const _Style* style);
};
