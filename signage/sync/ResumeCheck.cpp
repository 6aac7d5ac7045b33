/*
 * Loads two ranges of 4096 bytes from a staged file and compares them with a server's data as it
 * arrives in pieces. prepare() or prepareHead() has to succeed first; take() then moves a single
 * position through both ranges.
 */
#include "signage/sync/ResumeCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

bool readAt(int fd, int64_t at, size_t length, std::string* out) {
  out->assign(length, '\0');
  size_t done = 0;
  while (done < length) {
    const ssize_t n = pread(fd, &(*out)[done], length - done, static_cast<off_t>(at + static_cast<int64_t>(done)));
    // pread may deliver less than asked, hence the loop; 0 means the file ends before the range
    // does.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool ResumeCheck::read(const std::string& stagingPath, int64_t staged, int64_t from) {
  m_tail.clear();
  m_compared = 0;
  m_differs = false;
  m_fromStart = true;
  // Exactly 4096 staged bytes are refused too. With 10000 staged, prepare() reads from 5904.
  if (staged <= kResumeOverlap) return false;
  const int fd = open(stagingPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const size_t length = static_cast<size_t>(kResumeOverlap);
  m_from = from;
  const bool read = readAt(fd, m_from, length, &m_tail) && readAt(fd, 0, length, &m_head);
  close(fd);
  if (!read) m_tail.clear();
  return read;
}

bool ResumeCheck::prepare(const std::string& stagingPath, int64_t staged) {
  return read(stagingPath, staged, staged - kResumeOverlap);
}

bool ResumeCheck::prepareHead(const std::string& stagingPath, int64_t staged) {
  return read(stagingPath, staged, 0);
}

size_t ResumeCheck::take(const char* data, size_t length) {
  // With 4000 bytes compared and 200 arriving, n is 96; the other 104 lie beyond the overlap.
  const size_t n = std::min(length, m_tail.size() - m_compared);
  if (memcmp(data, m_tail.data() + m_compared, n) != 0) m_differs = true;
  if (m_fromStart && memcmp(data, m_head.data() + m_compared, n) != 0) m_fromStart = false;
  m_compared += n;
  return m_differs ? length : n;
}
