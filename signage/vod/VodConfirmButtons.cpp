// The purchase dialog's four button pictures, made at the first dialog and
// kept until the menu view goes.
#include "signage/vod/VodMenuControl.h"
#include "signage/vod/VodMenuState.h"
#include "toolkit/draw/Colors.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/PaintPort.h"

PaintPort* g_pCancelPaintPort = nullptr;
PaintPort* g_pSelectCancelPaintPort = nullptr;
PaintPort* g_pOKPaintPort = nullptr;
PaintPort* g_pSelectOKPaintPort = nullptr;

namespace {

constexpr uint32_t kSelectedText = 0x00FFFF00;

// One button picture: black, its text centred, a yellow frame when selected.
PaintPort* buttonPort(int w, const char* text, bool selected) {
  const int glyph = selected ? 50 : 40;
  PaintPort* port = zelPaintPort_Create(w, 80);
  zelPaintPort_FillBackground(port, static_cast<int>(zelBLACK));
  zelPaintPort_SetValue(port, 2, -1);
  zelPaintPort_SetValue(port, 0, static_cast<long>(selected ? kSelectedText : zelGRAY));
  const int width = zelFont_GetTextWidth(nullptr, text, -1, glyph, glyph, 0);
  zelPaintPort_MoveTo(port, (w - width) / 2, selected ? 15 : 20);
  zelPaintPort_SizeText(port, text, -1, glyph, glyph, nullptr);
  if (selected) drawFrameLines(port, 0, 0, w - 1, 79, 8, 8, 8, 8, zelYELLOW);
  return port;
}

}  // namespace

void createConfirmButtons() {
  if (g_pOKPaintPort) return;
  g_pCancelPaintPort = buttonPort(200, "Cancel", false);
  g_pSelectCancelPaintPort = buttonPort(200, "Cancel", true);
  g_pOKPaintPort = buttonPort(100, "OK", false);
  g_pSelectOKPaintPort = buttonPort(100, "OK", true);
}

void destroyConfirmButtons() {
  for (PaintPort** port : {&g_pCancelPaintPort, &g_pSelectCancelPaintPort, &g_pOKPaintPort, &g_pSelectOKPaintPort}) {
    zelPaintPort_Destroy(*port);
    *port = nullptr;
  }
}

