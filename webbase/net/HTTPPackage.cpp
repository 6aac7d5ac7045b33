/*
 * Frees an exchange's result with its last reference, joins its body on demand, and makes
 * NUL-terminated copies of buffers and strings.
 */
#include "webbase/net/HTTPPackage.h"

#include <cstring>
#include <new>

_HTTPPackage::~_HTTPPackage() { delete m_pBody; }

void _HTTPPackage::deRef() {
  // fetch_sub returns the count before the drop, so 1 means this was the last reference.
  if (m_lCount.fetch_sub(1, std::memory_order_acq_rel) <= 1) delete this;
}

const _Buffer* _HTTPPackage::wholeBody() {
  if (!m_pBody) {
    m_pBody = m_BodyPieces.takeWhole();
    if (!m_pBody) return nullptr;
    m_lReceived = static_cast<int32_t>(m_pBody->m_lSize);
  }
  // An empty body yields null, though its buffer stays owned by m_pBody.
  return m_pBody->m_lSize > 0 && m_pBody->m_pData ? m_pBody : nullptr;
}

namespace {

char* copyOut(const char* bytes, long n) {
  if (n < 0) n = 0;
  char* out = new (std::nothrow) char[static_cast<size_t>(n) + 1];
  if (!out) return nullptr;
  if (n > 0) memcpy(out, bytes, static_cast<size_t>(n));
  out[n] = '\0';
  return out;
}

}  // namespace

char* Buffer2Char(const _Buffer& buffer) { return copyOut(buffer.m_pData, buffer.m_lSize); }

char* String2Char(String text) { return copyOut(text.data(), text.length()); }
