/*
 * Gives disk files and memory blocks one interface for reading, seeking and asking the length. The
 * constructor fixes the kind in m_fMemory, and the methods branch on it. The flat functions wrap
 * this for path files: zelFile_Create turns a failed open into a null handle, and the others
 * accept null.
 */
#include "toolkit/draw/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/BoxRoot.h"

_File::_File(const char* path, int mode) {
  if (!path) {
    m_nError = 1;
    return;
  }
  const std::string host = platform::resolvePath(path);
  if (mode & 1) {
    m_nFd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  } else {
    m_nFd = ::open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  if (m_nFd < 0) m_nError = 1;
}

// The block is borrowed, not copied: it must outlive this object, and the destructor does not free
// it.
_File::_File(const void* data, size_t length)
    : m_fMemory(1), m_pBlock(static_cast<const unsigned char*>(data)), m_nBlockLength(length) {}

_File::~_File() {
  if (!m_fMemory && m_nFd >= 0) ::close(m_nFd);
}

int _File::read(void* buffer, int n) {
  if (n <= 0 || !buffer) return 0;
  if (m_fMemory) {
    // Reads stop at the end of the block rather than running past it.
    size_t left = m_nPos < m_nBlockLength ? m_nBlockLength - m_nPos : 0;
    // With 10 bytes and position 8, a request for 5 copies 2 and returns 2; the next read returns
    // 0.
    size_t count = std::min(static_cast<size_t>(n), left);
    if (count) std::memcpy(buffer, m_pBlock + m_nPos, count);
    m_nPos += count;
    return static_cast<int>(count);
  }
  // The system call's result is passed on: it may be fewer than n bytes, or -1 on failure.
  return static_cast<int>(::read(m_nFd, buffer, static_cast<size_t>(n)));
}

int _File::write(const void* data, int n) {
  if (m_fMemory || n <= 0 || !data) return 0;
  return static_cast<int>(::write(m_nFd, data, static_cast<size_t>(n)));
}

int _File::seek(int offset) {
  if (m_fMemory) {
    // A position past the end is accepted; reads from there return 0.
    m_nPos = offset < 0 ? 0 : static_cast<size_t>(offset);
    return 1;
  }
  return ::lseek(m_nFd, offset, SEEK_SET) == offset ? 1 : 0;
}

long _File::length() const {
  if (m_fMemory) return static_cast<long>(m_nBlockLength);
  struct stat st {};
  if (fstat(m_nFd, &st) != 0) return 0;
  return static_cast<long>(st.st_size);
}

// The caller owns the handle and ends it with zelFile_Close().
_File* zelFile_Create(const char* path, int mode) {
  auto* f = new _File(path, mode);
  if (f->error()) {
    delete f;
    return nullptr;
  }
  return f;
}

int zelFile_Read(_File* handle, void* buffer, int n) { return handle ? handle->read(buffer, n) : 0; }
int zelFile_Write(_File* handle, const void* data, int n) { return handle ? handle->write(data, n) : 0; }
int zelFile_Seek(_File* handle, int offset) { return handle ? handle->seek(offset) : 0; }
long zelFile_Length(_File* handle) { return handle ? handle->length() : 0; }
void zelFile_Close(_File* handle) { delete handle; }
