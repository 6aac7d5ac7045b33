/*
 * Builds the pieces of a form body as byte strings and appends them to the caller's buffer. The
 * form adds up the part sizes before it writes, so the size function and the writer must change
 * together. Names are escaped because they stand between quotes, while values go out byte for byte
 * after the blank line.
 */
#include "layout/forms/Multipart.h"

const char kMultipartDelimiter[] = "-----------------------------7d134813f5c";

namespace {

constexpr char kContentHead[] = "Content-Disposition: form-data;";
constexpr char kCrLf[] = "\r\n";

}  // namespace

std::string multipartQuoted(const char* text, size_t n) {
  std::string out;
  out.reserve(n);
  // Null text gives an empty result whatever n says. A name a"b becomes a%22b, while a percent
  // sign passes through unchanged.
  for (size_t i = 0; text && i < n; ++i) {
    switch (text[i]) {
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      case '"': out += "%22"; break;
      default: out += text[i];
    }
  }
  return out;
}

std::string multipartQuoted(const String& text) {
  return multipartQuoted(text.data(), static_cast<size_t>(text.data() ? text.length() : 0));
}

std::string multipartPartHead(const String& name) {
  std::string head = kMultipartDelimiter;
  head += kCrLf;
  head += kContentHead;
  head += " name=\"";
  head += multipartQuoted(name);
  head += '"';
  return head;
}

namespace {

std::string textPartTail(const String& value) {
  std::string tail = "\r\n\r\n";
  if (value.data()) tail.append(value.data(), static_cast<size_t>(value.length()));
  tail += kCrLf;
  return tail;
}

}  // namespace

size_t multipartTextPartSize(const String& name, const String& value) {
  // The 4 is the CR LF pair before the value and the 2 is the CR LF after it. Name q with value
  // cat gives a head of 82 and a total of 91.
  return multipartPartHead(name).size() + 4 + static_cast<size_t>(value.data() ? value.length() : 0) + 2;
}

void addMultipartTextPart(_Buffer* body, const String& name, const String& value) {
  addMultipartBytes(body, multipartPartHead(name) + textPartTail(value));
}

void addMultipartClosing(_Buffer* body) {
  // Two dashes and two line ends add 6 to the 40 of the delimiter, which must match
  // kMultipartClosingSize.
  addMultipartBytes(body, std::string(kMultipartDelimiter) + "--\r\n\r\n");
}

bool addMultipartBytes(_Buffer* body, const std::string& bytes) {
  // The body is tested first, so a missing one fails even when there is nothing to append.
  if (!body) return false;
  if (bytes.empty()) return true;
  return body->addData(bytes.data(), static_cast<long>(bytes.size())) != 0;
}
