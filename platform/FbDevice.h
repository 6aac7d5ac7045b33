// The simulated frame-buffer device. "/dev/fb0" is the regular file
// $QJNBOX_ROOT/dev/fb0 of xres x yres x 4 bytes (32-bit words 0xAARRGGBB,
// little-endian), mapped shared. The layer answers the requests a Linux
// frame-buffer driver answers: variable and fixed screen information and the
// mode set (which resizes the file, makes the line length 4 x xres and the
// virtual size the visible one). The current mode is also written to
// $QJNBOX_ROOT/sys/class/graphics/fb0/virtual_size ("xres,yres"), where
// tools read it.
//
// Tests can make each request fail (setFbFailures, or the environment
// variable QJNBOX_FB_FAIL, a comma list of the request names).
#pragma once
#include <linux/fb.h>

#include <cstddef>
#include <string>

namespace platform {

inline constexpr const char* kFbDevice = "/dev/fb0";
inline constexpr const char* kFbModeFile = "/sys/class/graphics/fb0/virtual_size";
// The mode a freshly opened device has before anyone sets one.
inline constexpr unsigned kFbDefaultXres = 1280;
inline constexpr unsigned kFbDefaultYres = 720;

enum FbRequest : unsigned {
  kFbOpen = 1,     // "open"
  kFbGetVar = 2,   // "vget": FBIOGET_VSCREENINFO
  kFbPutVar = 4,   // "vput": FBIOPUT_VSCREENINFO
  kFbGetFix = 8,   // "fget": FBIOGET_FSCREENINFO
  kFbMap = 16,     // "mmap"
};

// Opens a frame-buffer device by its box path ("/dev/fb0"); other paths are
// no device. Returns a descriptor, or -1 (errno set).
int fbOpen(const std::string& boxPath);
int fbClose(int fd);
// 0 on success, -1 on failure, as the requests do.
int fbGetVarInfo(int fd, fb_var_screeninfo* var);
int fbPutVarInfo(int fd, fb_var_screeninfo* var);
int fbGetFixInfo(int fd, fb_fix_screeninfo* fix);
// A shared read-write mapping, or MAP_FAILED.
void* fbMap(int fd, size_t length);
int fbUnmap(void* base, size_t length);

// For tests: requests (FbRequest bits) that fail from now on; 0 = none.
void setFbFailures(unsigned requests);
// For tests: forgets the device's mode (the next open starts afresh).
void resetFbDevice();

// Whether the box shows a screen: a mapping of the device is live. Gives the
// current mode's size when it does.
bool fbScreenShown(unsigned* xres, unsigned* yres);

// The geometry in the mode file; false when none is recorded.
bool readFbMode(const std::string& modeFile, unsigned* xres, unsigned* yres);

}  // namespace platform
