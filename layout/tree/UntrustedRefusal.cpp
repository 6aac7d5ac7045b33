#include "layout/tree/UntrustedRefusal.h"

#include <cstdio>

void refuseOnUntrustedPage(const char* what) {
  std::printf("refused on an untrusted page: %s\n", what ? what : "");
  std::fflush(stdout);
}
