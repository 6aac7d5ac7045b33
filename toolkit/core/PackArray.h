// A growable array of pointers (`Array`) and its packed form (`PackArray`),
// whose elements in use sit at the front. Neither deletes what it holds.
#pragma once

template <class T>
class Array {
 public:
  Array() = default;
  ~Array() {
    delete[] m_pData;
    m_pData = nullptr;
    m_nCapacity = 0;
  }
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;

  // Makes room for at least n places; new places hold null.
  void Extend(int n) {
    if (m_nCapacity >= n) return;
    T* data = new T[n]();
    for (int i = 0; i < m_nCapacity; ++i) data[i] = m_pData[i];
    delete[] m_pData;
    m_pData = data;
    m_nCapacity = n;
  }
  // Null outside the storage, negative indexes included.
  T operator[](int i) const { return i >= 0 && i < m_nCapacity ? m_pData[i] : T(); }
  int Capacity() const { return m_nCapacity; }

 protected:
  T* m_pData = nullptr;
  int m_nCapacity = 0;
};

template <class T>
class PackArray : public Array<T> {
 public:
  // Grows by a fixed 16 places: the arrays stay small (items of one list).
  void Add(T value) {
    if (m_nCount == this->m_nCapacity) this->Extend(m_nCount + 16);
    this->m_pData[m_nCount++] = value;
  }
  int Count() const { return m_nCount; }
  // Keeps the storage.
  void RemoveAll() {
    for (int i = 0; i < this->m_nCapacity; ++i) this->m_pData[i] = T();
    m_nCount = 0;
  }
  // Closes the gap; an index outside the elements in use changes nothing.
  void Remove(int i) {
    if (i < 0 || i >= m_nCount) return;
    --m_nCount;
    for (int k = i; k < m_nCount; ++k) this->m_pData[k] = this->m_pData[k + 1];
    this->m_pData[m_nCount] = T();
  }

 private:
  int m_nCount = 0;
};
