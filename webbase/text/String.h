// The text value of every application and of the browser. A String is a view
// (begin, end) into a shared, reference-counted representation, so copying or
// passing one by value costs one counter change and no allocation. The bytes
// of a representation never change once filled, which is what makes sharing
// safe; appending always builds a new representation.
//
// Text is bytes in the document's character set; a byte of 0x80 or more
// starts a double-byte character, which is why the case-insensitive
// comparisons never fold the byte that follows such a byte.
#pragma once

#include <atomic>
#include <cstdint>

class Buffer_Rep {
 public:
  Buffer_Rep();
  virtual ~Buffer_Rep();
  Buffer_Rep(const Buffer_Rep&) = delete;
  Buffer_Rep& operator=(const Buffer_Rep&) = delete;

  // Storage allocated as a char array: the text followed by a NUL.
  char* m_pData = nullptr;
  // Bytes of storage (text length + 1, or the text length for adopted storage).
  int32_t m_lSize = 0;
  // Number of String values pointing here. Strings cross threads (loader
  // callbacks, messages), so the count is atomic.
  std::atomic<int32_t> m_lCount{0};

  // Live representations; diagnostics only, nothing decides on it.
  static std::atomic<int32_t> _lTotal;
};

class String {
 public:
  String() = default;
  String(const String& other) : m_pRep(other.m_pRep), m_lBegin(other.m_lBegin), m_lEnd(other.m_lEnd) {
    if (m_pRep) m_pRep->m_lCount.fetch_add(1, std::memory_order_relaxed);
  }
  // Takes other's view without a counter change; other is left empty.
  String(String&& other) noexcept
      : m_pRep(other.m_pRep), m_lBegin(other.m_lBegin), m_lEnd(other.m_lEnd) {
    other.m_pRep = nullptr;
    other.m_lBegin = other.m_lEnd = 0;
  }
  // Copies text[begin .. end). begin = end = -1 takes the whole NUL-terminated
  // text; a negative begin counts as 0. NUL bytes inside the range are copied.
  String(const char* text, long begin = -1, long end = -1);
  // A one-byte text (length 1 also for a NUL byte).
  explicit String(char ch);
  // Adopts storage the caller allocated with new char[]: no copy is made and
  // the representation owns it from now on. The text ends at the first NUL or
  // at limit; in the latter case storage[limit] is set to NUL, so the storage
  // must hold limit + 1 bytes. The flag has no effect.
  String(char* storage, long start, long limit, bool flag);
  virtual ~String() { release(); }

  String& operator=(const String& other);
  // Takes other's view (other is left empty): a token's texts handed from
  // the tokenizer cost no counter changes.
  String& operator=(String&& other) noexcept;
  // Appends other's bytes into a new representation; on memory shortage the
  // string is left unchanged.
  String& operator+=(const String& other);

  // 1 when equal, else 0. Two empty strings are equal whatever their
  // representations.
  int equals(const String& other) const;
  int equalsIgnoreCase(const String& other) const;
  // 1 when the first n bytes equal text's first n bytes ignoring case (the
  // comparison does not stop at a NUL in text).
  int nequalsIgnoreCase(const char* text, long n) const;

  // Positions are relative to the start of the text; -1 = not found.
  int32_t indexOf(char ch, long from = 0) const;
  int32_t lastIndexOf(char ch, long from = -1) const;

  // The text is data()[0 .. length()). data() is null without a
  // representation; a narrowed view is not NUL-terminated unless it ends
  // where its representation's text ends.
  const char* data() const { return m_pRep && m_pRep->m_pData ? m_pRep->m_pData + m_lBegin : nullptr; }
  int32_t length() const { return m_lEnd - m_lBegin; }
  bool isEmpty() const { return m_lBegin == m_lEnd; }
  // The byte at position i of the text, 0 outside it.
  char charAt(long i) const;

  // A view of text[from .. to) sharing this representation, clamped to this
  // string's bounds.
  String subString(long from, long to) const;
  // Becomes base.subString(from, to). When this string already shares
  // base's representation only the bounds move: a tokenizer handing out
  // views of one page into the same token costs no counter changes.
  void viewOf(const String& base, long from, long to) {
    // Everything is read from base before this changes: base may be this.
    const int64_t begin = base.m_lBegin + static_cast<int64_t>(from < 0 ? 0 : from);
    const int64_t end = base.m_lBegin + static_cast<int64_t>(to < 0 ? 0 : to);
    const int32_t last = base.m_lEnd;
    Buffer_Rep* rep = base.m_pRep;
    if (rep != m_pRep) {
      if (rep) rep->m_lCount.fetch_add(1, std::memory_order_relaxed);
      release();
      m_pRep = rep;
    }
    m_lBegin = static_cast<int32_t>(begin < last ? begin : last);
    m_lEnd = static_cast<int32_t>(end < last ? end : last);
    if (m_lEnd < m_lBegin) m_lEnd = m_lBegin;
  }

  Buffer_Rep* getRep() const { return m_pRep; }
  int32_t getBegin() const { return m_lBegin; }
  int32_t getEnd() const { return m_lEnd; }

 protected:
  // Drops this string's reference, deleting the representation with the last.
  void release() {
    if (!m_pRep) return;
    if (m_pRep->m_lCount.fetch_sub(1, std::memory_order_acq_rel) <= 1) delete m_pRep;
    m_pRep = nullptr;
  }
  // Makes a fresh representation with room for n bytes + NUL; null when
  // memory runs out.
  static Buffer_Rep* newRep(int32_t n);

  Buffer_Rep* m_pRep = nullptr;
  int32_t m_lBegin = 0;
  int32_t m_lEnd = 0;
};
