// The version file's lines: the line rules, the listed names with their
// hash lines, the name rule, and the installed version.
#include <cstdio>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "browser/update/UpdateInternal.h"
#include "platform/BoxRoot.h"

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// The next line as it stands, comments and blank lines included: at most
// kLineMax characters; the run of line ends after a whole line belongs to it.
const char* rawLine(const char* data, int* remaining, std::string* line) {
  line->clear();
  while (*remaining > 0 && !isLineEnd(*data) && line->size() < static_cast<size_t>(update::kLineMax)) {
    line->push_back(*data++);
    --*remaining;
  }
  // A line cut at 255 characters keeps its rest for the next call: 300 characters come back as 255
  // and then 45. Otherwise the whole run of line ends is skipped, so "\r\n" and following empty
  // lines count as one break.
  if (line->size() < static_cast<size_t>(update::kLineMax) || (*remaining > 0 && isLineEnd(*data))) {
    while (*remaining > 0 && isLineEnd(*data)) {
      ++data;
      --*remaining;
    }
  }
  return data;
}

bool meaningful(const std::string& line) {
  if (line.empty() || line[0] == ';') return false;
  return line.find_first_not_of(" \t") != std::string::npos;
}

bool isHex(const std::string& s) { return s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos; }

// "; sha256 <64 hex digits> <name>"
bool hashLine(const std::string& line, std::string* hex, std::string* name) {
  static const char kHead[] = "; sha256 ";
  const size_t head = sizeof(kHead) - 1;
  // The head takes 9 characters, the digits 64, the blank 1 and the name at least 1, hence the
  // minimum of head + 66 = 75.
  if (line.compare(0, head, kHead) != 0 || line.size() < head + 66 || line[head + 64] != ' ') return false;
  *hex = line.substr(head, 64);
  if (!isHex(*hex)) return false;
  // Lower case lets two lines that differ only in the case of their digits count as the same hash.
  for (char& c : *hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  *name = line.substr(head + 65);
  return !name->empty();
}

}  // namespace

const char* getUpdateLine(const char* data, int* remaining, char* line) {
  std::string text;
  do {
    data = rawLine(data, remaining, &text);
  } while (!meaningful(text) && *remaining > 0);
  // The data can end on a comment or blank line, which must not be returned as text.
  if (!meaningful(text)) text.clear();
  std::memcpy(line, text.data(), text.size());
  line[text.size()] = '\0';
  return data;
}

const char* readInstalledVersion() {
  // The result points into this buffer, so the next call overwrites it.
  static char version[256];
  std::ifstream in(platform::resolvePath("/qjnbox/qjn_sh.txt"), std::ios::binary);
  if (!in) return nullptr;
  std::string bytes;
  char chunk[4096];
  while (bytes.size() < (1u << 16) && in.read(chunk, sizeof chunk).gcount() > 0)
    bytes.append(chunk, static_cast<size_t>(in.gcount()));
  int remaining = static_cast<int>(bytes.size());
  std::string first;
  // The first line is dropped whatever it holds; the version is the next meaningful line.
  const char* at = rawLine(bytes.data(), &remaining, &first);
  getUpdateLine(at, &remaining, version);
  return version[0] ? version : nullptr;
}

namespace update {

bool updateNameAllowed(const std::string& name) {
  if (name.empty() || name.size() > kNameMax) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return false;
  size_t start = 0;
  // The bound includes size() so that a trailing separator is caught: "a/" leaves start at 2, and
  // the empty last part is refused.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

VersionFile readVersionFile(const char* data, int length) {
  VersionFile file;
  // Without the magic and at least one byte after it, the result stays empty with magic false.
  if (!data || length <= static_cast<int>(kMagicLength) || std::memcmp(data, kMagic, kMagicLength) != 0) return file;
  file.magic = true;
  int remaining = length - static_cast<int>(kMagicLength);
  char line[kLineMax + 1];
  const char* at = getUpdateLine(data + kMagicLength, &remaining, line);
  file.version = line;
  // A name named by two different hash lines has none that can be trusted.
  std::map<std::string, std::string> hashes;
  std::string text, hex, name;
  while (remaining > 0) {
    at = rawLine(at, &remaining, &text);
    if (hashLine(text, &hex, &name)) {
      auto [it, fresh] = hashes.emplace(name, hex);
      // An emptied hash never equals 64 digits, so the name stays without one even if a later line
      // repeats the first value.
      if (!fresh && it->second != hex) it->second.clear();
      continue;
    }
    if (!meaningful(text) || text[0] != '+') continue;
    // "+ bin/a" gives "bin/a". Trailing blanks stay in the name, and a hash line must match it
    // exactly. updateNameAllowed is not applied here.
    const size_t from = text.find_first_not_of(" \t", 1);
    if (from == std::string::npos) continue;
    file.files.push_back({text.substr(from), {}});
  }
  // Hashes are assigned after the last line has been read, so a hash line may stand before or
  // after its "+" line.
  for (ListedFile& listed : file.files) {
    auto it = hashes.find(listed.name);
    if (it != hashes.end()) listed.sha256 = it->second;
  }
  return file;
}

}  // namespace update
