// One message inside the window system: id, four parameter words and the
// target pane (filled by Pane::Deliver). Words that may carry a pointer or a
// handle are pointer-sized.
#pragma once
#include <cstdint>

class Pane;

class Event {
 public:
  Event() = default;
  Event(int msg, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4)
      : m_nMsg(msg), m_p{p1, p2, p3, p4} {}

  Pane*& pane() { return m_pPane; }
  Pane* pane() const { return m_pPane; }
  int& msg() { return m_nMsg; }
  int msg() const { return m_nMsg; }
  // p1 for i = 0 up to p4 for i = 3.
  intptr_t& operator[](int i) { return m_p[i]; }
  intptr_t operator[](int i) const { return m_p[i]; }
  operator void*() const { return m_pPane; }

 private:
  int m_nMsg = 0;
  intptr_t m_p[4] = {0, 0, 0, 0};
  Pane* m_pPane = nullptr;
};
