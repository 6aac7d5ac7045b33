// The QJTCP handshake reply reader over arbitrary texts of the size the
// handshake receives (at most 126 bytes, NUL-terminated).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "player/fuzz/FuzzStubs.h"
#include "player/net/QjtcpVod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char reply[127] = {};
  memcpy(reply, data, size < 126 ? size : 126);
  udptcpvod_connect_result r;
  const bool known = qjtcp_parseReply(reply, &r);
  if (!known && r.dataPort != 0) abort();
  if (r.pointsMissing != 0 && r.pointsMissing != 1) abort();
  qjtcp_errorText(r.dataPort);
  return 0;
}
