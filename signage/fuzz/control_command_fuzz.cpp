// The control server's blocks over arbitrary bytes: the command and its
// argument, the time of "STAT", the "QUERY" answer and where a text that
// runs until the server's pause ends before it. A time that is taken must be
// the one the fields name; a text's end is its first NUL or a command at the
// start of a line, never earlier.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "signage/control/ControlCommand.h"
#include "signage/control/SettingsText.h"
#include "signage/control/StatTime.h"

namespace {

void require(bool ok) {
  if (!ok) abort();
}

void checkStatTime(const std::string& text) {
  const auto when = control::parseStatTime(text);
  if (!when) return;
  long field[6];
  size_t pos = 0;
  for (long& f : field) {
    const size_t comma = text.find(',', pos);
    require(comma != std::string::npos && comma > pos && comma - pos <= 7);
    f = std::strtol(text.substr(pos, comma - pos).c_str(), nullptr, 10);
    pos = comma + 1;
  }
  struct tm t {};
  const time_t w = *when;
  require(gmtime_r(&w, &t) != nullptr);
  require(t.tm_year + 1900 == field[0] && t.tm_mon + 1 == field[1] && t.tm_mday == field[2] &&
          t.tm_hour == field[3] && t.tm_min == field[4] && t.tm_sec == field[5]);
}

void checkTextEnd(const std::string& bytes) {
  for (const size_t from : {size_t{1}, control::kSaveTextStart}) {
    const size_t end = control::textEnd(bytes, from);
    const size_t nul = bytes.find('\0', from);
    if (end == std::string::npos) {
      require(nul == std::string::npos);
      continue;
    }
    require(end >= from && end < bytes.size() && end <= nul);
    if (end == nul) continue;
    require(end == from || bytes[end - 1] == '\n' || bytes[end - 1] == '\r');
    require(control::recogniseCommand(bytes.substr(end)).command != control::Command::kUnknown);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "UTC", 1);
  tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string block = bytes.substr(0, bytes.find('\0'));
  const control::Received r = control::recogniseCommand(block);
  require(r.argument.size() < block.size() || r.argument.empty());
  require(block.compare(block.size() - r.argument.size(), r.argument.size(), r.argument) == 0);
  checkStatTime(r.command == control::Command::kStat ? r.argument : bytes);
  checkTextEnd(bytes);
  const std::string answer = control::queryAnswer(bytes);
  require(answer.size() >= 2 && answer.compare(answer.size() - 2, 2, "\r\n") == 0);
  require(answer.find('\0') == std::string::npos);
  return 0;
}
