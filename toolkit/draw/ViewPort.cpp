/*
 * Draws on a pane through a port that holds a pen position, a brush and drawing modes. Each
 * primitive first turns pane coordinates into screen coordinates, then hands a drawing function to
 * frame, which takes the locks and runs it for the visible rectangles of the pane. Text and most
 * picture calls then move the pen on, so that the next one continues beside it. The zelViewPort
 * functions at the end wrap this for callers holding plain handles: a handle is looked up among
 * the registered ports before it is used.
 */
#include "toolkit/draw/ViewPort.h"

#include <algorithm>
#include <cstring>

#include "toolkit/draw/Bitmap.h"
#include "toolkit/draw/Display.h"
#include "toolkit/draw/Font.h"
#include "toolkit/draw/Graphic.h"
#include "toolkit/draw/ScreenWords.h"
#include "toolkit/winsys/Pane.h"
#include "toolkit/core/Region.h"
#include "toolkit/draw/SysCursor.h"

ViewPort::ViewPort(const Pane& pane) : m_pPane(&pane), m_Cur(pane.origin()) {
  // Registration is what makes the port's handle valid: IsViewPort, and so every handle function,
  // refuses a port the manager does not hold.
  if (WinObj::ViewPortManager) WinObj::ViewPortManager->add(this);
}

ViewPort::ViewPort(const Pane& pane, const Event& e) : ViewPort(pane) {
  // Only a paint message carries a rectangle in its four parameters; for other messages the port
  // stays unbounded.
  if (e.msg() == zelMSG_PAINT) m_pBound = std::make_unique<zelRect>(e[0], e[1], e[2], e[3]);
}

ViewPort::~ViewPort() {
  if (WinObj::ViewPortManager) WinObj::ViewPortManager->remove(this);
}

// The pointer is only compared against the manager's entries and not followed here, so a stale
// handle can be asked about.
bool ViewPort::IsViewPort(ViewPort* vp) {
  return vp && WinObj::ViewPortManager && WinObj::ViewPortManager->has(vp);
}

// The pane's position is added and its scroll origin taken off: with the pane at 100 and the
// origin at 20, x = 30 lands at 110.
Point ViewPort::toScreen(int x, int y) const {
  const Point& a = m_pPane->absPos();
  const Point& o = m_pPane->origin();
  return Point(x + a.x - o.x, y + a.y - o.y);
}

zelRect ViewPort::toScreen(const zelRect& r) const {
  const Point lt = toScreen(r.left(), r.top());
  const Point rb = toScreen(r.right(), r.bottom());
  return zelRect(lt.x, lt.y, rb.x, rb.y);
}

// Runs draw once for each visible rectangle that SetClip accepts, so draw must give the same
// picture each time and leave the clipping to g. Returns false when no rectangle was drawn, for
// instance when checkPane is set and the pane is no longer registered.
template <class Primitive>
bool ViewPort::frame(bool checkPane, Primitive draw) {
  Graphic g(m_pBound.get());
  g.setBrush(&m_Brush);
  // The cursor lock comes before the drawing lock, the order used throughout the toolkit; taking
  // them the other way round could deadlock. Both are released in reverse order at the end of the
  // scope, after g is disabled.
  SysCursorLock cursor;
  GraphicLock drawing;
  g.enable(true);
  Display::SetMode(m_nMode);
  bool drawn = false;
  if (!checkPane || Pane::IsPane(m_pPane)) {
    if (zelRegion* region = m_pPane->visibleRegion()) {
      for (TDListIterator<zelRect> it(region->rects()); it.Valid(); ++it) {
        if (!g.SetClip(*it)) continue;
        draw(g);
        drawn = true;
      }
    }
  }
  g.enable(false);
  return drawn;
}

void ViewPort::Pixel() {
  const Point p = toScreen(m_Cur.x, m_Cur.y);
  frame(false, [&](Graphic& g) { g.DrawPixel(p.x, p.y); });
}

