// A growable NUL-terminated byte string whose capacity grows in steps of 16.
#pragma once

class StringBuf {
 public:
  StringBuf() = default;
  ~StringBuf() { Clear(); }
  StringBuf(const StringBuf&) = delete;
  StringBuf& operator=(const StringBuf&) = delete;

  operator const char*() const { return m_pData ? m_pData : ""; }
  int length() const { return m_nLength; }
  int capacity() const { return m_nCapacity; }

  void Assign(const char* s);
  StringBuf& operator+=(const char* s);
  // pos in 0..length.
  void Insert(char c, int pos);
  // Removes the bytes between a and b (either order, both in 0..length).
  void Delete(int a, int b);
  int ReAlloc(int size);
  void Clear();
  void Copy(const StringBuf& other);

 private:
  char* m_pData = nullptr;
  int m_nLength = 0;
  int m_nCapacity = 0;
};
