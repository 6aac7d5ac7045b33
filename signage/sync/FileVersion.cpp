/*
 * Asks a server for a file's size and modification time and keeps them in a small text file beside
 * the staging file. The text is written by restartStaging and read back by keptFileVersion, which
 * puts it through the same form checks as the server's answers. A missing, unreadable or malformed
 * text therefore gives no version at all, not half of one.
 */
#include "signage/sync/FileVersion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "signage/sync/FtpClient.h"

namespace {

constexpr char kVersionSuffix[] = ".ver";
// MDTM's time: 14 digits, then perhaps "." and a fraction.
constexpr size_t kTimeDigits = 14;
// The longest text written is 18 digits, a blank, a time of 31 characters and a line end, 51
// bytes, so it fits.
constexpr size_t kVersionTextMax = 64;

bool digitsOnly(const std::string& text, size_t from, size_t to) {
  // An empty range is refused, so an empty size or a time ending in a bare "." fails.
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i)
    if (!isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// A size of at most 18 digits fits an int64_t.
std::optional<int64_t> sizeOf(const std::string& text) {
  if (text.size() > 18 || !digitsOnly(text, 0, text.size())) return std::nullopt;
  return std::strtoll(text.c_str(), nullptr, 10);
}

bool isModifiedTime(const std::string& text) {
  if (text.size() < kTimeDigits || !digitsOnly(text, 0, kTimeDigits)) return false;
  if (text.size() == kTimeDigits) return true;
  return text[kTimeDigits] == '.' && text.size() < 32 && digitsOnly(text, kTimeDigits + 1, text.size());
}

// The kept text's mark of a value the server did not name.
constexpr char kNotNamed[] = "-";

}  // namespace

// A value that only one side names is no difference here, unlike with operator!=, which compares
// absent values too.
bool FileVersion::differsFrom(const FileVersion& o) const {
  if (size && o.size && *size != *o.size) return true;
  return !modified.empty() && !o.modified.empty() && modified != o.modified;
}

std::optional<FileVersion> fileVersionOf(const std::string& size, const std::string& modified) {
  FileVersion v;
  if (size != kNotNamed) {
    v.size = sizeOf(size);
    if (!v.size) return std::nullopt;
  }
  if (modified != kNotNamed) {
    if (!isModifiedTime(modified)) return std::nullopt;
    v.modified = modified;
  }
  return v;
}

FileVersion askFileVersion(_ftpClient& c, const std::string& remotePath) {
  FileVersion v;
  std::string value;
  if (c.size(remotePath, &value)) v.size = sizeOf(value);
  // A failed command may leave the SIZE answer in value, so the result of mdtm is tested first.
  if (c.mdtm(remotePath, &value) && isModifiedTime(value)) v.modified = value;
  return v;
}

std::string versionFilePath(const std::string& stagingPath) { return stagingPath + kVersionSuffix; }

std::optional<FileVersion> keptFileVersion(const std::string& stagingPath) {
  const int fd = open(versionFilePath(stagingPath).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // The extra byte shows up a file that is too long: read then returns 65, and the text is refused
  // instead of being cut.
  char buf[kVersionTextMax + 1];
  const ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  if (n <= 0 || static_cast<size_t>(n) > kVersionTextMax) return std::nullopt;
  const std::string text(buf, static_cast<size_t>(n));
  // "<size> <time>\n", either perhaps "-", nothing else.
  const size_t blank = text.find(' ');
  if (blank == std::string::npos || text.back() != '\n') return std::nullopt;
  // For "1024 -\n" the blank is at 4 and the length is 7, so the second part is 7 - 4 - 2 = 1
  // character, "-". A further blank would stay in that part and fail the time check.
  return fileVersionOf(text.substr(0, blank), text.substr(blank + 1, text.size() - blank - 2));
}

void restartStaging(const std::string& stagingPath, const std::optional<FileVersion>& version) {
  const std::string versionPath = versionFilePath(stagingPath);
  unlink(versionPath.c_str());
  if (unlink(stagingPath.c_str()) != 0 && errno != ENOENT) return;  // the old bytes stay: nothing kept
  if (!version) return;
  const int fd = open(versionPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string text = (version->size ? std::to_string(*version->size) : kNotNamed) + " " +
                           (version->modified.empty() ? kNotNamed : version->modified) + "\n";
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  // A partly written text would lack its line end, which keptFileVersion refuses as well.
  if (!written) unlink(versionPath.c_str());
}

void removeStaging(const std::string& stagingPath) {
  unlink(stagingPath.c_str());
  unlink(versionFilePath(stagingPath).c_str());
}
