// Attribute texts for the fuzz targets: pieces a reader knows (names with
// "=", values, quotes, blanks) and raw bytes, joined in the input's order.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

template <size_t N>
std::string fuzzAttributeText(FuzzedDataProvider& in, const char* const (&parts)[N], int maxParts = 12) {
  std::string text;
  const int n = in.ConsumeIntegralInRange(0, maxParts);
  for (int i = 0; i < n && in.remaining_bytes() > 0; ++i) {
    if (in.ConsumeIntegralInRange(0, 7) == 0)
      text += in.ConsumeRandomLengthString(8);
    else
      text += parts[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
  }
  return text;
}
