// File back end of the settings store: reading the settings file and
// rewriting it in place of the old one.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/BoxRoot.h"
#include "platform/CommandRunner.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/device/IniLine.h"
#include "toolkit/device/RemountGuard.h"
#include "toolkit/device/SetupRows.h"

namespace {

enum class Section { kNone, kNetwork, kVideo, kUpdate, kGroup, kServer, kFtp, kUnknown };

struct FileKey {
  const char* name;
  int row;
};

const FileKey kNetworkKeys[] = {{"ipaddr", 0},  {"netmask", 2}, {"gateway", 1},     {"dns1", 3},
                                {"dns2", 4},    {"netmode", 5}, {"httppacksize", 6}};

Section sectionOf(const std::string& header) {
  static const struct {
    const char* text;
    Section section;
  } kSections[] = {{"[network]", Section::kNetwork}, {"[video]", Section::kVideo},
                   {"[update]", Section::kUpdate},   {"[group]", Section::kGroup},
                   {"[server]", Section::kServer},   {"[ftp]", Section::kFtp}};
  for (const auto& s : kSections)
    if (header == s.text) return s.section;
  return Section::kUnknown;
}

// The rows a section holds under their own key names.
bool sectionRows(Section s, int* first, int* last) {
  switch (s) {
    case Section::kVideo: *first = 14; *last = 15; return true;
    case Section::kGroup: *first = 7; *last = 13; return true;
    case Section::kServer: *first = 16; *last = 19; return true;
    case Section::kFtp: *first = 20; *last = 27; return true;
    default: return false;
  }
}

// The row a setting line of `s` names, with the name it has in the file; -1 when none.
int rowOfSetting(Section s, const std::string& name, const char** fileKey) {
  if (s == Section::kNetwork) {
    for (const auto& k : kNetworkKeys)
      if (name == k.name) {
        *fileKey = k.name;
        return k.row;
      }
    return -1;
  }
  int first, last;
  if (!sectionRows(s, &first, &last)) return -1;
  for (int row = first; row <= last; ++row)
    if (name == g_szSetupKeyName[row]) {
      *fileKey = g_szSetupKeyName[row];
      return row;
    }
  return -1;
}

bool isRewritten(Section s) {
  return s == Section::kNetwork || s == Section::kVideo || s == Section::kGroup ||
         s == Section::kServer;
}

std::string writtenLine(const zelQJ_FLASH_SETUP& record, const char* fileKey, int row) {
  return std::string(fileKey) + "=\"" + setupRowText(record, row) + "\"\n";
}

// Collects the new file's bytes' fate: every write, the flush and the close.
class NewFile {
 public:
  explicit NewFile(const std::string& hostPath) : path_(hostPath) {
    // The file holds the box's secrets (password, pincode).
    int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      f_ = ::fdopen(fd, "w");
      if (!f_) ::close(fd);
    }
  }
  ~NewFile() {
    if (f_) std::fclose(f_);
  }
  bool opened() const { return f_ != nullptr; }
  void put(const std::string& text) {
    if (text.empty()) return;
    if (ok_ && std::fwrite(text.data(), 1, text.size(), f_) != text.size()) ok_ = false;
    endsLine_ = text.back() == '\n';
  }
  // Ends a last line that has no line end, so that what follows starts a line.
  void endLine() {
    if (!endsLine_) put("\n");
  }
  // Flushes, syncs and closes; false when any step or earlier write failed.
  bool close() {
    if (ok_ && std::fflush(f_) != 0) ok_ = false;
    if (ok_ && ::fsync(::fileno(f_)) != 0 && errno != EINVAL) ok_ = false;
    if (std::fclose(f_) != 0) ok_ = false;
    f_ = nullptr;
    return ok_;
  }
  // Removes the half-made file after a failure.
  bool fail() {
    if (f_) close();
    ::unlink(path_.c_str());
    return false;
  }

 private:
  std::string path_;
  FILE* f_ = nullptr;
  bool ok_ = true;
  bool endsLine_ = true;
};

// The file keys of a rewritten section, in the order a save writes them.
std::vector<std::pair<const char*, int>> sectionKeys(Section s) {
  std::vector<std::pair<const char*, int>> keys;
  if (s == Section::kNetwork) {
    for (const auto& k : kNetworkKeys) keys.emplace_back(k.name, k.row);
    return keys;
  }
  int first, last;
  if (sectionRows(s, &first, &last))
    for (int row = first; row <= last; ++row) keys.emplace_back(g_szSetupKeyName[row], row);
  return keys;
}

// The rewritten sections, in the order a fresh file has them.
const Section kRewrittenSections[] = {Section::kNetwork, Section::kVideo, Section::kGroup,
                                      Section::kServer};

const char* headerOf(Section s) {
  switch (s) {
    case Section::kNetwork: return "[network]\n";
    case Section::kVideo: return "[video]\n";
    case Section::kGroup: return "[group]\n";
    default: return "[server]\n";
  }
}

