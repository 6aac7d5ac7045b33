// What a line of standard output shows of a text a page or a server
// supplied (an address may be 1 MiB long): the text whole up to
// kShownHead bytes, else its head, "..." and its length, so a line costs
// little however long the text, and never breaks a line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "webbase/text/String.h"

constexpr size_t kShownHead = 512;

inline std::string shownHead(std::string_view text) {
  if (text.size() <= kShownHead) return std::string(text);
  return std::string(text.substr(0, kShownHead)) + "... (" + std::to_string(text.size()) + " bytes)";
}

inline std::string shownHead(const char* text) { return shownHead(std::string_view(text ? text : "")); }

inline std::string shownHead(const std::string& text) { return shownHead(std::string_view(text)); }

inline std::string shownHead(const String& text) {
  return text.data() ? shownHead(std::string_view(text.data(), static_cast<size_t>(text.length()))) : std::string();
}

// What a status line holds of prefix followed by text: at most kShownHead
// bytes (a screen line never shows more), never ending inside a
// double-byte character. A 1 MiB address costs the line no more than a
// short one.
inline std::string shownLine(std::string_view prefix, std::string_view text) {
  std::string line(prefix.substr(0, kShownHead));
  const std::string_view rest = text.substr(0, kShownHead - line.size());
  size_t end = 0;
  while (end < rest.size()) {
    const size_t step = static_cast<unsigned char>(rest[end]) >= 0x80 ? 2 : 1;
    if (end + step > rest.size()) break;
    end += step;
  }
  return line.append(rest.substr(0, end));
}

inline std::string shownLine(const char* prefix, const String& text) {
  return shownLine(std::string_view(prefix ? prefix : ""),
                   text.data() ? std::string_view(text.data(), static_cast<size_t>(text.length())) : std::string_view());
}
