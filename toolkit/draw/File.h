// The file handle of the flat file functions: a descriptor, or a block of
// memory read like a file.
#pragma once
#include <cstddef>

class _File {
 public:
  // Mode bit 0 set: read-only; otherwise read-write, created (0600) and
  // truncated. error() is 1 when opening failed.
  _File(const char* path, int mode);
  // Reads the memory block [data, data + length) like a file.
  _File(const void* data, size_t length);
  ~_File();
  _File(const _File&) = delete;
  _File& operator=(const _File&) = delete;

  int error() const { return m_nError; }
  int read(void* buffer, int n);
  int write(const void* data, int n);
  // 1 when the position was set to `offset` from the start.
  int seek(int offset);
  long length() const;

 private:
  int m_nError = 0;
  int m_nFd = -1;
  int m_fMemory = 0;
  const unsigned char* m_pBlock = nullptr;
  size_t m_nPos = 0;
  size_t m_nBlockLength = 0;
};

_File* zelFile_Create(const char* path, int mode);
int zelFile_Read(_File* handle, void* buffer, int n);
int zelFile_Write(_File* handle, const void* data, int n);
int zelFile_Seek(_File* handle, int offset);
long zelFile_Length(_File* handle);
void zelFile_Close(_File* handle);
