/*
 * Supplies the fixed texts of the modal boxes, measures and draws text of several lines, frames
 * the focused control and routes messages that arrive while a box is up. Measuring and drawing
 * share one line splitter, but only drawing passes it a character limit. Paint and timer messages
 * go straight to the browser object they name; others are kept for the browser's own loop.
 */
#include <cstring>
#include <string>
#include <vector>

#include "browser/window/Dlg.h"
#include "browser/window/ModalBoxes.h"
#include "layout/tree/BrowserConfig.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"

namespace {

const char* const kBrStrTable[] = {"Javascipt Message", "JavaScript Confirm", "JavaScript Prompt", "OK", "CANCEL"};

// The lines of a text, split at newlines and, with a limit above 0, after
// that many characters; a two-byte character stays whole.
std::vector<std::string> splitLines(const char* text, int limit) {
  // Starting with one empty line keeps lines.back() valid and gives an empty text the height of
  // one line.
  std::vector<std::string> lines(1);
  int chars = 0;
  for (const char* p = text; *p;) {
    if (*p == '\n') {
      lines.emplace_back();
      chars = 0;
      ++p;
      continue;
    }
    const int n = (static_cast<unsigned char>(*p) >= 0x80 && p[1]) ? 2 : 1;
    // Tested before the append, so a line opens only when another character follows: with limit 3,
    // "abcdef" gives "abc" and "def" and no empty third line.
    if (limit > 0 && chars >= limit) {
      lines.emplace_back();
      chars = 0;
    }
    lines.back().append(p, static_cast<size_t>(n));
    ++chars;
    p += n;
  }
  return lines;
}

}  // namespace

// The index must be 0 to 4; it is not checked.
const char* GetBrStr(int index) { return kBrStrTable[index]; }

void brTextExtent(const char* text, int& width, int& height, int glyphWidth, int glyphHeight) {
  const std::vector<std::string> lines = splitLines(text ? text : "", 0);
  int widest = 0;
  for (const std::string& line : lines) {
    const int w = zelFont_GetTextWidth(nullptr, line.c_str(), static_cast<int>(line.size()), glyphWidth, glyphHeight, 0);
    if (w > widest) widest = w;
  }
  width = widest;
  // On entry height holds a number of extra lines, on return the height in pixels: 2 extra lines
  // and a text of 3 give 5 font heights.
  height = (height + static_cast<int>(lines.size())) * zelFont_GetHeight(nullptr, glyphWidth, glyphHeight, 0);
}

void brDrawText(zelHVIEWPORT vp, const char* text, int glyphWidth, int glyphHeight, int lineLimit) {
  if (!text || !vp) return;
  zelViewPort_FillBackground(vp, static_cast<int>(zelGRAY));
  zelViewPort_SetValue(vp, 0, static_cast<long>(zelBLACK));
  zelViewPort_SetValue(vp, 1, static_cast<long>(zelGRAY));
  if (glyphWidth == 0 || glyphHeight == 0) zelWinSys_GetSystemFontSize(&glyphWidth, &glyphHeight);
  int y = 0;
  for (const std::string& line : splitLines(text, lineLimit)) {
    zelViewPort_MoveTo(vp, 0, y);
    zelViewPort_SizeText(vp, line.c_str(), static_cast<int>(line.size()), glyphWidth, glyphHeight, nullptr);
    y += glyphHeight;
  }
  zelViewPort_Flush(vp);
}

namespace {

void frameAround(zelHVIEWPORT vp, const zelRect& r, uint32_t colour) {
  zelViewPort_SetValue(vp, 5, 0);
  zelViewPort_SetValue(vp, 0, static_cast<long>(colour));
  // The frame grows outwards and leaves the rectangle itself untouched: a border size of 2 draws
  // outlines 1 and 2 pixels outside it.
  for (long k = 1; k <= _BrowserConfig::m_lFocusBorderSize; ++k) {
    const int d = static_cast<int>(k);
    zelViewPort_Rectangle(vp, r.left() - d, r.top() - d, r.right() + d, r.bottom() + d);
  }
}

constexpr uint32_t kTextFieldFocus = 0x7F0000;

}  // namespace

void drawFocusRect(zelHVIEWPORT vp, int left, int reached, const zelRect& leftRect, const zelRect& reachedRect,
                   bool textField) {
  if (!vp) return;
  // An index of -1 means there is no such control. The old frame is greyed first, so the new
  // colour stays on top where the two overlap.
  if (left != -1) frameAround(vp, leftRect, zelGRAY);
  if (reached != -1)
    frameAround(vp, reachedRect, textField ? kTextFieldFocus : _BrowserConfig::dwDefauleFocusColor);
  zelViewPort_Flush(vp);
}

void passOnDuringBox(const tagMessage& msg) {
  if (msg.id == zelMSG_PAINT || msg.id == zelMSG_TIMER) {
    _xView* object = browserObjectOf(msg.view);
    if (object && object->m_hView == msg.view) {
      tagMessage copy = msg;
      deliverToObject(object, &copy);
    }
    // A paint or timer message whose view has no matching object is dropped here, not kept.
    return;
  }
  keepForBrowserLoop(msg);
}