void ViewPort::LineTo(int x, int y) {
  const Point a = toScreen(m_Cur.x, m_Cur.y);
  const Point b = toScreen(x, y);
  frame(false, [&](Graphic& g) { g.DrawLine(a.x, a.y, b.x, b.y); });
  // The pen moves even when nothing was visible, so a chain of LineTo calls keeps its shape.
  MoveTo(x, y);
}

void ViewPort::Rectangle(const zelRect& r) {
  const zelRect s = toScreen(r);
  frame(true, [&](Graphic& g) { g.DrawRectangle(s); });
}

void ViewPort::Rectangle(int l, int t, int r, int b) {
  // Corners may come in any order; they are sorted into a proper rectangle first.
  Rectangle(zelRect(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)));
}

void ViewPort::Ellipse(const zelRect& r) {
  const zelRect s = toScreen(r);
  frame(true, [&](Graphic& g) { g.DrawEllipse(s); });
}

void ViewPort::Ellipse(int l, int t, int r, int b) {
  Ellipse(zelRect(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)));
}

void ViewPort::FillBackground(int colour) {
  // The brush belongs to the port and outlives this call, so both colours are put back afterwards.
  // The transparent fore colour keeps the rectangle from getting an outline.
  const uint32_t fore = m_Brush.fore();
  const uint32_t fill = m_Brush.fill();
  m_Brush.ForeColor(static_cast<int>(zelTRANSPARENT));
  m_Brush.FillColor(colour);
  Rectangle(m_pPane->clientRect());
  m_Brush.ForeColor(static_cast<int>(fore));
  m_Brush.FillColor(static_cast<int>(fill));
}

void ViewPort::Bevel(const zelRect& r, int topLeft, int bottomRight) {
  const uint32_t fore = m_Brush.fore();
  m_Brush.ForeColor(topLeft);
  MoveTo(r.left(), r.bottom());
  LineTo(r.left(), r.top());
  LineTo(r.right(), r.top());
  m_Brush.ForeColor(bottomRight);
  // The second path starts one pixel in and stops one below the top, so the two shared corners
  // keep the topLeft colour. For a box 0..9 it runs (1,9), (9,9), (9,1). The pen is left at that
  // last point.
  MoveTo(r.left() + 1, r.bottom());
  LineTo(r.right(), r.bottom());
  LineTo(r.right(), r.top() + 1);
  m_Brush.ForeColor(static_cast<int>(fore));
}

void ViewPort::SizeDrawString(const char* text, int length, int glyphW, int glyphH, ZEL_DRVFONT* font) {
  if (!text) return;
  // A length of -1 means the text ends at its terminating zero.
  if (length == -1) length = static_cast<int>(std::strlen(text));
  if (!font) font = FNT_SysFont ? FNT_SysFont->GetSysFont() : nullptr;
  const Point start = toScreen(m_Cur.x, m_Cur.y);
  int endX = start.x;
  const bool drawn = frame(true, [&](Graphic& g) {
    // The font driver gets its colours and target through this record. Word 10 carries the address
    // of g, which is valid only while the call runs.
    zelTYPE_DISPLAYINFOR info{};
    info.word[5] = m_Brush.fore();
    info.word[6] = m_Brush.back();
    info.word[9] = zelTYPE_DISPLAYINFOR::kScreen;
    info.word[10] = reinterpret_cast<intptr_t>(&g);
    endX = VRQ_FontAPI_DrawText(font, &info, start.x, start.y, glyphW, glyphH, text, length, m_nStyle);
  });
  // The driver returns a screen x, so only the difference is added to the pen: from 110 to 158
  // moves it by 48. When nothing was drawn there is no end position and the pen stays.
  if (drawn) m_Cur.x += endX - start.x;
}

void ViewPort::DrawString(const char* text, int length, ZEL_DRVFONT* font) {
  // The glyph size is asked of the system font object even when another font is passed, so nothing
  // can be drawn without it.
  if (!FNT_SysFont) return;
  SizeDrawString(text, length, FNT_SysFont->GetWinSysFontW(font), FNT_SysFont->GetWinSysFontH(font), font);
}

