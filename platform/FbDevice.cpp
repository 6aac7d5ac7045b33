/*
 * Emulates a Linux frame buffer with an ordinary file. The current mode, the injected failures and
 * the count of live mappings sit in one process-wide record, g_fb, guarded by g_fbMutex. The first
 * fbOpen and each accepted fbPutVarInfo go through applyMode, which resizes the file and records
 * the geometry; the two info queries answer from the record and never look at the file. fbMap and
 * fbUnmap keep the count from which fbScreenShown decides.
 */
#include "platform/FbDevice.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/BoxRoot.h"
#include "platform/VideoLayerStore.h"

namespace platform {
namespace {

// failuresSet tells "environment not read yet" apart from a failure mask that is really 0.
struct FbState {
  bool known = false;
  unsigned xres = kFbDefaultXres;
  unsigned yres = kFbDefaultYres;
  bool failuresSet = false;
  unsigned failures = 0;
  int mappings = 0;
};

std::mutex g_fbMutex;
FbState g_fb;

// Names must match exactly, and others are ignored: "open,mmap" gives 1 | 16 = 17, but "open,
// mmap" gives only 1 because the space stays in the second name.
unsigned failuresFromEnvironment() {
  const char* env = std::getenv("QJNBOX_FB_FAIL");
  if (!env) return 0;
  unsigned bits = 0;
  std::stringstream list(env);
  for (std::string name; std::getline(list, name, ',');) {
    if (name == "open") bits |= kFbOpen;
    if (name == "vget") bits |= kFbGetVar;
    if (name == "vput") bits |= kFbPutVar;
    if (name == "fget") bits |= kFbGetFix;
    if (name == "mmap") bits |= kFbMap;
  }
  return bits;
}

// Called with the lock held.
bool failing(unsigned request) {
  // The environment is read at the first check only, so a mask given earlier by setFbFailures wins
  // over it.
  if (!g_fb.failuresSet) {
    g_fb.failures = failuresFromEnvironment();
    g_fb.failuresSet = true;
  }
  return (g_fb.failures & request) != 0;
}

bool writeMode(unsigned xres, unsigned yres) {
  const std::string host = resolvePath(kFbModeFile);
  if (!makeParentDirs(host)) return false;
  std::ofstream out(host, std::ios::trunc);
  out << xres << "," << yres << "\n";
  return static_cast<bool>(out);
}

// Gives the file the size of the current mode. Called with the lock held.
bool applyMode(int fd) {
  // The cast comes first so the product is computed in off_t: 1280 x 720 x 4 = 3686400 bytes.
  const off_t bytes = static_cast<off_t>(g_fb.xres) * g_fb.yres * 4;
  if (ftruncate(fd, bytes) != 0) return false;
  return writeMode(g_fb.xres, g_fb.yres);
}

}  // namespace

int fbOpen(const std::string& boxPath) {
  std::lock_guard<std::mutex> lock(g_fbMutex);
  if (boxPath != kFbDevice || failing(kFbOpen)) {
    errno = ENOENT;
    return -1;
  }
  const std::string host = resolvePath(boxPath);
  if (!makeParentDirs(host)) return -1;
  int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  if (!g_fb.known) {
    // A device seen for the first time by this process comes up in its
    // default mode, whatever a previous run left in the file, and with no
    // video pictures of that run.
    g_fb.known = true;
    removeVideoLayerFiles();
    if (!applyMode(fd)) {
      // close may change errno, so the cause of the failure is kept across it.
      int e = errno;
      ::close(fd);
      errno = e;
      return -1;
    }
  }
  return fd;
}

int fbClose(int fd) { return ::close(fd); }

int fbGetVarInfo(int fd, fb_var_screeninfo* var) {
  std::lock_guard<std::mutex> lock(g_fbMutex);
  if (fd < 0 || !var || failing(kFbGetVar)) {
    errno = EINVAL;
    return -1;
  }
  std::memset(var, 0, sizeof *var);
  var->xres = var->xres_virtual = g_fb.xres;
  var->yres = var->yres_virtual = g_fb.yres;
  var->bits_per_pixel = 32;
  // Each triple is bit offset, length and msb_right; red at bit 16 and alpha at 24 make the word
  // 0xAARRGGBB.
  var->red = {16, 8, 0};
  var->green = {8, 8, 0};
  var->blue = {0, 8, 0};
  var->transp = {24, 8, 0};
  return 0;
}

int fbPutVarInfo(int fd, fb_var_screeninfo* var) {
  std::lock_guard<std::mutex> lock(g_fbMutex);
  // The area is multiplied in 64 bits, as 65536 x 65536 would wrap to 0 in 32. The limit of 2^26
  // pixels is 2^28 bytes, so the unsigned smem_len in fbGetFixInfo cannot overflow.
  if (fd < 0 || !var || failing(kFbPutVar) || var->bits_per_pixel != 32 || var->xres == 0 || var->yres == 0 ||
      static_cast<unsigned long long>(var->xres) * var->yres > (1ull << 26)) {
    errno = EINVAL;
    return -1;
  }
  g_fb.xres = var->xres;
  g_fb.yres = var->yres;
  if (!applyMode(fd)) return -1;
  // Like a driver, the answer carries the geometry it settled on.
  var->xres_virtual = var->xres;
  var->yres_virtual = var->yres;
  return 0;
}

int fbGetFixInfo(int fd, fb_fix_screeninfo* fix) {
  std::lock_guard<std::mutex> lock(g_fbMutex);
  if (fd < 0 || !fix || failing(kFbGetFix)) {
    errno = EINVAL;
    return -1;
  }
  std::memset(fix, 0, sizeof *fix);
  std::snprintf(fix->id, sizeof fix->id, "qjnbox fb");
  fix->smem_start = 0;
  fix->smem_len = g_fb.xres * g_fb.yres * 4;
  fix->type = FB_TYPE_PACKED_PIXELS;
  fix->visual = FB_VISUAL_TRUECOLOR;
  fix->line_length = g_fb.xres * 4;
  return 0;
}

void* fbMap(int fd, size_t length) {
  {
    // This lock must end with its block: std::mutex is not recursive, and it is taken again below
    // to count the mapping.
    std::lock_guard<std::mutex> lock(g_fbMutex);
    if (failing(kFbMap)) {
      errno = ENOMEM;
      return MAP_FAILED;
    }
  }
  void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base != MAP_FAILED) {
    std::lock_guard<std::mutex> lock(g_fbMutex);
    ++g_fb.mappings;
  }
  return base;
}

