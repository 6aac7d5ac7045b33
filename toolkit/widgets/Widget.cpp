/*
 * Supplies what widgets share: painting, id and colour values, notification, pen capture and font
 * lookup. A paint event runs the virtual Draw and then sends a request to the parent view, while
 * RedrawNow runs the same Draw at once without an event. Derived classes handle their own messages
 * and leave the rest to Deliver here, which ignores everything but paint.
 */
#include "toolkit/widgets/Widget.h"

#include <cstdio>

#include "toolkit/draw/Font.h"
#include "toolkit/core/Message.h"
#include "toolkit/winsys/View.h"
#include "toolkit/draw/ViewPort.h"
#include "toolkit/winsys/WinSys.h"

Widget::Widget(const zelRect& rect, intptr_t id) : Pane(rect, nullptr), m_nId(id) {}

void Widget::Deliver(const Event& e) {
  if (e.msg() != zelMSG_PAINT) return;
  ViewPort vp(*this, e);
  Draw(vp);
  SendReq(Event(0, 0, 0, 0, 0));
}

void Widget::SendReq(Event e) {
  e.pane() = this;
  // Only views take requests; a widget always sits in one.
  if (m_pParent && m_pParent->ClassId() >= 2 && m_pParent->ClassId() <= 3) static_cast<View*>(m_pParent)->ExecReq(e);
}

intptr_t Widget::Value(int key) const { return key == kValueId ? m_nId : Pane::Value(key); }

void Widget::Value(int key, intptr_t value) {
  uint32_t colour = static_cast<uint32_t>(value);
  if (key == kValueForeColor) {
    // Setting the colour already in use causes no repaint.
    if (colour != m_nForeColor) {
      m_nForeColor = colour;
      AutoRedraw();
    }
  } else if (key == kValueBackColor) {
    if (colour != m_nBackColor) {
      m_nBackColor = colour;
      AutoRedraw();
    }
  } else {
    Pane::Value(key, value);
  }
}

void Widget::SetText(const char*) { puts("Widget::SetText"); }

void Widget::SendNotify(int msg, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4) {
  Pane* target = Notify();
  // With no target to notify, the message is dropped.
  if (target) target->Deliver(Event(msg, p1, p2, p3, p4));
}

void Widget::RedrawNow() {
  ViewPort vp(*this);
  Draw(vp);
}

void Widget::CapturePen() {
  WinSys* ws = WinSys::theWinSys();
  if (!ws) return;
  // At the head once, however often the pen is taken.
  ws->ReleaseCapture(this);
  ws->GetCapture(this);
}

void Widget::ReleasePen() {
  if (WinSys* ws = WinSys::theWinSys()) ws->ReleaseCapture(this);
}

// A glyph size of -1 asks for the font's own measure; other values stay as given. Without a system
// font object the result is null and a requested size becomes 0.
ZEL_DRVFONT* widgetFont(const char* name, int* glyphW, int* glyphH) {
  ZEL_DRVFONT* font = nullptr;
  if (FNT_SysFont) font = name ? FNT_SysFont->SelectFont(name) : FNT_SysFont->GetSysFont();
  if (*glyphW == -1) *glyphW = FNT_SysFont ? FNT_SysFont->GetWinSysFontW(font) : 0;
  if (*glyphH == -1) *glyphH = FNT_SysFont ? FNT_SysFont->GetWinSysFontH(font) : 0;
  return font;
}
