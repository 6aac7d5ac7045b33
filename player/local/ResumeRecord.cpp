/*
 * Keeps one resume record (two times, a file name and a position) in a flash partition or, when
 * none can be read, in a text file. tvHostApp_media_get_log must come first: it chooses the
 * storage and loads the record, and the logging calls do nothing before it. They change the values
 * in memory and pass them to writeRecord, which serves both kinds of storage. One lock covers the
 * shared record.
 */
#include "player/local/ResumeRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/BoxRoot.h"
#include "platform/CommandRunner.h"
#include "player/local/PlayLog.h"
#include "toolkit/device/Crc32.h"
#include "toolkit/device/Flash.h"

namespace {

constexpr int kBlock = 0x20000;
constexpr int kFirstMtd = 6;
constexpr int kLastMtd = 15;
constexpr const char* kRecordFile = "/media/disk/log/resume.log";
constexpr size_t kFileMax = 1024;
const char* const kKeys[4] = {"epgtime", "time", "file", "pos"};
// decimal needs one character to spare: an int takes at most 11 with its sign and a 64-bit value
// at most 20, so both number sizes fit.
const size_t kLengths[4] = {12, 12, 1024, 22};

struct Record {
  bool loaded = false;
  std::string values[4];  // epgtime, time, file, pos
  int mode = 0;           // 0 off, 1 flash, 2 file
  int partition = kFirstMtd;
  std::vector<uint8_t> block;
  int fd = -1;
  // Offsets in the text file: where the name line begins and where the digits of the position
  // begin. The second lets a position be rewritten alone.
  off_t afterSecondLine = 0;
  off_t positionAt = 0;
};

// One lock for the log thread and the applications' own updates.
std::mutex g_lock;
Record g_rec;

std::string mtdName(int n) { return "/dev/mtd" + std::to_string(n); }

// The digits of a value, or false ("itoa10 over") when they do not fit the
// field of `len` characters.
bool decimal(long long value, size_t len, std::string& out) {
  const std::string text = std::to_string(value);
  if (text.size() >= len) {
    printf("itoa10 over, nValue =%lld, nLen=%d\n", value, static_cast<int>(len));
    return false;
  }
  out = text;
  return true;
}

void printLoaded() {
  printf("Long File: old EPG  Time   %s \n", g_rec.values[0].c_str());
  printf("Long File: Create  Time   %s \n", g_rec.values[1].c_str());
  printf("Long File:  filename   %s \n", g_rec.values[2].c_str());
  printf("szPlayFilename position   %s \n", g_rec.values[3].c_str());
}

// The four entries of a block, or false when the block holds no record.
// A block whose CRC fails reads as empty: it holds no trustworthy record.
bool parseBlock(const std::vector<uint8_t>& block, std::string (&values)[4]) {
  // The first four bytes hold the CRC of the rest of the block, lowest byte first.
  const uint32_t stored = block[0] | (block[1] << 8) | (block[2] << 16) | (static_cast<uint32_t>(block[3]) << 24);
  if (crc32_nxp(block.data() + 4, kBlock - 4) != stored) return false;
  size_t at = 4;
  for (int k = 0; k < 4; ++k) {
    // Proves that a terminator lies within the block before the string constructor looks for one.
    const void* nul = memchr(block.data() + at, 0, kBlock - at);
    if (!nul) return false;
    const std::string entry(reinterpret_cast<const char*>(block.data() + at));
    const size_t eq = entry.find('=');
    // The keys must appear in exactly the order of kKeys.
    if (eq == std::string::npos || eq > 8 || entry.compare(0, eq, kKeys[k]) != 0 || eq != strlen(kKeys[k]))
      return false;
    values[k] = entry.substr(eq + 1);
    if (values[k].size() > kLengths[k]) return false;
    // Steps over the text and its terminator: "epgtime=5" at 4 takes ten bytes, so the next entry
    // starts at 14.
    at += entry.size() + 1;
  }
  return true;
}

int openRecordFile() {
  return open(platform::resolvePath(kRecordFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_SYNC, 0600);
}

void writeFileTail(bool withName) {
  if (g_rec.fd < 0) return;
  if (withName) {
    std::string tail = g_rec.values[2] + "\r\n";
    // With six bytes of head and the name "a.ts", the line takes six more with its CRLF, and the
    // digits start at 12.
    g_rec.positionAt = g_rec.afterSecondLine + static_cast<off_t>(tail.size());
    tail += g_rec.values[3];
    tail.push_back('\0');
    tail.push_back('\xFF');
    if (pwrite(g_rec.fd, tail.data(), tail.size(), g_rec.afterSecondLine) < 0) printf("resume record write failed\n");
  } else {
    std::string pos = g_rec.values[3];
    // The terminator cuts off what is left of a longer number: 900 written over 2500 reads back as
    // 900.
    pos.push_back('\0');
    if (pwrite(g_rec.fd, pos.data(), pos.size(), g_rec.positionAt) < 0) printf("resume record write failed\n");
  }
}

// Stores the values in the chosen place. `withName` matters only for the text file; flash takes
// the whole block each time, because it has to be erased before writing.
void writeRecord(bool withName) {
  if (g_rec.mode == 1) {
    std::vector<uint8_t>& b = g_rec.block;
    size_t at = 4;
    for (int k = 0; k < 4; ++k) {
      const std::string entry = std::string(kKeys[k]) + "=" + g_rec.values[k];
      memcpy(&b[at], entry.c_str(), entry.size() + 1);
      at += entry.size() + 1;
    }
    b[at] = 0;
    // Computed after the entries are in place and over the whole remainder, including old bytes
    // behind them, just as parseBlock checks it.
    const uint32_t crc = crc32_nxp(b.data() + 4, kBlock - 4);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(crc >> (8 * i));
    while (g_rec.partition <= kLastMtd) {
      const std::string dev = mtdName(g_rec.partition);
      if (flash_erase(dev.c_str()) == 0) {
        // A write that fails after its erase stays on this partition: erasing
        // the next one could destroy another good record.
        if (flash_write_buffer(dev.c_str(), b.data(), kBlock) != 0)
          printf("resume record: write to %s failed\n", dev.c_str());
        return;
      }
      // The new number is kept, so later writes start from here and do not try the refused
      // partition again.
      ++g_rec.partition;
    }
    // Every partition refused the erase; flash is not tried again until the record is loaded anew.
    g_rec.mode = g_rec.fd >= 0 ? 2 : 0;
  }
  if (g_rec.mode == 2) writeFileTail(withName);
}

bool loadFromFile() {
  FILE* f = fopen(platform::resolvePath(kRecordFile).c_str(), "r");
  if (!f) {
    printf("FindLogInVideo open %s fail\n", kRecordFile);
    return false;
  }
  printf("FindLogInVideo open  %s ok\n", kRecordFile);
  char line[kFileMax + 2];
  int k = 0;
  for (; k < 4 && fgets(line, sizeof line, f); ++k) {
    size_t n = strlen(line);
    while (n && (line[n - 1] == '\r' || line[n - 1] == '\n')) line[--n] = '\0';
    if (k == 3) {
      const size_t digits = strspn(line, "0123456789");
      // The position must be 1 to 21 digits and nothing else. Breaking off leaves k at 3, which
      // counts as an incomplete record below, just like a missing line.
      if (digits != n || n == 0 || n >= kLengths[3]) break;
    }
    g_rec.values[k] = std::string(line).substr(0, kLengths[k]);
  }
  fclose(f);
  if (k < 4) {
    g_rec.values[3].clear();
    return false;
  }
  printLoaded();
  return true;
}

}  // namespace

int64_t tvHostApp_media_get_log(int* epgTime, int* createTime, char* filename) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (epgTime) *epgTime = 0;
  if (createTime) *createTime = 0;
  if (filename) filename[0] = '\0';
  // Closed before the record is replaced, since the descriptor would otherwise be lost.
  if (g_rec.fd >= 0) close(g_rec.fd);
  g_rec = Record{};
  g_rec.loaded = true;
  g_rec.block.assign(kBlock, 0xFF);
  for (int n = kFirstMtd; n <= kLastMtd; ++n) {
    // The first partition that can be read is chosen, whatever it contains.
    if (flash_read(mtdName(n).c_str(), g_rec.block.data(), kBlock) != 0) continue;
    g_rec.partition = n;
    g_rec.mode = 1;
    std::string values[4];
    // The mode stays 1 after this, so an empty partition yields no position now but takes the next
    // record.
    if (!parseBlock(g_rec.block, values)) {
      printf("empty log data\n");
      return 0;
    }
    for (int k = 0; k < 4; ++k) g_rec.values[k] = values[k];
    break;
  }
  if (g_rec.mode == 0) {
    g_rec.block.clear();
    if (!tvHostApp_media_fLogPathExist()) return 0;
    // Set before loading, so that a missing or incomplete file can still be created by
    // tvHostApp_media_log_create.
    g_rec.mode = 2;
    if (!loadFromFile()) return 0;
  } else {
    printLoaded();
  }
  if (epgTime) *epgTime = atoi(g_rec.values[0].c_str());
  if (createTime) *createTime = atoi(g_rec.values[1].c_str());
  // The caller's buffer must hold 1025 bytes: the longest name and its terminator.
  if (filename) snprintf(filename, kFileMax + 1, "%s", g_rec.values[2].c_str());
  const long long pos = atoll(g_rec.values[3].c_str());
  return pos < 0 ? 0 : pos;
}