// Where the old file holds each rewritten section and which of its rows.
struct SectionPlace {
  bool present = false;
  size_t lastLine = 0;  // its last line that is not blank or a comment
  bool rowSeen[kSetupRowCount] = {};
};

struct OldFile {
  std::vector<std::string> lines;
  std::vector<IniLine> parsed;
  std::vector<Section> sectionOfLine;  // the section each line belongs to
  SectionPlace places[static_cast<int>(Section::kUnknown) + 1];
  SectionPlace& place(Section s) { return places[static_cast<int>(s)]; }
};

bool readOldFile(FILE* f, OldFile* old) {
  Section section = Section::kNone;
  for (std::string line; readIniLine(f, &line);) {
    IniLine l = parseIniLine(line);
    if (l.kind == IniLineKind::kHeader && !l.section.empty()) section = sectionOf(l.section);
    if (isRewritten(section) && l.kind != IniLineKind::kBlank && l.kind != IniLineKind::kComment) {
      SectionPlace& p = old->place(section);
      p.present = true;
      p.lastLine = old->lines.size();
      const char* fileKey = nullptr;
      int row = l.kind == IniLineKind::kHeader ? -1 : rowOfSetting(section, l.name, &fileKey);
      if (row >= 0) p.rowSeen[row] = true;
    }
    old->lines.push_back(line);
    old->parsed.push_back(l);
    old->sectionOfLine.push_back(section);
  }
  return !std::ferror(f);
}

void putSectionKeys(const zelQJ_FLASH_SETUP& record, Section s, const bool* rowSeen,
                    NewFile* out) {
  for (const auto& k : sectionKeys(s))
    if (!rowSeen || !rowSeen[k.second]) out->put(writtenLine(record, k.first, k.second));
}

// Copies the old file with the record's values in the rewritten sections' keys;
// keys the file lacks join their section after its last line, sections it
// lacks follow at the end, so every row a save covers is in the new file.
void copyOldFile(OldFile& old, const zelQJ_FLASH_SETUP& record, NewFile* out) {
  for (size_t i = 0; i < old.lines.size(); ++i) {
    const std::string& line = old.lines[i];
    const IniLine& l = old.parsed[i];
    const Section section = old.sectionOfLine[i];
    switch (l.kind) {
      case IniLineKind::kBlank:
      case IniLineKind::kComment:
        out->put(line);
        break;
      case IniLineKind::kHeader:
        out->put(line.substr(l.start));
        break;
      default: {
        if (!isRewritten(section)) {
          out->put(line);
          break;
        }
        const char* fileKey = nullptr;
        int row = rowOfSetting(section, l.name, &fileKey);
        out->put(row >= 0 ? writtenLine(record, fileKey, row) : line.substr(l.start));
      }
    }
    const SectionPlace& place = old.place(section);
    if (isRewritten(section) && place.present && place.lastLine == i) {
      out->endLine();
      putSectionKeys(record, section, place.rowSeen, out);
    }
  }
  for (Section s : kRewrittenSections) {
    if (old.place(s).present) continue;
    out->endLine();
    out->put(headerOf(s));
    putSectionKeys(record, s, nullptr, out);
  }
}

void writeFreshFile(const zelQJ_FLASH_SETUP& record, NewFile* out) {
  for (Section s : kRewrittenSections) {
    out->put(headerOf(s));
    putSectionKeys(record, s, nullptr, out);
  }
}

// Completes "%s_new" and renames it over the file; the old file stays whole
// until the new one is complete.
int commitNewFile(NewFile* out, const std::string& newHost, const std::string& host,
                  bool hadOldFile) {
  if (!out->close()) return out->fail();
  if (hadOldFile) platform::runCommand("sync");
  if (std::rename(newHost.c_str(), host.c_str()) != 0) return out->fail();
  for (int i = 0; i < 3; ++i) platform::runCommand("sync");
  std::puts("save file ok");
  return 1;
}

bool fileExists(const std::string& host) { return ::access(host.c_str(), F_OK) == 0; }

// The record's rows written into the old file's lines, or a fresh file.
int rewriteFile(const zelSysData& sys, const zelQJ_FLASH_SETUP& record) {
  const std::string host = platform::resolvePath(sys.setupFile);
  const std::string newHost = host + "_new";
  NewFile out(newHost);
  if (!out.opened()) return 0;
  std::unique_ptr<FILE, int (*)(FILE*)> old(std::fopen(host.c_str(), "r"), &std::fclose);
  if (old) {
    OldFile lines;
    bool readOk = readOldFile(old.get(), &lines);
    old.reset();
    if (!readOk) return out.fail();
    copyOldFile(lines, record, &out);
    return commitNewFile(&out, newHost, host, true);
  }
  writeFreshFile(record, &out);
  return commitNewFile(&out, newHost, host, false);
}

