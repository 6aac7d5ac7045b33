// The time a "STAT" command carries: six decimal fields, each followed by a
// comma (the seconds too): year, month 1-12, day, hour 0-23, minute 0-59,
// second 0-59, in local time, e.g. "2009,12,31,23,59,58,". Text after the
// sixth comma is not looked at.
#pragma once
#include <ctime>
#include <optional>
#include <string>

namespace control {

// The time as seconds since the epoch, or nothing when the text does not
// follow the form: fewer than six comma-ended fields, an empty field, one
// longer than 7 characters or not all digits, a value out of its range, or a
// day the month does not have.
std::optional<time_t> parseStatTime(const std::string& argument);

}  // namespace control
