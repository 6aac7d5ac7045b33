// A menu attached to a view (View::SetMenu). Nothing in the box creates one;
// this is the contract a view relies on when one is attached.
#pragma once

class View;

class Menu {
 public:
  virtual ~Menu() = default;
  // Called once, when the menu is attached.
  virtual void SetOwner(View* owner) = 0;
  // After the owner and its children have moved.
  virtual void AdjustPosition() = 0;
  virtual bool IsVisible() const = 0;
  // After an expose of the owner reached its children: repaint the menu.
  virtual void Paint() = 0;
};
