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
void record(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_mutex);
  calls().push_back(line);
}
}  // namespace

namespace testdouble {
std::vector<std::string> mediaCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return calls();
}
void clearMediaCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  calls().clear();
}
}  // namespace testdouble

void ip_prerollRelease() { record("ip_prerollRelease"); }
void media_playAfterPreRoll() { record("media_playAfterPreRoll"); }
void media_killStartupThread() { record("media_killStartupThread"); }
int menuApp_stopAllVideo(int which) {
  record("menuApp_stopAllVideo " + std::to_string(which));
  return 0;
}
int zelShell_PrepareApps() { return 0; }
