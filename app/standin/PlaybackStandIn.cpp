// Stand-ins for the applications' OSD, until they exist: every OSD call is
// recorded in $QJNBOX_ROOT/var/log/osd.log so that tests and people can see
// what the player asked of it.
#include <cstdio>
#include <string>

#include "platform/LogWriter.h"
#include "player/core/OsdCalls.h"

namespace {
void osd(const std::string& line) { platform::appendLogLine("/var/log/osd.log", line); }
}  // namespace

void _zel_osd_drawSymbol(unsigned kind) { osd("drawSymbol " + std::to_string(kind)); }
void _zel_osd_drawMute(unsigned on) { osd("drawMute " + std::to_string(on)); }
void _zel_osd_add_volumebar(int level) { osd("add_volumebar " + std::to_string(level)); }
void _zel_osd_sub_volumebar(int level) { osd("sub_volumebar " + std::to_string(level)); }
void _zel_osd_clearall() { osd("clearall"); }
void _zel_osd_clearnMessage() { osd("clearnMessage"); }
int _zel_draw_buffering_osd() {
  osd("draw_buffering_osd");
  return 0;
}
int _zel_clearn_buffering_osd() {
  osd("clearn_buffering_osd");
  return 0;
}
int _zel_set_bitrate(int rate) {
  osd("set_bitrate " + std::to_string(rate));
  return 0;
}
