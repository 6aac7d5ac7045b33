// Pictures for tests, made by ImageMagick at test time.
#pragma once

#include <cstdio>
#include <string>

// The bytes of a picture, e.g. magick("-size 4x4 xc:blue png:-"); empty
// when ImageMagick fails.
inline std::string magick(const std::string& args) {
  std::string out;
  FILE* p = popen(("/usr/bin/convert-im6.q16 " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}
