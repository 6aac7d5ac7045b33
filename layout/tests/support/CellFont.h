// A cell font engine for layout tests, the fuzz target and the benchmark:
// every byte is one solid cell of the requested width and height, so text
// widths are bytes x cell width and a line is one cell high. CellFontScope
// makes the toolkit's font registry with the cell engine as system font and
// loads a level table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _zelcorefont;

_zelcorefont* makeCellFont();
// Text-width calls the cell engines have answered.
uint64_t cellFontWidthCalls();
// While on, the cell engines keep the texts they draw (turning it on or off
// forgets what was kept).
void recordCellFontTexts(bool on);
// The texts kept since the last call, in order.
std::vector<std::string> takeCellFontDrawnTexts();

class CellFontScope {
 public:
  // The browser's level table; with fiveTable levels 1 and 3 are 1 and 5
  // wide, 12 and 16 high.
  explicit CellFontScope(bool fiveTable = false);
  ~CellFontScope();
  CellFontScope(const CellFontScope&) = delete;
  CellFontScope& operator=(const CellFontScope&) = delete;
};
