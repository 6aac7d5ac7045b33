/*
 * Emulates a raw flash partition on top of a regular file. MtdDevice::open takes the size from the
 * file and loads bad blocks, fault words and geometry from sidecar files into the object; later
 * calls consult that snapshot, so sidecar edits reach only devices opened afterwards. The set-up
 * functions at the end write those sidecars, and createMtdDevice deletes them, so it has to run
 * before the setters.
 */
#include "platform/MtdDevice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/BoxRoot.h"

namespace platform {
namespace {

std::string sidecar(const std::string& hostPath, const char* suffix) {
  return hostPath + "." + suffix;
}

// A missing file yields an empty list, which is how an absent sidecar comes to mean defaults.
std::vector<std::string> readWords(const std::string& path) {
  std::vector<std::string> words;
  std::ifstream in(path);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool writeText(const std::string& path, const std::string& text) {
  // Empty text means no sidecar at all, and one that is already gone counts as success.
  if (text.empty()) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  std::ofstream out(path, std::ios::trunc);
  out << text << "\n";
  // A failed open or write leaves the stream in a failed state, so this one test covers every
  // step.
  return static_cast<bool>(out.flush());
}

bool knownGeometry(uint32_t page, uint32_t spare) {
  // Pages must fill an erase block exactly: 4096 gives 32 pages, while 3000 leaves 2072 bytes over
  // and is refused. The zero test comes first because the remainder would otherwise divide by
  // zero.
  return page > 0 && page <= kMtdEraseSize && kMtdEraseSize % page == 0 && spare <= 1024;
}

}  // namespace

std::unique_ptr<MtdDevice> MtdDevice::open(const std::string& boxPath) {
  std::string host = resolvePath(boxPath);
  int fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // Set after close(), which may itself change errno.
    errno = ENODEV;
    return nullptr;
  }
  std::unique_ptr<MtdDevice> dev(new MtdDevice);
  dev->fd_ = fd;
  dev->info_ = {MtdType::kNand, static_cast<uint32_t>(st.st_size), kMtdEraseSize, kMtdPageSize,
                kMtdSpareSize};
  for (const auto& w : readWords(sidecar(host, "faults"))) dev->faults_.insert(w);
  for (const auto& w : readWords(sidecar(host, "bad"))) {
    char* end = nullptr;
    unsigned long n = std::strtoul(w.c_str(), &end, 10);
    // Only words that are decimal to their end count: "7" marks bytes 917504 to 1048575 as bad,
    // while "7x" is skipped.
    if (end && *end == '\0') dev->badBlocks_.insert(static_cast<uint32_t>(n));
  }
  std::vector<std::string> geometry = readWords(sidecar(host, "geometry"));
  if (geometry.size() >= 2) {
    uint32_t page = static_cast<uint32_t>(std::strtoul(geometry[0].c_str(), nullptr, 10));
    uint32_t spare = static_cast<uint32_t>(std::strtoul(geometry[1].c_str(), nullptr, 10));
    // A refused pair keeps the default page and spare sizes, yet a third word "nor" still takes
    // effect.
    if (knownGeometry(page, spare)) {
      dev->info_.pageSize = page;
      dev->info_.spareSize = spare;
    }
    if (geometry.size() >= 3 && geometry[2] == "nor") dev->info_.type = MtdType::kNor;
  }
  return dev;
}

MtdDevice::~MtdDevice() {
  if (fd_ >= 0) ::close(fd_);
}

int MtdDevice::getInfo(MtdInfo* info) const {
  if (hasFault("noinfo")) {
    errno = EIO;
    return -1;
  }
  *info = info_;
  return 0;
}

// With 64 spare bytes, 24 go to ECC and 38 are free from offset 2. The free length is compared
// before subtracting, since a spare size of 1 would wrap the unsigned result.
int MtdDevice::getSpareLayout(MtdSpareLayout* layout) const {
  if (hasFault("nospare")) {
    errno = EIO;
    return -1;
  }
  // The usual large-page layout: ECC at the end, the rest after the
  // bad-block marker free.
  uint32_t ecc = info_.spareSize * 3 / 8;
  *layout = {ecc, 2, info_.spareSize > ecc + 2 ? info_.spareSize - ecc - 2 : 0};
  return 0;
}

bool MtdDevice::blockIsBad(uint64_t offset) const {
  return badBlocks_.count(static_cast<uint32_t>(offset / info_.eraseSize)) != 0;
}

int MtdDevice::isBadBlock(uint64_t offset) const {
  // Tested ahead of "failquery", so with both words set the caller sees EOPNOTSUPP.
  if (hasFault("noquery")) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if (hasFault("failquery")) {
    errno = EIO;
    return -1;
  }
  if (offset >= info_.size) {
    errno = EINVAL;
    return -1;
  }
  return blockIsBad(offset) ? 1 : 0;
}

int MtdDevice::erase(uint64_t offset, uint64_t length) {
  if (offset % info_.eraseSize != 0 || length % info_.eraseSize != 0 || length == 0 ||
      offset + length > info_.size) {
    errno = EINVAL;
    return -1;
  }
  if (hasFault("failerase")) {
    errno = EIO;
    return -1;
  }
  std::vector<unsigned char> ones(info_.eraseSize, 0xFF);
  // Blocks are erased in ascending order, so when a bad one stops the loop, those before it have
  // already been erased.
  for (uint64_t at = offset; at < offset + length; at += info_.eraseSize) {
    // The chip refuses to erase a block marked bad.
    if (blockIsBad(at)) {
      errno = EIO;
      return -1;
    }
    if (::pwrite(fd_, ones.data(), ones.size(), static_cast<off_t>(at)) !=
        static_cast<ssize_t>(ones.size()))
      return -1;
  }
  return 0;
}

ssize_t MtdDevice::read(uint64_t offset, void* buf, size_t n) const {
  if (hasFault("failread")) {
    errno = EIO;
    return -1;
  }
  if (offset >= info_.size) return 0;
  // Compares against the remaining bytes, which cannot wrap because offset is below the size here.
  // With 1024 bytes left, a request for 4096 becomes 1024.
  if (n > info_.size - offset) n = static_cast<size_t>(info_.size - offset);
  return ::pread(fd_, buf, n, static_cast<off_t>(offset));
}

ssize_t MtdDevice::write(uint64_t offset, const void* buf, size_t n) {
  if (offset % info_.pageSize != 0 || n % info_.pageSize != 0 || offset + n > info_.size) {
    errno = EINVAL;
    return -1;
  }
  if (hasFault("failwrite") || (n > 0 && blockIsBad(offset))) {
    errno = EIO;
    return -1;
  }
  // Comes after the alignment and bad-block checks, so those errors are still reported under this
  // fault.
  if (hasFault("lostwrite")) return static_cast<ssize_t>(n);
  // The current contents are read first because the new data has to be merged into them.
  std::vector<unsigned char> cells(n);
  if (::pread(fd_, cells.data(), n, static_cast<off_t>(offset)) != static_cast<ssize_t>(n)) {
    errno = EIO;
    return -1;
  }
  const auto* in = static_cast<const unsigned char*>(buf);
  // A cell holding 0xF0 programmed with 0x3C ends as 0x30; getting a bit back to 1 takes an erase.
  for (size_t i = 0; i < n; ++i) cells[i] &= in[i];  // programming only clears bits
  return ::pwrite(fd_, cells.data(), n, static_cast<off_t>(offset));
}

bool createMtdDevice(const std::string& boxPath, uint32_t size, uint8_t fill) {
  std::string host = resolvePath(boxPath);
  if (!makeParentDirs(host)) return false;
  // Results are ignored because a missing sidecar is the normal case.
  for (const char* s : {"bad", "faults", "geometry"}) ::unlink(sidecar(host, s).c_str());
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  std::vector<char> bytes(size, static_cast<char>(fill));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

bool setMtdBadBlocks(const std::string& boxPath, const std::vector<uint32_t>& blocks) {
  std::ostringstream text;
  // Blocks 3 and 7 become "3 7"; an empty list gives empty text, which removes the sidecar.
  for (size_t i = 0; i < blocks.size(); ++i) text << (i ? " " : "") << blocks[i];
  return writeText(sidecar(resolvePath(boxPath), "bad"), text.str());
}

bool setMtdFaults(const std::string& boxPath, const std::string& words) {
  return writeText(sidecar(resolvePath(boxPath), "faults"), words);
}

bool setMtdGeometry(const std::string& boxPath, const std::string& text) {
  return writeText(sidecar(resolvePath(boxPath), "geometry"), text);
}

}  // namespace platform
