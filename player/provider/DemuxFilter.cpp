/*
 * Routes one PID from the DVR input to the decoder with two ioctls, the second sent only if the
 * first succeeds.
 */
#include "player/provider/DemuxFilter.h"

#include <sys/ioctl.h>

#include <cstdio>

#include "platform/MediaDecoder.h"

bool demux_startPesFilter(int fd, uint16_t pid, dmx_pes_type_t type, const char* name) {
  dmx_pes_filter_params params{};
  params.pid = pid;
  params.input = DMX_IN_DVR;
  params.output = DMX_OUT_DECODER;
  params.pes_type = type;
  // Without the immediate-start flag, the filter stays idle until DMX_START below.
  params.flags = 0;
  if (platform::mediaDeviceIoctl(fd, DMX_SET_PES_FILTER, &params) != 0) {
    printf("ioctl DMX_SET_PES_FILTER %s failed\n", name);
    return false;
  }
  if (platform::mediaDeviceIoctl(fd, DMX_START, nullptr) != 0) {
    printf("ioctl DMX_START %s failed\n", name);
    return false;
  }
  return true;
}
