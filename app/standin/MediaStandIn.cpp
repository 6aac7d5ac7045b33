// The media side of the browser until it is built: the full-screen player,
// playlists and feeds say what they were given, so the system tests can
// follow the hand-overs.
#include <cstdio>

#include "browser/view/MediaServices.h"

void playMediaLink(const char* url, long code) {
  std::printf("media stand-in: play %ld %s\n", code, url ? url : "");
  std::fflush(stdout);
}
