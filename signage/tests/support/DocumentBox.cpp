/*
 * Builds and removes the surroundings of a document test, and answers host look-ups from a table
 * while counting them. The count lives in a function-local static, so it carries over from one
 * test to the next; compare differences, not totals.
 */
#include "signage/tests/support/DocumentBox.h"

#include <arpa/inet.h>

#include <cstring>

#include "platform/BoxRoot.h"
#include "signage/documents/HostCache.h"

namespace testdouble {

std::map<std::string, int>& hostLookups() {
  static std::map<std::string, int> calls;
  return calls;
}

int fixedHostLookup(unsigned char* address, const char* name) {
  // Counted before matching, so failed names count too.
  ++hostLookups()[name];
  static const struct {
    const char* name;
    unsigned char bytes[4];
  } kHosts[] = {
      {"tv.example", {10, 1, 2, 3}},
      {"cdn.example", {10, 9, 9, 9}},
      {"vod.example", {10, 4, 4, 4}},
  };
  for (const auto& h : kHosts) {
    if (strcmp(h.name, name) == 0) {
      memcpy(address, h.bytes, 4);
      return 1;
    }
  }
  in_addr a{};
  if (inet_pton(AF_INET, name, &a) != 1) return -1;
  memcpy(address, &a.s_addr, 4);
  return 1;
}

}  // namespace testdouble

void DocumentBox::SetUp() {
  // Comes first because config.ini below is a relative path.
  ASSERT_NO_FATAL_FAILURE(BoxRootWorkdir::SetUp());
  std::ofstream("config.ini") << "[screen]\nwidth=1280\nheight=720\nvisible=0\n";
  zelGUI_hardware_init(100);
  ASSERT_EQ(zelSetup_SetItem_ByString("local_path", 10, "/media", -1), 1);
  winSys_ = std::make_unique<WinSys>(WinSys::kCoreOnly);
  zel_SetHostLookup(testdouble::fixedHostLookup);
}

void DocumentBox::TearDown() {
  zel_SetHostLookup(nullptr);
  winSys_.reset();
  zelGUI_hardware_release();
  BoxRootWorkdir::TearDown();
}

void DocumentBox::write(const std::string& boxPath, const std::string& text) {
  const std::string host = platform::resolvePath(boxPath);
  // An ofstream does not create missing folders.
  platform::makeParentDirs(host);
  std::ofstream(host, std::ios::binary) << text;
}
