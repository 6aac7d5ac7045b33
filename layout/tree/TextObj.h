// One laid-out piece of an element: its box in page coordinates and the text
// it shows.
#pragma once

#include <cstddef>

#include "toolkit/core/Geometry.h"
#include "webbase/text/ObList.h"
#include "webbase/text/String.h"

class _TextObj : public zelRect, public _Object {
 public:
  _TextObj() = default;
  _TextObj(long left, long top, long right, long bottom, const String& text)
      : zelRect(left, top, right, bottom), m_strText(text) {}

  String m_strText;
};

// What one laid-out piece keeps on the heap: the piece and its list entry,
// each with the allocator's header (its text is a view of the node's).
constexpr size_t kTextObjBytes = sizeof(_TextObj) + sizeof(_ListNode) + 2 * 16;
