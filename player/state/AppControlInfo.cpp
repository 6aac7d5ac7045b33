/*
 * Holds the one shared record and resets it: all fields go to zero first and the defaults that
 * differ are written after, so values set before the call are lost.
 */
#include "player/state/AppControlInfo.h"

AppControlInfo appControlInfo;

void appInfo_init() {
  // The pointers channelList and seekFile become null here, with nothing freed or closed.
  appControlInfo = AppControlInfo{};
  appControlInfo.commandLoopRunning = 1;
  appControlInfo.soundEnabled = 1;
  appControlInfo.soundInfo.volume = 100;
  appControlInfo.ipInfo.channelNumber = 1;
  appControlInfo.ipInfo.baseChannel = 1;
  appControlInfo.ipInfo.chunkCount = 40;
  appControlInfo.pcrEnabled = 1;
  appControlInfo.audioEnabled = 1;
  appControlInfo.videoEnabled = 1;
  appControlInfo.outputInfo.currentMode = -1;
  appControlInfo.outputInfo.aspectRatio = 1;
  appControlInfo.outputInfo.scaleMode = 1;
  appControlInfo.outputInfo.osdPixelFormat = DSPF_ARGB;
  appControlInfo.outputInfo.fbSizeFromDevice = 1;
  appControlInfo.mediaInfo.maxSmoothSpeed = 7;
  appControlInfo.mediaInfo.videoAttrBit13 = 1;
  appControlInfo.captureRect = DFBRectangle{0, 0, 640, 480};
}