int fbUnmap(void* base, size_t length) {
  const int result = munmap(base, length);
  if (result == 0) {
    std::lock_guard<std::mutex> lock(g_fbMutex);
    // resetFbDevice zeroes the count even while mappings live, so a later unmap must not take it
    // below 0.
    if (g_fb.mappings > 0) --g_fb.mappings;
  }
  return result;
}

// On false the outputs are left untouched.
bool fbScreenShown(unsigned* xres, unsigned* yres) {
  std::lock_guard<std::mutex> lock(g_fbMutex);
  if (g_fb.mappings <= 0) return false;
  *xres = g_fb.xres;
  *yres = g_fb.yres;
  return true;
}

void setFbFailures(unsigned requests) {
  std::lock_guard<std::mutex> lock(g_fbMutex);
  g_fb.failures = requests;
  g_fb.failuresSet = true;
}

void resetFbDevice() {
  std::lock_guard<std::mutex> lock(g_fbMutex);
  g_fb = FbState();
}

bool readFbMode(const std::string& modeFile, unsigned* xres, unsigned* yres) {
  std::ifstream in(modeFile);
  unsigned x = 0;
  unsigned y = 0;
  char comma = 0;
  // "1280 720" is refused: the 7 lands in comma and y becomes 20.
  if (!(in >> x >> comma >> y) || comma != ',' || !x || !y) return false;
  *xres = x;
  *yres = y;
  return true;
}

}  // namespace platform
