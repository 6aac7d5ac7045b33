/*
 * Splits configuration text into lines and each line into its parts. The reader hands over whole
 * lines of any length, while the parser looks at a bounded prefix and classifies it by its first
 * character that is not a space or tab.
 */
#include "toolkit/device/IniLine.h"

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineBlank(char c) { return isBlank(c) || c == '\r' || c == '\n'; }
}  // namespace

IniLine parseIniLine(const std::string& whole) {
  const std::string line = whole.substr(0, kIniLineMax);
  IniLine out;
  size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  out.start = i;
  if (i == line.size() || line[i] == '\r' || line[i] == '\n') return out;
  if (line[i] == ';') {
    out.kind = IniLineKind::kComment;
    return out;
  }
  if (line[i] == '[') {
    out.kind = IniLineKind::kHeader;
    size_t close = line.find(']', i);
    // A header without "]" stays a header with an empty section, which callers can tell from a
    // real one.
    if (close != std::string::npos) out.section = line.substr(i, close - i + 1);
    return out;
  }
  out.kind = IniLineKind::kOther;
  size_t nameEnd = i;
  while (nameEnd < line.size() && line[nameEnd] != ' ' && line[nameEnd] != '=' &&
         line[nameEnd] != '\r' && line[nameEnd] != '\n')
    ++nameEnd;
  out.name = line.substr(i, nameEnd - i);
  // The search starts at the name's end, so "a b=c" gives name "a" and value "c".
  size_t eq = line.find('=', nameEnd);
  if (eq == std::string::npos) return out;
  size_t v = eq + 1;
  while (v < line.size() && isBlank(line[v])) ++v;
  if (v < line.size() && line[v] == '"') {
    // Without a closing quote the value runs to the end of the line but not
    // into its line end, which a save would write back as one more line.
    size_t close = line.find('"', v + 1);
    if (close == std::string::npos) {
      close = line.size();
      while (close > v + 1 && (line[close - 1] == '\r' || line[close - 1] == '\n')) --close;
    }
    out.value = line.substr(v + 1, close - v - 1);
  } else {
    // A bare value ends at the first blank: "80 ; loud" gives "80".
    size_t end = v;
    while (end < line.size() && !isLineBlank(line[end])) ++end;
    out.value = line.substr(v, end - v);
  }
  // Both "dns1=" and "dns1=\"\"" stay kOther, with the name filled in.
  if (!out.value.empty()) out.kind = IniLineKind::kSetting;
  return out;
}

bool readIniLine(FILE* f, std::string* line) {
  line->clear();
  // An int, so that the byte 0xFF is not taken for EOF.
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    line->push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  // A last line without a line end still counts as a line.
  return !line->empty();
}