// A whole text in place of the file, byte for byte.
int replaceFileText(const zelSysData& sys, const char* text, size_t length) {
  const std::string host = platform::resolvePath(sys.setupFile);
  const std::string newHost = host + "_new";
  const bool hadOldFile = fileExists(host);
  NewFile out(newHost);
  if (!out.opened()) return 0;
  out.put(std::string(text, length));
  return commitNewFile(&out, newHost, host, hadOldFile);
}

// Every write of the settings file happens between these remount lines.
template <class Write>
int writeBetweenRemounts(Write write) {
  zelSysData* sys = zeldrv_getSysData();
  if (!sys) return 0;
  device::RemountGuard writable;
  return sys->setupFile.empty() ? 0 : write(*sys);
}

}  // namespace

int setupSaveFile(const zelQJ_FLASH_SETUP& record) {
  return writeBetweenRemounts([&](const zelSysData& sys) { return rewriteFile(sys, record); });
}

int zelSetup_WriteFileText(const char* text, size_t length) {
  if (!text && length) return 0;
  std::lock_guard<std::mutex> save(setupSaveLock());
  return writeBetweenRemounts(
      [&](const zelSysData& sys) { return replaceFileText(sys, text ? text : "", length); });
}

namespace {

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

FilePtr openSettingsFile(const zelSysData& sys) {
  return FilePtr(std::fopen(platform::resolvePath(sys.setupFile).c_str(), "r"), &std::fclose);
}

// Calls `onRow(row, line)` for every line of `f` that names a row with "="
// (a setting, or one with an empty value); returns the last line read.
template <class OnRow>
std::string forEachRowLine(FILE* f, OnRow onRow) {
  Section section = Section::kNone;
  std::string line;
  for (std::string next; readIniLine(f, &next);) {
    line.swap(next);
    IniLine l = parseIniLine(line);
    if (l.kind == IniLineKind::kHeader) {
      if (!l.section.empty()) section = sectionOf(l.section);
      continue;
    }
    const bool names = l.kind == IniLineKind::kSetting ||
                       (l.kind == IniLineKind::kOther && line.find('=') != std::string::npos);
    if (!names) continue;
    const char* fileKey = nullptr;
    int row = rowOfSetting(section, l.name, &fileKey);
    if (row >= 0) onRow(row, l);
  }
  return line;
}

using RowSet = std::vector<bool>;

RowSet rowsOf(FILE* f, std::string* lastLine) {
  RowSet rows(kSetupRowCount, false);
  std::string last = forEachRowLine(f, [&](int row, const IniLine&) { rows[row] = true; });
  if (lastLine) lastLine->swap(last);
  return rows;
}

// A last line without its line end may have been cut: it is whole when
// nothing more could belong to it (a comment, a closed header, a value
// closed by its quote).
bool lastLineIsWhole(const std::string& line) {
  if (line.empty() || line.back() == '\n' || line.back() == '\r') return true;
  const IniLine l = parseIniLine(line);
  switch (l.kind) {
    case IniLineKind::kBlank:
    case IniLineKind::kComment: return true;
    case IniLineKind::kHeader: return !l.section.empty();
    case IniLineKind::kSetting: {
      const size_t open = line.find('"', line.find('='));
      return open != std::string::npos && line.size() > open + 1 && line.back() == '"';
    }
    default: return false;
  }
}

}  // namespace

void zelSetup_ReadFile() {
  zelSysData* sys = zeldrv_getSysData();
  if (!sys || sys->setupFile.empty()) return;
  FilePtr f = openSettingsFile(*sys);
  if (!f) return;
  std::printf("open %s is success \n", sys->setupFile.c_str());
  forEachRowLine(f.get(), [sys](int row, const IniLine& l) {
    if (l.kind != IniLineKind::kSetting) return;  // an empty value keeps the row's
    std::lock_guard<std::mutex> rows(setupRowsLock());
    setupRowSetText(&sys->setup, row, l.value.c_str());
  });
}

bool zelSetup_TextKeepsFileRows(const char* text, size_t length) {
  if (!text || !length) return false;
  std::string lastLine;
  FilePtr t(fmemopen(const_cast<char*>(text), length, "r"), &std::fclose);
  if (!t) return false;
  const RowSet carried = rowsOf(t.get(), &lastLine);
  if (!lastLineIsWhole(lastLine)) return false;
  const zelSysData* sys = zeldrv_getSysData();
  if (!sys || sys->setupFile.empty()) return true;
  FilePtr f = openSettingsFile(*sys);
  if (!f) return true;  // nothing stored to lose
  const RowSet stored = rowsOf(f.get(), nullptr);
  for (int row = 0; row < kSetupRowCount; ++row)
    if (stored[row] && !carried[row]) return false;
  return true;
}
