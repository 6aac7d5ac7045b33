// A pane: a rectangle of the screen with a parent, a message port (depute),
// style flags and a visible region, the clip list of every drawing call on
// it. Views (View.h) are panes with children; the desktop is the root.
//
// Coordinates: a pane's rect is in its parent's logical coordinates; its
// absolute position is computed top-down by AdjustPosition. Paint
// rectangles, regions and hit-test points are screen coordinates.
#pragma once

#include <atomic>
#include <cstdint>

#include "toolkit/winsys/Depute.h"
#include "toolkit/core/Event.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/core/Region.h"
#include "toolkit/winsys/WinObj.h"

class Pane : public WinObj {
 public:
  // Style flags.
  static constexpr uint32_t kVisible = 0x1;
  static constexpr uint32_t kCreated = 0x2;
  static constexpr uint32_t kClipChildren = 0x4;  // own region excludes opaque children
  static constexpr uint32_t kOpaque = 0x8;        // hides the siblings below it
  static constexpr uint32_t kFrameMask = 0xF000;  // frame a panel draws round it
  static constexpr uint32_t kInitialFlags = 15;

  // Keys of Value().
  static constexpr int kValueParent = 0;
  static constexpr int kValueFlags = 2;
  static constexpr int kValueUser = 14;

  // Reads bit 0 when converted; assigning shows or hides the pane.
  class Propertyvisible {
   public:
    explicit Propertyvisible(Pane* p) : m_pPane(p) {}
    operator bool() const { return m_pPane->getVisible(); }
    Propertyvisible& operator=(bool on) {
      m_pPane->setVisible(on);
      return *this;
    }

   private:
    Pane* m_pPane;
  };
  class Propertymodal {
   public:
    explicit Propertymodal(Pane* p) : m_pPane(p) {}
    operator bool() const { return m_pPane->m_fModal != 0; }
    Propertymodal& operator=(bool on) {
      m_pPane->setModal(on);
      return *this;
    }

   private:
    Pane* m_pPane;
  };

  // Registers the pane and sends zelMSG_CREATE through its own depute.
  Pane(const zelRect& rect, Depute* depute);
  ~Pane() override;

  int ClassId() const override { return 1; }
  virtual bool tabStop() const { return false; }
  virtual void setVisible(bool on);
  virtual void Deliver(const Event& e);
  virtual void RemoveMessage(const Event& e);
  // Takes the region, paints the part over this pane and returns what is
  // left for the panes after it (null when nothing is).
  virtual zelRegion* ExposeRedraw(zelRegion* region);
  virtual void Add(Pane*) {}
  virtual Pane* Accept(const Point& p);
  virtual void ClipChildren() {}
  virtual intptr_t Value(int key) const;
  virtual void Value(int key, intptr_t value);
  virtual void BringToTop(Pane*) {}
  virtual bool IsVisibleWithParent() const;
  virtual void SendPaintMessage(const zelRect& r);
  virtual void AdjustPosition();
  virtual void FlushVisible();
  // A list box and a multi-line text field are two panes: the widget and
  // its scroll bar, which the view functions move, show and destroy with it.
  virtual Pane* scrollBar() const { return nullptr; }

  // True when `obj` is a live pane (listed in WinObj::PaneManager).
  static bool IsPane(const void* obj);
  // Delivers e once to every pane live when the broadcast starts, in
  // registration order, skipping those destroyed meanwhile. Each delivery
  // holds the window-system lock, as a message to one view does, and not the
  // registry's lock.
  static void BroadCast(Event e);

  bool getVisible() const { return (m_nFlags & kVisible) != 0; }
  Propertyvisible visible() { return Propertyvisible(this); }
  Propertymodal modal() { return Propertymodal(this); }
  void setModal(bool on) { m_fModal = on ? 1 : 0; }
  bool isModal() const { return m_fModal != 0; }
  // The display switch a browser view turns off while it moves its native
  // controls or drops its page: meanwhile the pane counts as not visible, so
  // nothing of it is painted and the moves repaint nothing.
  std::atomic<uint8_t> m_fDisplay{1};

  void AbsToLogic(Point& p) const;
  void LogicToAbs(Point& p) const;

  void AutoRedraw();
  void Redraw();
  // r in the pane's logical coordinates.
  void Redraw(const zelRect& r);
  void NewPosition(long l, long t, long r, long b);
  void BringToTop();

  Pane* parent() const { return m_pParent; }
  void setParent(Pane* p) { m_pParent = p; }
  Depute* depute() const { return m_pDepute; }
  const zelRect& rect() const { return m_Rect; }
  zelRect& rect() { return m_Rect; }
  const Point& origin() const { return m_Origin; }
  Point& origin() { return m_Origin; }
  const Point& absPos() const { return m_AbsPos; }
  zelRect absRect() const { return zelRect(m_AbsPos, m_Rect.size()); }
  zelRect clientRect() const { return zelRect(m_Origin, m_Rect.size()); }
  zelRegion* visibleRegion() const { return m_pVisible; }
  uint32_t flags() const { return m_nFlags; }
  uint32_t& flags() { return m_nFlags; }
  uint32_t backColor() const { return m_nBackColor; }
  void setBackColor(uint32_t c) { m_nBackColor = c; }
  intptr_t userValue() const { return m_nUser; }

 protected:
  // Steps shared by every ExposeRedraw: when the pane is visible and the
  // region reaches it, sends one paint message with the bounding box of its
  // part, hands that part back in `inside` and answers the rest (null when
  // nothing is left); otherwise answers the region as it was.
  zelRegion* SplitExposed(zelRegion* region, zelRegion** inside);

  Pane* m_pParent = nullptr;
  Depute* m_pDepute;
  Point m_AbsPos;
  Point m_Origin;
  uint32_t m_nFlags = kInitialFlags;
  uint32_t m_nBackColor = 0;
  unsigned char m_fModal = 0;
  zelRect m_Rect;
  zelRegion* m_pVisible;
  intptr_t m_nUser = 0;
};
