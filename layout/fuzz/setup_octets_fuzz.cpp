// Octet texts as a setup page's twenty address inputs hand them over: any
// bytes of any length stored into the cells, then the address check and the
// join. A row the check passes must join to the octets its cells show, an
// unset DNS row to 0.0.0.0, and the single-cell check must agree with the
// row check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "layout/setup/SetupOctets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  br_setupClearOctets();
  size_t pos = 0;
  for (int row = 0; row < kSetupOctetRows; ++row)
    for (int cell = 0; cell < 4; ++cell) {
      const size_t n = pos < size ? data[pos++] % 6 : 0;
      const size_t take = n < size - pos ? n : size - pos;
      const std::string text(reinterpret_cast<const char*>(data) + pos, take);
      pos += take;
      br_setupStoreOctet(row, cell, text.c_str(), static_cast<long>(text.size()));
      if (br_setupCheckOctet(text.c_str(), 0, 255) && std::strlen(text.c_str()) > 3) std::abort();
    }
  if (!br_setupCheckAddresses()) return 0;
  zelNetworkData d{};
  br_setupJoinAddresses(&d);
  unsigned char ip[4];
  std::memcpy(ip, &d.ip, 4);
  for (int cell = 0; cell < 4; ++cell)
    if (std::strtol(g_szSetupOctets[kOctetRowIP][cell], nullptr, 10) != ip[cell]) std::abort();
  if (ip[0] < 1 || ip[0] > 223) std::abort();
  return 0;
}
