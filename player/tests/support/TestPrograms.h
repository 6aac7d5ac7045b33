// Programs a test runs: a bounded run of any program, and ASF content made
// with ffmpeg in a temporary folder.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testdouble {

// A temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qjnmms-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs `argv` (argv[0] a full path) with its output in `logPath`; kills it
// after `timeoutSeconds`. The exit status, or -1 when it could not start,
// ended by a signal or ran out of time.
int runProgram(const std::vector<std::string>& argv, const std::string& logPath, int timeoutSeconds);

// Writes `seconds` of a test picture with a tone as ASF (video stream 1,
// audio stream 2) to `path`; false when ffmpeg fails.
bool makeTestAsf(const std::string& path, int seconds);

}  // namespace testdouble
