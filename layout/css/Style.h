// A CSS record: a rule of the document's rule chain or an element's own
// effective style, and the merges that move properties between records.
// Merging never overwrites: a field is written only while the target holds
// its unset value, so the first record that supplies a value keeps it.
#pragma once

#include <cstdint>

#include "layout/css/StyleInfo.h"
#include "webbase/text/ObList.h"

// Merge kinds.
enum : int {
  kMergeRule = 0,     // a matched rule into an element's style
  kMergeSheet = 1,    // a rule into an earlier rule with the same selector
  kMergeEnclose = 2,  // an enclosing element's style into an inner element's
};

class _Style : public _Object {
 public:
  _Style() = default;
  ~_Style() override = default;
  _Style(const _Style&) = delete;
  _Style& operator=(const _Style&) = delete;

  // Every field of from's record, selector included; links and the matched
  // mark stay.
  void copyStyle(const _Style* from);
  // Fills this record's unset fields from rule (see kinds above), then the
  // inherited ones. The rule is never changed.
  void SelectwriteStyle(const _Style* rule, int kind);
  void InheritStyle(const _Style* from, int kind);
  // The script setter of the text colour: 1 when the field changed.
  int setColor(const char* text, int length);

  _Style* m_pNext = nullptr;
  _Style* m_pPrev = nullptr;
  _StyleInfo m_info;
  // Set on an id rule once it has been handed out.
  uint8_t m_fMatched = 0;
};
