#include "webbase/net/FileJob.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>

#include "platform/BoxRoot.h"
#include "webbase/text/ShownHead.h"

namespace {
constexpr const char* kNotRegular = "it is not a regular file";
}  // namespace

void _FilePackage::deRef() {
  if (m_lCount.fetch_sub(1, std::memory_order_acq_rel) > 1) return;
  delete[] m_pData;
  delete this;
}

_FileJob::_FileJob(long id, _URL& url, FileJobCallBack callback, void* user)
    : m_pfnCallback(callback), m_pUser(user) {
  m_lID = static_cast<int32_t>(id);
  m_URL.copy(url);
  m_nRunMode = 1;
  m_nState = 3;
}

char* _FileJob::load(const char* path, unsigned long& size, const char** why) {
  size = 0;
  auto fail = [why](const char* reason) -> char* {
    if (why) *why = reason;
    return nullptr;
  };
  if (!path) return fail("it has no path");
  // The open never waits: a FIFO or a device named by an address must not
  // hold up the caller's thread, and only a regular file has an end to read to.
  const int fd = ::open(platform::resolvePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail("it cannot be opened");
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(kNotRegular);
  }
  const long length = static_cast<long>(st.st_size);
  // Lengths the 32-bit reads and sizes cannot carry are refused.
  if (length <= 0 || length >= 0x7fffffffL) {
    ::close(fd);
    return fail(length <= 0 ? "it is empty" : "it is too large");
  }
  char* data = new (std::nothrow) char[static_cast<size_t>(length) + 1];
  long got = 0;
  while (data && got < length) {
    const ssize_t n = ::read(fd, data + got, static_cast<size_t>(length - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  ::close(fd);
  if (!data || got < length) {
    delete[] data;
    return fail("it could not be read whole");
  }
  data[length] = '\0';
  size = static_cast<unsigned long>(length) + 1;
  return data;
}

int _FileJob::job() {
  _FILESchemePart* part = m_URL.getFILEPart();
  if (!part || m_URL.getType() != URL_TYPE_FILE) return 0;
  // The job's copy of the address carries its blanks as "%20": the file is
  // found by the decoded path, which the path resolver places under the box
  // root with its "." and ".." folded, so no escape climbs out of it.
  std::string path;
  const bool named = part->getFileSystemPath(path);
  auto* package = new _FilePackage();
  package->m_lJobId = m_lID;
  package->m_URL = part->getCompleteURL();
  unsigned long size = 0;
  const char* why = nullptr;
  package->m_pData = named ? load(path.c_str(), size, &why) : nullptr;
  if (why == kNotRegular) fprintf(stderr, "[file] job %d: %s is refused, %s\n", m_lID, shownHead(path).c_str(), why);
  package->m_lSize = static_cast<int32_t>(size);
  package->m_nStatus = package->m_pData ? 0 : 1;
  if (m_pfnCallback) m_pfnCallback(m_pUser, package);
  const int loaded = package->m_pData ? 1 : 0;
  package->deRef();
  return loaded;
}

long _FileJob::size(const _URL& url) {
  _FILESchemePart* part = url.getFILEPart();
  std::string path;
  if (!part || !part->getFileSystemPath(path)) return -1;
  struct stat st {};
  if (stat(platform::resolvePath(path).c_str(), &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}
