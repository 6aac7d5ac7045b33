// CRC-32 of flash blocks: ISO-HDLC (zlib's and Ethernet's).
#pragma once
#include <cstdint>

// 0 when n <= 0.
uint32_t crc32_nxp(const void* data, int n);
