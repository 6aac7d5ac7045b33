/*
 * Prints a refusal to stdout, bounded by its length, and flushes it.
 */
#include "document/page/UntrustedRefusal.h"

#include <cstdio>

void refuseOnUntrustedPage(const String& what) {
  std::printf("refused on an untrusted page: %.*s\n", static_cast<int>(what.length()), what.data() ? what.data() : "");
  std::fflush(stdout);
}
