// Every reader of hexadecimal text (colour keys in the configuration,
// colours, numbers and character references in pages) takes its digits
// the same way.
#pragma once

// The value of a hexadecimal digit in either case; -1 for anything else.
inline int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
