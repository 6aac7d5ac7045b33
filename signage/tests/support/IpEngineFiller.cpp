// The player's IP engine as the signage tests need it: a test that reaches
// the player's front end links its command loop, which calls the engine, but
// no test here streams over IP. Weak, so that the engine's own calls win
// wherever the player's library has them.
#include <cstdint>

#include "player/MediaLayerCalls.h"
#include "player/core/IpEngineCalls.h"

#define QJN_LINK_FILLER __attribute__((weak))

QJN_LINK_FILLER void ip_prerollRelease() {}
QJN_LINK_FILLER void ip_startStopIP(int64_t) {}
QJN_LINK_FILLER void ip_startVideo() {}
QJN_LINK_FILLER void ip_stopVideo() {}
QJN_LINK_FILLER void ip_pause() {}
QJN_LINK_FILLER int ip_play_normal() { return 0; }
QJN_LINK_FILLER void ip_seek_pause() {}
QJN_LINK_FILLER void ip_seek_play() {}
QJN_LINK_FILLER void ip_multicastChannelChange(int) {}
QJN_LINK_FILLER void ip_freeMenu() {}
QJN_LINK_FILLER uint32_t zel_nxp_Name2ip(const char*) { return 0; }
