/*
 * Writes the view-limit line to stderr; a null name prints empty.
 */
#include "layout/tree/ViewSlots.h"

#include <cstdio>

void reportViewLimit(const char* tagName) {
  std::fprintf(stderr, "view limit reached, not shown: %s\n", tagName ? tagName : "");
}
