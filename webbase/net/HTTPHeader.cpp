/*
 * Builds the text of the request header lines and looks up the received ones. Request slots own
 * heap copies, and no destructor frees them, so the owner has to call clear(). Received lines form
 * a linked list that owns its nodes; a lookup walks it from the newest, and the Location lookup
 * then decodes escapes in the joined value.
 */
#include "webbase/net/HTTPHeader.h"

#include <new>
#include <string>

#include "toolkit/core/HexDigit.h"

_HTTPReqHeader& _HTTPReqHeader::operator=(const _HTTPReqHeader& other) {
  if (this == &other) return *this;
  for (int i = 0; i < kSlots; ++i) {
    delete m_pSlot[i];
    // A slot whose copy cannot be allocated becomes null, and getFullHeader() then skips it.
    m_pSlot[i] = other.m_pSlot[i] ? new (std::nothrow) String(*other.m_pSlot[i]) : nullptr;
  }
  return *this;
}

String _HTTPReqHeader::getFullHeader() const {
  std::string text;
  for (const String* slot : m_pSlot) {
    if (!slot || slot->isEmpty()) continue;
    text.append(slot->data(), static_cast<size_t>(slot->length()));
    text += "\r\n";
  }
  return String(text.data(), 0, static_cast<long>(text.size()));
}

void _HTTPReqHeader::setSlot(int slot, const String& line) {
  if (slot < 0 || slot >= kSlots) return;
  // The old text goes before the copy is made, so line must not refer to this slot's own text.
  delete m_pSlot[slot];
  m_pSlot[slot] = new (std::nothrow) String(line);
}

void _HTTPReqHeader::clear() {
  for (String*& slot : m_pSlot) {
    delete slot;
    slot = nullptr;
  }
}

_HTTPResponseHeader::~_HTTPResponseHeader() { removeAll(); }

void _HTTPResponseHeader::removeAll() {
  while (m_pFirst) {
    tagStructOfHeader* next = m_pFirst->next;
    delete m_pFirst;
    m_pFirst = next;
  }
}

void _HTTPResponseHeader::insHeader(tagStructOfHeader* line) {
  if (!line) return;
  line->next = m_pFirst;
  m_pFirst = line;
}

String _HTTPResponseHeader::getAnyHeader(String name) const {
  std::string text;
  for (const tagStructOfHeader* h = m_pFirst; h; h = h->next) {
    if (!h->name.equalsIgnoreCase(name)) continue;
    if (!text.empty()) text += ", ";
    text.append(h->value.data() ? h->value.data() : "", static_cast<size_t>(h->value.length()));
  }
  return String(text.data(), 0, static_cast<long>(text.size()));
}

int hex_value(int c) {
  // Every hex digit is ASCII; a wider value must not wrap onto one.
  return c >= 0 && c < 128 ? hexDigit(static_cast<char>(c)) : -1;
}

String _HTTPResponseHeader::getLocationHeader() const {
  const String location = getAnyHeader(String("Location"));
  const std::string text(location.data() ? location.data() : "", static_cast<size_t>(location.length()));
  const size_t query = text.find('?');
  const size_t stop = query == std::string::npos ? text.size() : query;
  // Without a '%', find() gives npos, which is never below stop, so the value returns unchanged,
  // as it does when the first '%' follows the '?'.
  if (text.find('%') >= stop) return location;

  std::string out;
  size_t i = 0;
  while (i < stop) {
    const char c = text[i];
    // Both digits must lie before the '?': in "/a%2?x" stop is 4 and i is 2, so the '%' is copied
    // as it stands.
    if (c == '%' && i + 2 < stop) {
      const int hi = hex_value(static_cast<unsigned char>(text[i + 1]));
      const int lo = hex_value(static_cast<unsigned char>(text[i + 2]));
      if (hi >= 0 && lo >= 0) {
        // "%41" gives hi 4 and lo 1, so 0x41, the letter A.
        out += static_cast<char>((hi << 4) | lo);
      } else {
        // An invalid escape is kept and skipped as three characters, so "%%41" stays "%%41".
        out.append(text, i, 3);
      }
      i += 3;
      continue;
    }
    out += c;
    ++i;
  }
  out.append(text, stop, std::string::npos);
  return String(out.data(), 0, static_cast<long>(out.size()));
}
