// A ring of fixed capacity. A plain record: its owner allocates and zeroes
// the storage, sets the capacity and locks it; the indexes start at 0.
#pragma once

template <class T>
struct _CyclicQueue {
  T* m_pData;
  int m_nRead;
  int m_nWrite;
  int m_nCapacity;
  int m_nCount;

  // 0 (nothing stored) when the ring is full.
  int add(const T& value) {
    if (m_nCount == m_nCapacity) return 0;
    m_pData[m_nWrite] = value;
    if (++m_nWrite == m_nCapacity) m_nWrite = 0;
    ++m_nCount;
    return 1;
  }
  // The oldest element, taken out. Callers test m_nCount first; an empty ring
  // answers an empty value and stays as it is.
  T get() {
    if (m_nCount <= 0) return T();
    T value = m_pData[m_nRead];
    if (++m_nRead == m_nCapacity) m_nRead = 0;
    --m_nCount;
    return value;
  }
  // The i-th oldest element.
  T& operator[](int i) { return m_pData[(i + m_nRead) % m_nCapacity]; }
  // Takes out the i-th oldest element; the newer ones move one place toward
  // the front and the write index steps back.
  void removeAt(int i) {
    if (i < 0 || i >= m_nCount) return;
    for (int k = i; k + 1 < m_nCount; ++k) (*this)[k] = (*this)[k + 1];
    m_nWrite = m_nWrite == 0 ? m_nCapacity - 1 : m_nWrite - 1;
    --m_nCount;
  }
};
