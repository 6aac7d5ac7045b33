#include "signage/sync/SyncTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <unordered_map>

#include "platform/BoxRoot.h"
#include "platform/Clock.h"
#include "signage/sync/FileVersion.h"

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int monthNumber(const std::string& text) {
  for (int i = 0; i < 12; ++i)
    if (text == kMonths[i]) return i + 1;
  return 1;
}

bool allDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Splits off the next blank-separated token of `line` from `pos`.
std::string nextToken(const std::string& line, size_t& pos) {
  while (pos < line.size() && line[pos] == ' ') ++pos;
  size_t start = pos;
  while (pos < line.size() && line[pos] != ' ') ++pos;
  return line.substr(start, pos - start);
}

bool isHiddenName(const std::string& name) { return !name.empty() && name[0] == '.'; }

bool isTotalLine(const std::string& line) {
  size_t pos = 0;
  return nextToken(line, pos) == "total" && allDigits(nextToken(line, pos)) && pos == line.size();
}

// A line of the long form: a type letter and nine mode letters.
bool hasModeField(const std::string& line) {
  static const char kTypes[] = "-ldbcpsD";
  if (line.empty() || line[0] == '\0' || std::strchr(kTypes, line[0]) == nullptr) return false;
  size_t pos = 0;
  return nextToken(line, pos).size() >= 10;
}

// What one listing line gives: an entry, nothing (a summary, "." or "..",
// a device, an unsafe or hidden name) or a line this parser cannot read.
enum class LineRead { kEntry, kNoEntry, kNotUnderstood };

LineRead parseLine(const std::string& line, std::unique_ptr<_SyncData>* out) {
  if (isTotalLine(line)) return LineRead::kNoEntry;
  if (!hasModeField(line)) return LineRead::kNotUnderstood;
  // Only plain files, links (fetched as files) and directories are entries.
  char type = line[0];
  if (type != '-' && type != 'l' && type != 'd') return LineRead::kNoEntry;
  size_t pos = 0;
  nextToken(line, pos);  // the mode
  for (int i = 0; i < 3; ++i)
    if (nextToken(line, pos).empty()) return LineRead::kNotUnderstood;  // links, owner, group
  std::string size = nextToken(line, pos);
  std::string month = nextToken(line, pos);
  std::string day = nextToken(line, pos);
  std::string when = nextToken(line, pos);
  if (!allDigits(size) || !allDigits(day) || when.empty()) return LineRead::kNotUnderstood;
  // One blank separates the time from the name; further blanks are the
  // name's own.
  if (pos < line.size() && line[pos] == ' ') ++pos;
  std::string name = line.substr(pos);
  if (type == 'l') {
    size_t arrow = name.find(" -> ");
    if (arrow != std::string::npos) name.resize(arrow);
  }
  if (type == 'd' && (name == "." || name == "..")) return LineRead::kNoEntry;
  if (!isSafeSyncName(name)) {
    printf("skip unsafe name in listing: %s\n", line.c_str());
    return LineRead::kNoEntry;
  }
  if (isHiddenName(name)) {
    printf("skip hidden name in listing: %s\n", name.c_str());
    return LineRead::kNoEntry;
  }
  auto e = std::make_unique<_SyncData>();
  e->kind = type == 'd' ? 'd' : 'f';
  e->name = name;
  e->size = strtoll(size.c_str(), nullptr, 10);
  e->month = monthNumber(month);
  e->day = atoi(day.c_str());
  size_t colon = when.find(':');
  if (colon != std::string::npos) {
    e->hour = atoi(when.substr(0, colon).c_str());
    e->minute = atoi(when.substr(colon + 1).c_str());
  } else {
    e->year = atoi(when.c_str());
  }
  *out = std::move(e);
  return LineRead::kEntry;
}

std::string join(const std::string& dir, const std::string& name) { return dir + "/" + name; }

constexpr char kStagingSuffix[] = "\\tmp";

// One entry that cannot be fetched this time; the rest of the sync goes on.
int skipEntry(const std::string& remote, const char* why) {
  printf("sync skips %s: %s\n", remote.c_str(), why);
  fflush(stdout);
  return 1;
}

int fetchEntry(const _SyncData& entry, const std::string& remoteDir, const std::string& localDir,
               SyncActions& actions);

// The time the staging file gets: the listing's fields, in local time.
time_t targetTime(const _SyncData& entry) {
  time_t now = platform::wallTime();
  struct tm t;
  localtime_r(&now, &t);
  if (entry.year) t.tm_year = (entry.year < 1971 ? 2010 : entry.year) - 1900;
  t.tm_mon = entry.month - 1;
  t.tm_mday = entry.day;
  t.tm_hour = entry.hour;
  t.tm_min = entry.minute;
  t.tm_isdst = -1;
  return mktime(&t);
}

