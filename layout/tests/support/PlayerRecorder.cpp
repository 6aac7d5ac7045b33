/*
 * Appends a line of text for each player call to one shared list, which grows until a test clears
 * it.
 */
#include "layout/tests/support/PlayerRecorder.h"

#include "toolkit/UpperServices.h"

std::vector<std::string>& playerCalls() {
  static std::vector<std::string> calls;
  return calls;
}

void tvHostApp_setAspectRatio(int mode) { playerCalls().push_back("setAspectRatio " + std::to_string(mode)); }
void tvHostApp_sound_setVolume(int volume) { playerCalls().push_back("setVolume " + std::to_string(volume)); }
