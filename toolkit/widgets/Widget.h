// The base of the toolkit's controls: panes without a message port of their
// own that paint themselves on the thread that delivers to them and report
// what happened to a notify pane (null: the parent) with their id in p1.
#pragma once
#include <cstdint>

#include "toolkit/winsys/Pane.h"

class ViewPort;
struct ZEL_DRVFONT;

class Widget : public Pane {
 public:
  // Value keys of every widget.
  static constexpr int kValueId = 1;
  static constexpr int kValueForeColor = 1000;
  static constexpr int kValueBackColor = 1001;

  Widget(const zelRect& rect, intptr_t id);

  void Deliver(const Event& e) override;
  intptr_t Value(int key) const override;
  void Value(int key, intptr_t value) override;

  virtual void SetText(const char* text);
  virtual void AddText(const char*) {}
  virtual void GetText(char*, int) const {}
  virtual void GetSelText(char*, int) const {}
  virtual void Clear() {}
  virtual void SetFocus() {}
  virtual void Draw(ViewPort& vp) = 0;
  // The request path to the parent view (a panel redraws the frame).
  virtual void SendReq(Event e);

  void Notify(Pane* pane) { m_pNotify = pane; }
  Pane* Notify() const { return m_pNotify ? m_pNotify : m_pParent; }
  intptr_t id() const { return m_nId; }
  uint32_t foreColor() const { return m_nForeColor; }
  int W() const { return m_Rect.size().width; }
  int H() const { return m_Rect.size().height; }
  void setForeColor(uint32_t c) { m_nForeColor = c; }

 protected:
  // Delivers (msg, p1..p4) to the notify pane at once.
  void SendNotify(int msg, intptr_t p1, intptr_t p2 = 0, intptr_t p3 = 0, intptr_t p4 = 0);
  // Passes a key message on with this widget's id and handle in p3 and p4.
  void PassOn(int msg, intptr_t p1, intptr_t p2) { SendNotify(msg, p1, p2, m_nId, reinterpret_cast<intptr_t>(this)); }
  // Draws at once on a fresh view port of this widget.
  void RedrawNow();
  void CapturePen();
  void ReleasePen();

  intptr_t m_nId;
  Pane* m_pNotify = nullptr;
  uint32_t m_nForeColor = 0;
};

// The font by name (null: the system font) and the glyph size, -1 meaning the
// font's window-system size. Without a font registry the font is null.
ZEL_DRVFONT* widgetFont(const char* name, int* glyphW, int* glyphH);
