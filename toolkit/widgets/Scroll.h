// A scroll bar: vertical when at least as high as wide. Also the companion
// of list boxes and multi-line text fields, which it notifies.
#pragma once
#include "toolkit/widgets/Widget.h"

class Scroll : public Widget {
 public:
  static constexpr int kValuePosition = 5;

  Scroll(const zelRect& rect, intptr_t id);

  void Deliver(const Event& e) override;
  intptr_t Value(int key) const override;
  void Value(int key, intptr_t value) override;
  void Draw(ViewPort& vp) override;

  void Range(int minimum, int maximum, int page, int percent);
  void Position(int v);
  void PenDown(int x, int y);
  void Track(int x, int y);

  int minimum() const { return m_nMin; }
  int maximum() const { return m_nMax; }
  int page() const { return m_nPage; }
  int percent() const { return m_nPercent; }
  int position() const { return m_nPos; }
  bool vertical() const { return m_fVertical != 0; }
  int thumbStart() const { return m_nThumbStart; }
  int thumbEnd() const { return m_nThumbEnd; }

 private:
  int m_fPenDown = 0;
  unsigned char m_fVertical;
  int m_nMin = 0;
  int m_nMax = 0;
  int m_nPage = 1;
  int m_nPercent = -1;
  int m_nPos = 0;
  unsigned char m_fTracking = 0;
  int m_nThumbStart = 0;
  int m_nThumbEnd = 0;
};
