/*
 * Converts a piece of source text into a temporary buffer and draws the result at a point in a
 * given cell size. The four public methods differ in two choices only: collapsing or keeping white
 * space, and drawing to a view port or to a paint port. All of them go through convertAndDraw,
 * which owns the buffer and calls back with the finished text. Empty input, lack of memory or a
 * conversion without result draws nothing and reports nothing.
 */
#include "layout/text/HTMLDrawText.h"

#include <memory>
#include <new>

#include "toolkit/draw/PaintPort.h"
#include "webbase/markup/HTMLCDATA.h"

namespace {

using Convert = char* (*)(const char*, char*, int, bool, int);

// The converted text, NUL-terminated; null when there is nothing to draw or
// no memory for it.
template <typename Draw>
void convertAndDraw(const char* text, long length, bool reverse, int charset, Convert convert, Draw drawText) {
  if (!text || length <= 0) return;
  // One byte more than the source for the closing NUL. This relies on the conversion never writing
  // more than it reads, as when "&amp;" shrinks from five bytes to one.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
  if (!buffer) return;
  const char* out = convert(text, buffer.get(), static_cast<int>(length), reverse, charset);
  // The text may live in the buffer, which is freed on return, so drawText must be done with it by
  // then.
  if (out) drawText(out);
}

}  // namespace

void _HTMLDrawText::draw(zelHVIEWPORT port, const char* text, long length, long x, long y, long width, long height,
                         bool reverse, eumCharsetType charset) {
  convertAndDraw(text, length, reverse, charset, _HTMLCDATA::trans_killspace, [&](const char* out) {
    zelViewPort_MoveTo(port, static_cast<int>(x), static_cast<int>(y));
    // Length -1 goes with the closing NUL: the source length no longer fits once the conversion
    // has shortened the text.
    zelViewPort_SizeText(port, out, -1, static_cast<int>(width), static_cast<int>(height), nullptr);
  });
}

void _HTMLDrawText::preformatDraw(zelHVIEWPORT port, const char* text, long length, long x, long y, long width,
                                  long height, bool reverse, eumCharsetType charset) {
  convertAndDraw(text, length, reverse, charset, _HTMLCDATA::trans_preformat, [&](const char* out) {
    zelViewPort_MoveTo(port, static_cast<int>(x), static_cast<int>(y));
    zelViewPort_SizeText(port, out, -1, static_cast<int>(width), static_cast<int>(height), nullptr);
  });
}

// Same conversion as draw, so a piece looks alike on screen and in a memory port; a change to one
// belongs in the other.
void _HTMLDrawText::drawMemDC(PaintPort* port, const char* text, long length, long x, long y, long width,
                              long height, bool reverse, eumCharsetType charset) {
  convertAndDraw(text, length, reverse, charset, _HTMLCDATA::trans_killspace, [&](const char* out) {
    zelPaintPort_MoveTo(port, static_cast<int>(x), static_cast<int>(y));
    zelPaintPort_SizeText(port, out, -1, static_cast<int>(width), static_cast<int>(height), nullptr);
  });
}

void _HTMLDrawText::preformatDrawMemDC(PaintPort* port, const char* text, long length, long x, long y, long width,
                                       long height, bool reverse, eumCharsetType charset) {
  convertAndDraw(text, length, reverse, charset, _HTMLCDATA::trans_preformat, [&](const char* out) {
    zelPaintPort_MoveTo(port, static_cast<int>(x), static_cast<int>(y));
    zelPaintPort_SizeText(port, out, -1, static_cast<int>(width), static_cast<int>(height), nullptr);
  });
}
