// The HTML pages of Debian's Python documentation (python3.11-doc), read by
// the tokenizer corpus test and the tokenizer benchmark alike.
#pragma once
#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace pythondoc {

inline const char* const kRoot = "/usr/share/doc/python3.11/html";

// Depth first in directory order; links are not followed.
inline void collectPages(const std::string& dir, std::vector<std::string>& out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      collectPages(path, out);
    else if (S_ISREG(st.st_mode) && name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0)
      out.push_back(path);
  }
  closedir(d);
}

// Empty when the package is not installed.
inline std::vector<std::string> pagePaths() {
  std::vector<std::string> paths;
  collectPages(kRoot, paths);
  return paths;
}

inline std::string readPage(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const long size = static_cast<long>(in.tellg());
  if (size <= 0) return std::string();
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  in.read(&bytes[0], size);
  return bytes;
}

}  // namespace pythondoc
