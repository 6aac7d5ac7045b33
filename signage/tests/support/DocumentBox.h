// For the document tests: a temporary box root as working directory, a
// 1280x720 screen (the window system without its drawing layer), the
// settings store with the media mirror at "/media", and the host look-up
// replaced by a fixed table, so no test asks a real resolver.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "toolkit/device/HardwareInit.h"
#include "toolkit/device/Setup.h"
#include "toolkit/tests/support/BoxRootWorkdir.h"
#include "toolkit/winsys/WinSys.h"

namespace testdouble {

// The fixed look-up: dotted addresses convert, "tv.example" is 10.1.2.3,
// "cdn.example" is 10.9.9.9, "vod.example" 10.4.4.4; every other name fails.
int fixedHostLookup(unsigned char* address, const char* name);
// How often each name was looked up since the program started.
std::map<std::string, int>& hostLookups();

}  // namespace testdouble

class DocumentBox : public BoxRootWorkdir {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file under the box root (a box path).
  void write(const std::string& boxPath, const std::string& text);

  std::unique_ptr<WinSys> winSys_;
};
