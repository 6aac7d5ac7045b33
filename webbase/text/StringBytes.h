// A String's bytes as a std::string, for the code that hands text to the
// standard library or to other libraries (an empty String gives "").
#pragma once

#include <cstddef>
#include <string>

#include "webbase/text/String.h"

inline std::string stdString(const String& s) {
  return s.data() ? std::string(s.data(), static_cast<size_t>(s.length())) : std::string();
}
