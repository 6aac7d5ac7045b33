/*
 * Writes refusals to stdout through shownHead, flushing after each line.
 */
#include "layout/tree/UntrustedRefusal.h"
#include "webbase/text/ShownHead.h"

#include <cstdio>

void refuseOnUntrustedPage(const char* what) {
  std::printf("refused on an untrusted page: %s\n", shownHead(what).c_str());
  std::fflush(stdout);
}
