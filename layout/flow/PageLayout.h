// One layout pass of a whole page, shared by every page object: the root's
// block layout from the page's start point, with the page's z-index values
// and the positioned boxes' extents reset first.
#pragma once

#include <vector>

class _HTMLDocument;
class _Tag;

struct _PageLayoutResult {
  long lineY = 0;         // final line y
  long floatBottom = -1;  // bottom of the floats, -1 when none
  long maxRight = 0;      // widest right edge
  // Bottoms of the float frames left on the stack, oldest first.
  std::vector<long> frameBottoms;
};

struct _PageLayoutStart {
  long x = 0;
  long y = 0;
  long width = 0;
  long viewHeight = 0;
  int defAlign = 1;
  int fontSize = 3;
};

// Lays root out as the page of doc. The positioned boxes raise
// doc->m_lExtraRight and doc->m_lExtraBottom again from 0.
_PageLayoutResult layoutPageRoot(_HTMLDocument* doc, _Tag* root, const _PageLayoutStart& start);