void tvHostApp_media_log_create(int epgTime, int createTime) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_rec.loaded) return;
  decimal(epgTime, kLengths[0], g_rec.values[0]);
  decimal(createTime, kLengths[1], g_rec.values[1]);
  // In flash mode the new times wait in memory until a name or position is logged.
  if (g_rec.mode != 2) return;
  if (g_rec.fd >= 0) close(g_rec.fd);
  g_rec.fd = openRecordFile();
  if (g_rec.fd < 0) {
    printf("open  log %s fail\n", kRecordFile);
    printf("run mount -o remount,rw /media/disk \n");
    platform::runCommand("mount -o remount,rw /media/disk");
    sleep(5);
    g_rec.fd = openRecordFile();
    printf(g_rec.fd < 0 ? "open  log %s fail\n" : "open  log %s ok\n", kRecordFile);
  } else {
    printf("open  log %s ok\n", kRecordFile);
  }
  if (g_rec.fd < 0) return;
  const std::string head = g_rec.values[0] + "\r\n" + g_rec.values[1] + "\r\n";
  if (pwrite(g_rec.fd, head.data(), head.size(), 0) < 0) printf("resume record write failed\n");
  // writeFileTail puts the name here, so this has to be set before a name is logged to the file.
  g_rec.afterSecondLine = static_cast<off_t>(head.size());
}

int tvHostApp_media_log_filename(const char* filename, int64_t position) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_rec.loaded || !filename) return 0;
  // Checked before anything changes, so an overlong name leaves the previous record as it was.
  // Exactly 1024 characters still pass, as they do in parseBlock.
  if (strlen(filename) > kFileMax) {
    printf("resume record: file name of %zu characters is longer than %zu: not recorded\n", strlen(filename),
           kFileMax);
    return -1;
  }
  g_rec.values[2] = filename;
  decimal(position, kLengths[3], g_rec.values[3]);
  writeRecord(true);
  return 0;
}

// Updates the position alone. In the text file only the digits are overwritten, whereas in flash
// mode each call costs an erase and a full block write.
int tvHostApp_media_log_position(int64_t position) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_rec.loaded) return 0;
  decimal(position, kLengths[3], g_rec.values[3]);
  writeRecord(false);
  return 0;
}

int tvHostApp_media_log_mode() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_rec.mode;
}

void tvHostApp_resetResumeRecordForTest() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_rec.fd >= 0) close(g_rec.fd);
  g_rec = Record{};
}
