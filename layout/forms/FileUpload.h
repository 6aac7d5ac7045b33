// Opening the file a file input sends: a plain name (platform::isPlainName)
// in the user folder under the box root, reached without following a
// symbolic link on the way, a regular file of at most kMaxUploadSize bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t kMaxUploadSize = size_t{16} << 20;

// An open upload: its descriptor and length, closed with the object.
class UploadFile {
 public:
  UploadFile() = default;
  UploadFile(const UploadFile&) = delete;
  UploadFile& operator=(const UploadFile&) = delete;
  ~UploadFile() { close(); }

  // Opens name in the folder (a box path); false, and nothing open, when any
  // rule refuses it.
  bool open(const std::string& folder, const std::string& name);
  void close();
  bool isOpen() const { return m_fd >= 0; }
  size_t length() const { return m_length; }
  // Reads up to n bytes from the start; the count read.
  size_t readAt(size_t offset, void* out, size_t n);

 private:
  int m_fd = -1;
  size_t m_length = 0;
};

// The names a file input may offer from the folder (a box path): its
// regular files with plain names, seen with lstat (a symbolic link is not
// offered), sorted by name; empty when the folder cannot be opened.
std::vector<std::string> listUploadFiles(const std::string& folder);
