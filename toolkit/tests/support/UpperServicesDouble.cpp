/*
 * Replaces the higher libraries' functions with versions that append one line per call to a shared
 * list, which tests read to check what was called and in which order. Return values come from
 * variables a test can set.
 */
#include "toolkit/tests/support/UpperServicesDouble.h"

#include <mutex>

#include "toolkit/UpperServices.h"

namespace testdouble {
std::vector<std::string>& upperCalls() {
  // Built on first use and shared by the whole program, so lines pile up across tests until one
  // clears the list.
  static std::vector<std::string> calls;
  return calls;
}
int nxpFbInitResult = 0;
}  // namespace testdouble

int zelShell_PrepareApps() {
  testdouble::upperCalls().push_back("zelShell_PrepareApps");
  return 0;
}
int nxp_fb_init() {
  testdouble::upperCalls().push_back("nxp_fb_init");
  return testdouble::nxpFbInitResult;
}
void tvHostApp_sound_setVolume(int volume) {
  testdouble::upperCalls().push_back("setVolume " + std::to_string(volume));
}
void tvHostApp_setAspectRatio(int mode) {
  testdouble::upperCalls().push_back("setAspectRatio " + std::to_string(mode));
}
void tvHostApp_initAspectRatio(int flag) {
  testdouble::upperCalls().push_back("aspect " + std::to_string(flag));
}

IDirectFB* pgfx_dfb = nullptr;
namespace testdouble {
bool keyBeep = false;
}  // namespace testdouble
bool appControlInfo_keyBeep() { return testdouble::keyBeep; }
void nxp_audioBeep(int value) { testdouble::upperCalls().push_back("beep " + std::to_string(value)); }