bool sameMinute(time_t a, time_t b) {
  struct tm ta, tb;
  localtime_r(&a, &ta);
  localtime_r(&b, &tb);
  return ta.tm_year == tb.tm_year && ta.tm_mon == tb.tm_mon && ta.tm_mday == tb.tm_mday &&
         ta.tm_hour == tb.tm_hour && ta.tm_min == tb.tm_min;
}

void setTimes(const std::string& path, time_t when) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = when;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Whether the server's SIZE answer, kept beside the staging file, names the
// `staged` bytes a whole transfer brought: the file was replaced after the
// listing, and what is staged is its new version whole.
bool sizeNamedByServer(const std::string& staging, int64_t staged) {
  const std::optional<FileVersion> kept = keptFileVersion(staging);
  return kept && kept->size == staged;
}

int fileFetch(const _SyncData& entry, const std::string& remoteDir, const std::string& localDir,
              SyncActions& actions) {
  std::string remote = join(remoteDir, entry.name);
  if (entry.name.size() + sizeof kStagingSuffix - 1 > NAME_MAX)
    return skipEntry(remote, "name too long for its staging file");
  std::string staging = stagingPath(join(localDir, entry.name));
  printf("download  %s file \n", entry.name.c_str());
  fflush(stdout);
  time_t target = targetTime(entry);
  // -1: no staging file to reuse (so an empty remote file is still fetched).
  int64_t resumeSize = -1;
  struct stat sb;
  if (lstat(staging.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && sameMinute(sb.st_mtime, target))
    resumeSize = sb.st_size;
  if (resumeSize == entry.size) {
    printf("%s is exist\n", staging.c_str());
    fflush(stdout);
  }
  // A staging file that looks whole is handed over too: the download step
  // takes it as it is only while it is still the server's version.
  const bool resume = resumeSize > 0 && resumeSize <= entry.size;
  int ok = actions.fetch(remote, staging, resume, entry.size);
  // Also after a failure, so that the next attempt resumes.
  if (lstat(staging.c_str(), &sb) == 0 && S_ISREG(sb.st_mode)) setTimes(staging, target);
  if (ok < 0) {
    // What was staged goes: on a full disk it frees room for the rest.
    removeStaging(staging);
    return skipEntry(remote, ok == kFetchDiskFull ? "the disk is full" : "refused by the server");
  }
  if (!ok) return 0;
  if (lstat(staging.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) {
    printf("%s is missing after its download\n", staging.c_str());
    return 0;
  }
  if (sb.st_size != entry.size && !sizeNamedByServer(staging, sb.st_size)) {
    // Replaced since the listing, or still being written: nothing tells
    // which version the bytes are, so the attempt fails and the next one
    // lists the folder again.
    printf("%s has not the listed size, removed\n", staging.c_str());
    removeStaging(staging);
    return 0;
  }
  actions.queue('r', staging, join(localDir, entry.name));
  return 1;
}

int dirFetch(const _SyncData& entry, const std::string& remoteDir, const std::string& localDir,
             SyncActions& actions) {
  std::string remote = join(remoteDir, entry.name);
  std::string local = join(localDir, entry.name);
  if (entry.unlisted) return 1;  // named when its listing failed
  printf("mkdir %s directory\n", local.c_str());
  mkdir(local.c_str(), 0755);
  printf("download %s directory\n", remote.c_str());
  fflush(stdout);
  struct stat sb;
  if (lstat(local.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) {
    // Something that is not a folder (a symbolic link perhaps) holds the
    // name: nothing is written through it; its deletion is queued and the
    // next run fills the folder.
    printf("mkdir %s error\n", local.c_str());
    return 1;
  }
  int result = 1;
  for (const auto& child : entry.children) {
    if (actions.breakRequested()) break;
    result = fetchEntry(*child, remote, local, actions);
    if (!result) break;
  }
  return result;
}

int fetchEntry(const _SyncData& entry, const std::string& remoteDir, const std::string& localDir,
               SyncActions& actions) {
  if (entry.kind == 'f') return fileFetch(entry, remoteDir, localDir, actions);
  if (entry.kind == 'd') return dirFetch(entry, remoteDir, localDir, actions);
  return 1;
}

bool fileDiffers(const _SyncData& r, const _SyncData& l) {
  if (r.size != l.size || r.month != l.month || r.day != l.day) return true;
  if (r.year) return r.year != l.year;
  return r.hour != l.hour || r.minute != l.minute;
}

}  // namespace

std::string stagingPath(const std::string& path) { return path + kStagingSuffix; }

bool isSafeSyncName(const std::string& name) { return platform::isPlainName(name); }

SyncList buildLocalTree(const std::string& dir) {
  SyncList list;
  printf("built_dirlocal::opendir %s\n", dir.c_str());
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!d) {
    if (fd >= 0) close(fd);
    return list;
  }
  printf("dirDiskInfor::readdir %s\n", dir.c_str());
  while (dirent* de = readdir(d)) {
    std::string name = de->d_name;
    if (name == "." || name == ".." || isHiddenName(name)) continue;
    struct stat sb;
    if (lstat(join(dir, name).c_str(), &sb) != 0) continue;
    auto e = std::make_unique<_SyncData>();
    e->kind = S_ISDIR(sb.st_mode) ? 'd' : 'f';
    e->name = name;
    e->size = sb.st_size;
    struct tm t;
    localtime_r(&sb.st_mtime, &t);
    e->year = t.tm_year + 1900;
    e->month = t.tm_mon + 1;
    e->day = t.tm_mday;
    e->hour = t.tm_hour;
    e->minute = t.tm_min;
    list.push_back(std::move(e));
  }
  closedir(d);
  for (auto& e : list)
    if (e->kind == 'd') e->children = buildLocalTree(join(dir, e->name));
  return list;
}

SyncList parseListing(const char* text, size_t length, size_t* notUnderstood) {
  SyncList list;
  size_t unread = 0;
  size_t pos = 0;
  while (pos < length) {
    size_t end = pos;
    while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
    // A blank line names nothing and hides nothing after it: servers put
    // line ends before, between and after the entries.
    const std::string line(text + pos, end - pos);
    if (line.find_first_not_of(" \t") != std::string::npos) {
      std::unique_ptr<_SyncData> e;
      const LineRead read = parseLine(line, &e);
      if (read == LineRead::kEntry) list.push_back(std::move(e));
      if (read == LineRead::kNotUnderstood) ++unread;
    }
    while (end < length && (text[end] == '\r' || text[end] == '\n')) ++end;
    pos = end;
  }
  if (notUnderstood) *notUnderstood = unread;
  return list;
}

void queueDeletion(const _SyncData& entry, const std::string& localDir, SyncActions& actions) {
  std::string path = join(localDir, entry.name);
  if (entry.kind == 'd') {
    for (const auto& child : entry.children) queueDeletion(*child, path, actions);
    actions.queue('d', path, "");
  } else {
    actions.queue('f', path, "");
  }
}

int compareTrees(SyncList& remote, SyncList& local, const std::string& remoteDir,
                 const std::string& localDir, SyncActions& actions) {
  if (remote.empty() && local.empty()) return 1;
  if (local.empty()) {
    for (const auto& r : remote)
      if (actions.breakRequested() || !fetchEntry(*r, remoteDir, localDir, actions)) return 0;
    return 1;
  }
  if (remote.empty()) {
    for (const auto& l : local) queueDeletion(*l, localDir, actions);
    return 1;
  }
  // Each local entry by name, so that a folder of many files is matched in
  // one pass; a matched entry leaves `local` (its slot is emptied, then
  // dropped), the rest are deleted in their own order.
  std::unordered_map<std::string_view, size_t> byName;
  byName.reserve(local.size());
  for (size_t i = 0; i < local.size(); ++i) byName.emplace(local[i]->name, i);
  struct DropEmptied {
    SyncList& list;
    ~DropEmptied() { list.erase(std::remove(list.begin(), list.end(), nullptr), list.end()); }
  } dropEmptied{local};
  for (const auto& r : remote) {
    if (actions.breakRequested()) return 0;
    std::unique_ptr<_SyncData> match;
    auto found = byName.find(r->name);
    if (found != byName.end()) {
      match = std::move(local[found->second]);
      byName.erase(found);
    }
    if (!match) {
      if (!fetchEntry(*r, remoteDir, localDir, actions)) return 0;
    } else if (r->unlisted) {
      continue;  // left as it is
    } else if (match->kind != r->kind) {
      queueDeletion(*match, localDir, actions);
      if (!fetchEntry(*r, remoteDir, localDir, actions)) return 0;
    } else if (r->kind == 'd') {
      if (!compareTrees(r->children, match->children, join(remoteDir, r->name),
                        join(localDir, r->name), actions))
        return 0;
    } else if (fileDiffers(*r, *match)) {
      if (!fileFetch(*r, remoteDir, localDir, actions)) return 0;
    }
  }
  for (const auto& l : local)
    if (l) queueDeletion(*l, localDir, actions);
  return 1;
}
