// The network settings a setup page edits: a snapshot of the stored record
// and its addresses split into octet cells (rows ip, netmask, gateway, first
// and second DNS server; cell 0 is an address's first octet), which the
// page's twenty octet inputs show and fill.
#pragma once

#include <cstdint>

#include "toolkit/device/Setup.h"

inline constexpr int kSetupOctetRows = 5;
enum : int { kOctetRowIP = 0, kOctetRowNetmask = 1, kOctetRowGateway = 2, kOctetRowDNS1 = 3, kOctetRowDNS2 = 4 };

extern zelNetworkData g_NetWorkData;
// Each cell holds at most three characters and a NUL.
extern char g_szSetupOctets[kSetupOctetRows][4][4];

// Writes the four octets of a network-order address into a row as decimal
// texts, the byte at the lowest address first.
void br_setupSplitAddress(uint32_t address, int row);
// Copies n characters of text into a cell (n = 0 empties it). A text longer
// than a cell holds is kept as refused, so the address check fails on it
// instead of taking its first three characters.
void br_setupStoreOctet(int row, int cell, const char* text, long n);
// 1 when text is 1 to 3 decimal digits whose value lies in lo..hi, else 0
// (an empty text, a sign, a blank or any other character is refused).
int br_setupCheckOctet(const char* text, int lo, int hi);
// The check of the edited addresses, row by row: ip and gateway a host
// address (first octet 1..223, the others 0..255), the netmask four octets,
// and a DNS row like ip unless it is unset (every cell empty or zero).
// False at the first cell that fails.
bool br_setupCheckAddresses();
// The checked rows as addresses into data; an unset DNS row gives 0.0.0.0.
void br_setupJoinAddresses(zelNetworkData* data);
// The row and cell of an octet input name ("ip1" .. "dns1_4", exact);
// false for any other name.
bool br_setupOctetOfName(const char* name, long n, int* row, int* cell);
// Clears every cell and its refusal.
void br_setupClearOctets();
