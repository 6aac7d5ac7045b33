#include "player/tests/support/MediaLayerCallsDouble.h"

#include <mutex>

#include "player/MediaLayerCalls.h"
#include "toolkit/UpperServices.h"

namespace {
std::mutex g_mutex;
std::vector<std::string>& calls() {
  static std::vector<std::string> c;
  return c;
}
}  // namespace

namespace testdouble {
void recordMediaCall(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_mutex);
  calls().push_back(line);
}
std::vector<std::string> mediaCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return calls();
}
void clearMediaCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  calls().clear();
}
}  // namespace testdouble

int zelShell_PrepareApps() { return 0; }
