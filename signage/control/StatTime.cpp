/*
 * Reads a "STAT" argument by cutting out, checking and converting one comma-ended field at a time,
 * then lets mktime join the six values and compares the day it settled on with the day asked for.
 */
#include "signage/control/StatTime.h"

#include <cstdlib>

namespace control {
namespace {

constexpr size_t kFieldCount = 6;
constexpr size_t kFieldMaxLength = 7;

struct FieldRange {
  long low;
  long high;
};

// year, month, day, hour, minute, second
const FieldRange kRanges[kFieldCount] = {{1970, 9999}, {1, 12}, {1, 31}, {0, 23}, {0, 59}, {0, 59}};

bool allDigits(const std::string& s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::optional<time_t> parseStatTime(const std::string& argument) {
  long value[kFieldCount];
  size_t pos = 0;
  for (size_t i = 0; i < kFieldCount; ++i) {
    const size_t comma = argument.find(',', pos);
    if (comma == std::string::npos) return std::nullopt;
    const std::string field = argument.substr(pos, comma - pos);
    // Digits only, because strtol would also take signs and leading blanks; seven digits always
    // fit a long. The empty field needs its own test, since allDigits accepts it.
    if (field.empty() || field.size() > kFieldMaxLength || !allDigits(field)) return std::nullopt;
    value[i] = std::strtol(field.c_str(), nullptr, 10);
    if (value[i] < kRanges[i].low || value[i] > kRanges[i].high) return std::nullopt;
    pos = comma + 1;
  }
  struct tm t {};
  // struct tm counts years from 1900 and months from 0, so 2009 and 12 are stored as 109 and 11.
  t.tm_year = static_cast<int>(value[0] - 1900);
  t.tm_mon = static_cast<int>(value[1] - 1);
  t.tm_mday = static_cast<int>(value[2]);
  t.tm_hour = static_cast<int>(value[3]);
  t.tm_min = static_cast<int>(value[4]);
  t.tm_sec = static_cast<int>(value[5]);
  t.tm_isdst = -1;  // whatever the zone says for that day
  const time_t when = mktime(&t);
  if (when == static_cast<time_t>(-1)) return std::nullopt;
  // mktime rolls a day the month lacks (31 June) into the next month.
  if (t.tm_mon != value[1] - 1 || t.tm_mday != value[2]) return std::nullopt;
  return when;
}

}  // namespace control
