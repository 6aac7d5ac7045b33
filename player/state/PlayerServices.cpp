/*
 * Gives the media layer time differences, thread names and a volume setter that keeps the bar in
 * step with the mixer.
 */
#include "player/state/PlayerServices.h"

#include <sys/prctl.h>

#include <cstdio>
#include <string>

#include "player/display/Sound.h"
#include "toolkit/UpperServices.h"

int g_nCurrentBar = 25;

int getTimeDiff(long firstSeconds, long firstMicros, long secondSeconds, long secondMicros) {
  return static_cast<int>((secondSeconds - firstSeconds) * 1000 + (secondMicros - firstMicros) / 1000);
}

void tvHostApp_threadRename(const char* name) {
  std::string full = std::string("#") + (name ? name : "");
  // Within Linux's limit of 15 characters; "#EventMonitor" has 13 and stays whole.
  if (full.size() > 14) full.resize(14);
  prctl(PR_SET_NAME, full.c_str(), 0, 0, 0);
}

void tvHostApp_sound_setVolume(int volume) {
  printf("call tvHostApp_sound_setVolume\n");
  if (volume < 0) volume = 0;
  if (volume > 100) volume = 100;
  sound_setVolume(volume);
  // Rounds down: 99 gives 24, 100 gives 25.
  g_nCurrentBar = volume / 4;
}
