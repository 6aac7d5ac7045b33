/*
 * Appends playback events to a text file named after the current day, with one lock held for the
 * whole call. The folder is examined once and the answer kept, even a negative one. Each event
 * then makes sure that the open descriptor belongs to today's file before anything is written.
 * Repeated failures are cut off after two lines, and accepted lines are also printed.
 */
#include "player/local/PlayLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/BoxRoot.h"
#include "platform/Clock.h"
#include "platform/CommandRunner.h"

namespace {

constexpr const char* kLogDir = "/media/disk/log";
const char* const kStatusText[] = {"Fail.", "starting Successfully.", "end of video successfully",
                                   "end of video successfully", "not completely"};

// One lock for every writer: the player thread, the feeder and the
// applications' playlist thread.
std::mutex g_lock;
int g_dirState = -1;  // -1 unknown, 1 present, 0 unusable
int g_fd = -1;
int g_year = 0, g_month = 0, g_day = 0;
int g_failures = 0;
bool g_started = false;

std::string todayName(const tm& t) {
  char name[64];
  snprintf(name, sizeof name, "%s/%04d%02d%02d.log", kLogDir, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return name;
}

// O_TRUNC empties an existing file, so the caller first tries to open today's log for appending.
// O_SYNC makes each write wait for the storage.
int createLog(const std::string& name) {
  return open(platform::resolvePath(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_SYNC, 0600);
}

void writeLine(const std::string& line) {
  if (write(g_fd, line.data(), line.size()) < 0) printf("play log write failed\n");
}

int pathExistLocked() {
  if (g_dirState >= 0) return g_dirState;
  const std::string dir = platform::resolvePath(kLogDir);
  struct stat st {};
  // The call below passes a made-up child name, so that the folder itself is among the parents to
  // be made; the second stat confirms the result.
  if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    g_dirState = 1;
  } else if (platform::makeParentDirs(dir + "/x") && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    printf("mkdir ok\n");
    g_dirState = 1;
  } else {
    printf("mkdir fail\n");
    g_dirState = 0;
  }
  return g_dirState;
}

}  // namespace

int tvHostApp_media_fLogPathExist() {
  std::lock_guard<std::mutex> hold(g_lock);
  return pathExistLocked();
}

int tvHostApp_log_playlist_file(const char* text, int status) {
  if (status < 0 || status > 4) return -1;
  std::lock_guard<std::mutex> hold(g_lock);
  if (!pathExistLocked()) return 0;
  const time_t now = platform::wallTime();
  tm t {};
  localtime_r(&now, &t);
  char asc[32];
  asctime_r(&t, asc);
  // asctime_r gives text such as "Thu Jan  1 00:00:00 1970", where the time takes the eight
  // characters from index 11.
  const std::string clock(asc + 11, 8);
  const bool sameDay = t.tm_year == g_year && t.tm_mon == g_month && t.tm_mday == g_day;
  const std::string name = todayName(t);
  if (g_fd < 0) {
    if (access(platform::resolvePath(name).c_str(), F_OK) == 0) {
      printf("open & append log file \n");
      g_fd = open(platform::resolvePath(name).c_str(), O_WRONLY | O_APPEND | O_SYNC);
    }
  } else if (!sameDay) {
    printf("new day \n");
    close(g_fd);
    g_fd = -1;
    if (access(platform::resolvePath(name).c_str(), F_OK) == 0)
      g_fd = open(platform::resolvePath(name).c_str(), O_WRONLY | O_APPEND | O_SYNC);
  }
  if (g_fd < 0) {
    g_fd = createLog(name);
    if (g_fd < 0) {
      printf("create  playlist log %s fail\n", name.c_str());
      printf("run mount -o remount,rw /media/disk \n");
      // The disk may be mounted read-only, so creation is tried once more after a remount. The
      // lock is held during the five-second wait, and other writers wait with it.
      platform::runCommand("mount -o remount,rw /media/disk");
      sleep(5);
      g_fd = createLog(name);
      printf(g_fd < 0 ? "create playlist log %s fail\n" : "create playlist log %s ok\n", name.c_str());
    } else {
      printf("create playlist  log %s ok\n", name.c_str());
    }
    if (g_fd < 0) return -1;
  }
  g_year = t.tm_year;
  g_month = t.tm_mon;
  g_day = t.tm_mday;

  if (status != 0) {
    // Counts failures in a row: the first and second are logged, the third and later ones dropped
    // until another status sets the count back to 0.
    g_failures = 0;
  } else if (++g_failures > 2) {
    return 0;
  }
  // Written once per run of the program, not at the top of each day's file.
  if (!g_started) {
    g_started = true;
    writeLine(clock + " - Starting log\n");
  }
  std::string line = clock + " - " + (text ? text : "") + " - " + kStatusText[status];
  if (status == 3) line += " at STOP button";
  line += "\n";
  writeLine(line);
  fputs(line.c_str(), stdout);
  for (int i = 0; i < 3; ++i) platform::runCommand("sync");
  return 0;
}

void tvHostApp_resetPlayLogForTest() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_fd >= 0) close(g_fd);
  g_fd = -1;
  g_dirState = -1;
  g_year = g_month = g_day = 0;
  g_failures = 0;
  g_started = false;
}
