// One PES filter of the simulated demultiplexer, fed from the DVR input to
// the decoder.
#pragma once

#include <linux/dvb/dmx.h>

#include <cstdint>

// Sets the filter for `pid` on `fd` and starts it; on failure prints which
// step failed for the filter `name` and returns false.
bool demux_startPesFilter(int fd, uint16_t pid, dmx_pes_type_t type, const char* name);
