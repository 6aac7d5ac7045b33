/*
 * Holds the five network addresses as editable text, four cells to a row, and converts them to and
 * from 32-bit values. Splitting fills the cells from an address, storing puts typed text into one
 * cell, and joining builds the addresses again. A flag beside each cell remembers text that was
 * cut, so that the check can refuse it. br_setupCheckAddresses has to pass before
 * br_setupJoinAddresses is called.
 */
#include "layout/setup/SetupOctets.h"

#include <cstdio>
#include <cstring>

#include "webbase/text/StdTool.h"

zelNetworkData g_NetWorkData;
char g_szSetupOctets[kSetupOctetRows][4][4];

namespace {

// Cells given more characters than they hold.
bool g_octetTooLong[kSetupOctetRows][4];

bool validCell(int row, int cell) { return row >= 0 && row < kSetupOctetRows && cell >= 0 && cell < 4; }

// Decimal value of 1 to 3 digits, or -1 for any other text.
int octetValue(const char* t) {
  if (!t) return -1;
  // Looking at 4 characters is enough to tell 3 digits from too many. "192" builds up as 1, 19,
  // 192, and the largest result is 999; the range is left to the callers.
  const size_t n = strnlen(t, 4);
  if (n < 1 || n > 3) return -1;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (t[i] < '0' || t[i] > '9') return -1;
    v = v * 10 + (t[i] - '0');
  }
  return v;
}

// A cut cell counts as invalid even if what was kept looks right: "1921" is held as "192" but
// gives -1.
int cellValue(int row, int cell) { return g_octetTooLong[row][cell] ? -1 : octetValue(g_szSetupOctets[row][cell]); }

bool isDNSRow(int row) { return row == kOctetRowDNS1 || row == kOctetRowDNS2; }

// A DNS row that names no server: every cell empty or zero.
bool rowUnset(int row) {
  for (int cell = 0; cell < 4; ++cell) {
    if (g_octetTooLong[row][cell]) return false;
    if (g_szSetupOctets[row][cell][0] == '\0') continue;
    // Text that is no number gives -1, so the row counts as set and then fails rowPasses.
    if (cellValue(row, cell) != 0) return false;
  }
  return true;
}

bool rowPasses(int row) {
  for (int cell = 0; cell < 4; ++cell) {
    // The first number of an address must be 1 to 223, which keeps out 0 and the multicast and
    // reserved ranges from 224 up. A netmask may start with anything from 0 to 255. An empty cell
    // is -1 and fails either way.
    const int lo = (cell == 0 && row != kOctetRowNetmask) ? 1 : 0;
    const int hi = (cell == 0 && row != kOctetRowNetmask) ? 223 : 255;
    const int v = cellValue(row, cell);
    if (v < lo || v > hi) return false;
  }
  return true;
}

uint32_t rowAddress(int row) {
  unsigned char b[4];
  // Needs a row that passed the check: the cast would turn the -1 of a bad cell into 255.
  for (int cell = 0; cell < 4; ++cell) b[cell] = static_cast<unsigned char>(cellValue(row, cell));
  uint32_t a;
  // The bytes are copied in memory order, the first number at the lowest address, so the result is
  // in network byte order on any processor. br_setupSplitAddress does the reverse.
  std::memcpy(&a, b, 4);
  return a;
}

}  // namespace

void br_setupClearOctets() {
  std::memset(g_szSetupOctets, 0, sizeof g_szSetupOctets);
  std::memset(g_octetTooLong, 0, sizeof g_octetTooLong);
}

void br_setupSplitAddress(uint32_t address, int row) {
  if (!validCell(row, 0)) return;
  unsigned char b[4];
  std::memcpy(b, &address, 4);
  for (int cell = 0; cell < 4; ++cell) {
    g_octetTooLong[row][cell] = false;
    StdTool::itoa10(b[cell], g_szSetupOctets[row][cell], 3);
  }
}

void br_setupStoreOctet(int row, int cell, const char* text, long n) {
  if (!validCell(row, cell)) return;
  char* c = g_szSetupOctets[row][cell];
  const size_t given = (text && n > 0) ? strnlen(text, static_cast<size_t>(n)) : 0;
  const size_t kept = given < 3 ? given : 3;
  std::memcpy(c, text ? text : "", kept);
  c[kept] = '\0';
  // For "1234" given is 4 and kept is 3: the cell holds "123" and is flagged. The next store or
  // split of the cell sets the flag anew.
  g_octetTooLong[row][cell] = given > 3;
}

int br_setupCheckOctet(const char* text, int lo, int hi) {
  const int v = octetValue(text);
  return (v >= 0 && v >= lo && v <= hi) ? 1 : 0;
}

bool br_setupCheckAddresses() {
  for (int row = 0; row < kSetupOctetRows; ++row) {
    // DNS servers are optional, so an unset row passes here and is joined as address 0.
    if (isDNSRow(row) && rowUnset(row)) continue;
    if (!rowPasses(row)) return false;
  }
  return true;
}

void br_setupJoinAddresses(zelNetworkData* data) {
  if (!data) return;
  uint32_t* fields[kSetupOctetRows] = {&data->ip, &data->netmask, &data->gateway, &data->dns1, &data->dns2};
  for (int row = 0; row < kSetupOctetRows; ++row)
    *fields[row] = (isDNSRow(row) && rowUnset(row)) ? 0 : rowAddress(row);
}

bool br_setupOctetOfName(const char* name, long n, int* row, int* cell) {
  static const char* const kPrefix[kSetupOctetRows] = {"ip", "netmask", "gateway", "dns0_", "dns1_"};
  if (!name || n <= 0) return false;
  const size_t len = strnlen(name, static_cast<size_t>(n));
  for (int r = 0; r < kSetupOctetRows; ++r) {
    const size_t p = std::strlen(kPrefix[r]);
    // The name must be a prefix and exactly one more character: "dns0_3" has length 6 with a
    // prefix of 5, and gives row 3, cell 2.
    if (len != p + 1 || std::strncmp(name, kPrefix[r], p) != 0) continue;
    const char d = name[p];
    // No other prefix could fit the same name, so a digit outside 1 to 4, as in "ip5", ends the
    // search; row and cell stay unwritten.
    if (d < '1' || d > '4') return false;
    *row = r;
    *cell = d - '1';
    return true;
  }
  return false;
}
