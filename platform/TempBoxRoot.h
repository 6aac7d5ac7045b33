// For tests: a fresh box root in a temporary folder, removed at the end.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/BoxRoot.h"

namespace platform {

class TempBoxRoot {
 public:
  TempBoxRoot() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qjnbox-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    setBoxRootForTest(path_);
  }
  ~TempBoxRoot() {
    setBoxRootForTest("");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempBoxRoot(const TempBoxRoot&) = delete;
  TempBoxRoot& operator=(const TempBoxRoot&) = delete;

  const std::string& path() const { return path_; }
  // The host path of a box path ("/dev/mtd2" -> "<root>/dev/mtd2").
  std::string host(const std::string& boxPath) const { return resolvePath(boxPath); }

 private:
  std::string path_;
};

}  // namespace platform