void ViewPort::Draw(const Bitmap& bitmap) {
  const Point p = toScreen(m_Cur.x, m_Cur.y);
  frame(true, [&](Graphic& g) { g.DrawBitmap(p.x, p.y, bitmap, m_nKey); });
  m_Cur.x += bitmap.Width();
}

void ViewPort::Draw(const Bitmap& bitmap, int sx, int sy, int w, int h) {
  const Point p = toScreen(m_Cur.x, m_Cur.y);
  frame(false, [&](Graphic& g) { g.DrawBitmap(p.x, p.y, bitmap, sx, sy, w, h, m_nKey); });
  m_Cur.x += bitmap.Width();
}

// The colour key plays no part here: every word inside the clip is copied.
void ViewPort::Draw(const ScreenWords& words) {
  const Point p = toScreen(m_Cur.x, m_Cur.y);
  frame(true, [&](Graphic& g) { drawScreenWords(g, p.x, p.y, words); });
  m_Cur.x += words.width();
}

void ViewPort::StretchBitmap(int w, int h, const Bitmap& bitmap) {
  const Point p = toScreen(m_Cur.x, m_Cur.y);
  frame(false, [&](Graphic& g) { g.StretchBitmap(p.x, p.y, w, h, bitmap, m_nKey); });
  // The pen advances by the stretched width, not by the bitmap's own.
  m_Cur.x += w;
}

// Placed by x and y alone; the pen is neither read nor moved. The show rectangle is in pane
// coordinates too and is converted along with the position.
void ViewPort::BlendBitmap(int x, int y, int w, int h, const Bitmap& bitmap, const unsigned char* alpha, uint32_t back,
                           const zelRect& show) {
  const Point p = toScreen(x, y);
  const zelRect s = toScreen(show);
  frame(false, [&](Graphic& g) { g.BlendBitmap(p.x, p.y, w, h, bitmap, alpha, back, s); });
}

void ViewPort::DrawIcon(const Bitmap& image, const Bitmap& mask) {
  const Point p = toScreen(m_Cur.x, m_Cur.y);
  frame(false, [&](Graphic& g) { g.DrawIcon(p.x, p.y, image, mask); });
  m_Cur.x += image.Width();
}

namespace {
// Gives null for a handle that is zero or not registered, which the functions below treat as
// nothing to do.
ViewPort* live(zelHVIEWPORT h) {
  auto* vp = reinterpret_cast<ViewPort*>(h);
  return ViewPort::IsViewPort(vp) ? vp : nullptr;
}
// A null font is accepted because SizeDrawString replaces it with the system font; any other must
// be known to FNT_SysFont.
bool fontUsable(ZEL_DRVFONT* font) { return !font || (FNT_SysFont && FNT_SysFont->IsFontObj(font)); }
}  // namespace

zelHVIEWPORT zelViewPort_Create(zelHVIEW pane) {
  auto* p = reinterpret_cast<Pane*>(pane);
  // A pane without a valid client rectangle gets no port and the caller receives 0.
  if (!Pane::IsPane(p) || !p->clientRect().valid()) return 0;
  return reinterpret_cast<zelHVIEWPORT>(new ViewPort(*p));
}

zelHVIEWPORT zelViewPort_CreateFromMessage(zelHVIEW pane, const tagMessage* msg) {
  auto* p = reinterpret_cast<Pane*>(pane);
  if (!msg || !Pane::IsPane(p)) return 0;
  return reinterpret_cast<zelHVIEWPORT>(new ViewPort(*p, Event(msg->id, msg->p1, msg->p2, msg->p3, msg->p4)));
}

// Deleting null is harmless, so an unknown handle is ignored.
void zelViewPort_Destroy(zelHVIEWPORT h) { delete live(h); }
void zelViewPort_Flush(zelHVIEWPORT) {}

