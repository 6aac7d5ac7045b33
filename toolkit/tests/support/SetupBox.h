// For the settings and hardware tests: a temporary box root that is also the
// working directory (where "config.ini" and a relative settings file live),
// with the hardware record released and the command results cleared after.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/CommandRunner.h"
#include "platform/LogWriter.h"
#include "toolkit/device/HardwareInit.h"
#include "toolkit/tests/support/BoxRootWorkdir.h"
#include "toolkit/tests/support/UpperServicesDouble.h"

class SetupBox : public BoxRootWorkdir {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BoxRootWorkdir::SetUp());
    platform::clearCommandResults();
    testdouble::upperCalls().clear();
  }
  void TearDown() override {
    zelGUI_hardware_release();
    platform::clearCommandResults();
    BoxRootWorkdir::TearDown();
  }

  // Writes a file in the working directory (relative name) or under the root.
  void write(const std::string& path, const std::string& text) {
    std::string host = root_.host(path[0] == '/' ? path : "/" + path);
    platform::makeParentDirs(host);
    std::ofstream(host, std::ios::binary) << text;
  }
  std::string read(const std::string& path) {
    std::ifstream in(root_.host(path[0] == '/' ? path : "/" + path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& path) {
    return access(root_.host(path[0] == '/' ? path : "/" + path).c_str(), F_OK) == 0;
  }
  std::vector<std::string> commands() { return platform::readLogLines(platform::kCommandLog); }

  // Headless config.ini with the given extra lines, then the initialisation;
  // returns what it printed.
  std::string boot(const std::string& extra) {
    write("config.ini", "[screen]\nvisible=\"0\"\n" + extra);
    ::testing::internal::CaptureStdout();
    zelGUI_hardware_init(0);
    return ::testing::internal::GetCapturedStdout();
  }
};

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}
