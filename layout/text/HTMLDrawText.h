// Draws one laid-out piece of page text at a point, with white space
// collapsed (or kept, for preformatted text) and references resolved, in the
// system font at the given cell size.
#pragma once

#include <cstdint>

#include "toolkit/draw/ViewPort.h"

class PaintPort;

// Character sets of the document (6 = utf-8).
typedef int eumCharsetType;

class _HTMLDrawText {
 public:
  static void draw(zelHVIEWPORT port, const char* text, long length, long x, long y, long width, long height,
                   bool reverse, eumCharsetType charset);
  static void preformatDraw(zelHVIEWPORT port, const char* text, long length, long x, long y, long width,
                            long height, bool reverse, eumCharsetType charset);
  static void drawMemDC(PaintPort* port, const char* text, long length, long x, long y, long width, long height,
                        bool reverse, eumCharsetType charset);
  static void preformatDrawMemDC(PaintPort* port, const char* text, long length, long x, long y, long width,
                                 long height, bool reverse, eumCharsetType charset);
};