void zelViewPort_SetValue(zelHVIEWPORT h, int key, long value) {
  ViewPort* vp = live(h);
  if (!vp) return;
  // The colours and the mode take the value as an int; keys 6 and 7 use the full long. Unlisted
  // keys, 4 among them, are ignored.
  const int v = static_cast<int>(value);
  switch (key) {
    case 0: vp->ForeColor(v); break;
    case 1: vp->BackColor(v); break;
    case 2: vp->FillColor(v); break;
    case 3: vp->OutlineColor(v); break;
    case 5: vp->Mode(v); break;
    case 6: vp->FontStyle(static_cast<unsigned long>(value)); break;
    case 7: vp->Transparent(value); break;
    default: break;
  }
}

// Writes two ints in pane coordinates, and leaves xy untouched when the handle is not live.
void zelViewPort_GetCurrentPosition(zelHVIEWPORT h, int* xy) {
  ViewPort* vp = live(h);
  if (!vp || !xy) return;
  xy[0] = vp->CP().x;
  xy[1] = vp->CP().y;
}

int zelViewPort_MoveTo(zelHVIEWPORT h, int x, int y) {
  ViewPort* vp = live(h);
  if (!vp) return 0;
  vp->MoveTo(x, y);
  return 1;
}

void zelViewPort_Pixel(zelHVIEWPORT h, int x, int y) {
  if (ViewPort* vp = live(h)) vp->Pixel(x, y);
}
void zelViewPort_Line(zelHVIEWPORT h, int x1, int y1, int x2, int y2) {
  if (ViewPort* vp = live(h)) vp->Line(x1, y1, x2, y2);
}
void zelViewPort_LineTo(zelHVIEWPORT h, int x, int y) {
  if (ViewPort* vp = live(h)) vp->LineTo(x, y);
}
void zelViewPort_Rectangle(zelHVIEWPORT h, int l, int t, int r, int b) {
  if (ViewPort* vp = live(h)) vp->Rectangle(l, t, r, b);
}
void zelViewPort_Ellipse(zelHVIEWPORT h, int l, int t, int r, int b) {
  if (ViewPort* vp = live(h)) vp->Ellipse(l, t, r, b);
}
void zelViewPort_FillBackground(zelHVIEWPORT h, int colour) {
  if (ViewPort* vp = live(h)) vp->FillBackground(colour);
}
void zelViewPort_Text(zelHVIEWPORT h, const char* text, int length, ZEL_DRVFONT* font) {
  ViewPort* vp = live(h);
  if (vp && fontUsable(font)) vp->DrawString(text, length, font);
}
// The caller chooses the glyph size here, where zelViewPort_Text takes it from the font.
void zelViewPort_SizeText(zelHVIEWPORT h, const char* text, int length, int w, int hh, ZEL_DRVFONT* font) {
  ViewPort* vp = live(h);
  if (vp && fontUsable(font)) vp->SizeDrawString(text, length, w, hh, font);
}
void zelViewPort_Bitmap(zelHVIEWPORT h, Bitmap* bitmap) {
  ViewPort* vp = live(h);
  if (vp && bitmap) vp->Draw(*bitmap);
}
void zelViewPort_ScreenWords(zelHVIEWPORT h, const ScreenWords* words) {
  ViewPort* vp = live(h);
  if (vp && words) vp->Draw(*words);
}
// sx and sy pick the corner inside the bitmap, while the pen decides where the part lands.
void zelViewPort_TailorBitmap(zelHVIEWPORT h, int sx, int sy, int w, int hh, Bitmap* bitmap) {
  ViewPort* vp = live(h);
  if (vp && bitmap) vp->Draw(*bitmap, sx, sy, w, hh);
}
void zelViewPort_StretchBitmap(zelHVIEWPORT h, int w, int hh, Bitmap* bitmap) {
  ViewPort* vp = live(h);
  if (vp && bitmap) vp->StretchBitmap(w, hh, *bitmap);
}
void zelViewPort_BlendBitmap(zelHVIEWPORT h, int x, int y, int w, int hh, Bitmap* bitmap, const unsigned char* alpha,
                             uint32_t back, const zelRect& show) {
  ViewPort* vp = live(h);
  if (vp && bitmap) vp->BlendBitmap(x, y, w, hh, *bitmap, alpha, back, show);
}
