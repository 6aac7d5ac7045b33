/*
 * Lists and opens the files a user may upload. Both paths first open the folder, then look names
 * up relative to that descriptor, so a folder renamed meanwhile cannot redirect the lookup. An
 * opened upload is a descriptor plus the length measured at opening, and reads pass their own
 * offset, so they share no file position.
 */
#include "layout/forms/FileUpload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/BoxRoot.h"

namespace {

// Opens each folder of the box path from the box root without following a
// symbolic link; -1 when one is missing, a link, or "." or "..".
int openFolder(const std::string& folder) {
  std::vector<std::string> parts;
  std::stringstream walk(folder);
  std::string part;
  // Empty pieces are dropped, so "a//b/" gives the parts a and b.
  while (std::getline(walk, part, '/'))
    if (!part.empty()) parts.push_back(part);
  return platform::openBoxFolder(parts);
}

}  // namespace

std::vector<std::string> listUploadFiles(const std::string& folder) {
  std::vector<std::string> names;
  const int fd = openFolder(folder);
  if (fd < 0) return names;
  // On success the stream owns the descriptor and closedir releases it. Only the failure branch
  // has to close it directly.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat st {};
    // Without following links, a symbolic link is reported as a link and so fails the regular file
    // test below.
    if (!platform::isPlainName(name) || ::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) names.push_back(name);
  }
  ::closedir(dir);
  // readdir promises no order, so sorting keeps the list stable between calls.
  std::sort(names.begin(), names.end());
  return names;
}

bool UploadFile::open(const std::string& folder, const std::string& name) {
  // Dropping the earlier file first means that each refusal below leaves the object closed.
  close();
  if (!platform::isPlainName(name)) return false;
  const int dir = openFolder(folder);
  if (dir < 0) return false;
  // Non-blocking, so a FIFO cannot hold the browser; it is refused below.
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  ::close(dir);
  if (fd < 0) return false;
  struct stat st {};
  // The test runs on the open descriptor, so the file judged is the file later read, even if the
  // name is replaced in between.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<unsigned long long>(st.st_size) > kMaxUploadSize) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  m_length = static_cast<size_t>(st.st_size);
  return true;
}

void UploadFile::close() {
  if (m_fd >= 0) ::close(m_fd);
  // Resetting the descriptor makes a repeated close, such as the destructor's, do nothing.
  m_fd = -1;
  m_length = 0;
}

size_t UploadFile::readAt(size_t offset, void* out, size_t n) {
  size_t got = 0;
  while (m_fd >= 0 && got < n) {
    const ssize_t r = ::pread(m_fd, static_cast<char*>(out) + got, n - got, static_cast<off_t>(offset + got));
    // pread may return less than asked, so the loop goes on until n bytes, the end of the file or
    // an error. A short count does not tell the last two apart.
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}
