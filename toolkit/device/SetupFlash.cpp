// Flash back end of the settings store: the block on "/dev/mtd2" and the
// list of its "key=value" entries.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "toolkit/device/Crc32.h"
#include "toolkit/device/Flash.h"
#include "toolkit/device/SetupRows.h"

namespace {

constexpr const char* kSetupDevice = "/dev/mtd2";
constexpr int kBlockSize = 0x20000;

// The block's entries in block order; entries of unknown keys are kept.
std::vector<std::string> g_entries;
// Per row, the index of the entry that holds its value; -1 for none.
std::vector<int> g_rowEntry(kSetupRowCount, -1);

void clearRowEntries() {
  for (int& e : g_rowEntry) e = -1;
}

std::unique_ptr<unsigned char[]> newBlock() {
  return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[kBlockSize]());
}

uint32_t loadLe32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void storeLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The strings from offset 4 up to the first empty one (the first string is
// always taken); a string that runs to the end of the block is not.
void parseEntries(const unsigned char* block) {
  size_t pos = 4;
  bool first = true;
  while (pos < static_cast<size_t>(kBlockSize)) {
    const void* nul = std::memchr(block + pos, 0, kBlockSize - pos);
    if (!nul) break;
    size_t len = static_cast<const unsigned char*>(nul) - (block + pos);
    if (len == 0 && !first) break;
    g_entries.emplace_back(reinterpret_cast<const char*>(block + pos), len);
    first = false;
    pos += len + 1;
  }
}

std::string entryKey(int row) { return std::string(g_szSetupKeyName[row]) + "="; }

// Gives every row an entry: the first one of its key, or a new one with the
// default, which is reported.
void bindRowEntries() {
  for (int row = 0; row < kSetupRowCount; ++row) {
    if (g_rowEntry[row] >= 0) continue;
    const std::string key = entryKey(row);
    for (size_t i = 0; i < g_entries.size(); ++i)
      if (g_entries[i].compare(0, key.size(), key) == 0) {
        g_rowEntry[row] = static_cast<int>(i);
        break;
      }
    if (g_rowEntry[row] >= 0) continue;
    g_entries.push_back(key + setupRowDefault(row));
    g_rowEntry[row] = static_cast<int>(g_entries.size() - 1);
    std::printf("append  %s\n",
                setupRowIsSecret(row) ? (key + "***").c_str() : g_entries.back().c_str());
  }
}

void updateGroup(const zelQJ_FLASH_SETUP& record, int group) {
  int first, last;
  if (!setupGroupRows(group, &first, &last)) return;
  for (int row = first; row <= last; ++row) {
    if (g_rowEntry[row] < 0) continue;
    std::string entry = entryKey(row) + setupRowText(record, row);
    if (g_entries[g_rowEntry[row]] != entry) g_entries[g_rowEntry[row]] = entry;
  }
}

bool blockIsValid(const unsigned char* block) {
  return loadLe32(block) == crc32_nxp(block + 4, kBlockSize - 4);
}

// Whether copy `copy` of the block reads back with a good CRC.
bool copyIsValid(int copy) {
  auto block = newBlock();
  return block && flash_read_copy(kSetupDevice, copy, block.get(), kBlockSize) == 0 &&
         blockIsValid(block.get());
}

// Erases copy `copy`, writes `block` into it and reads it back.
int replaceCopy(int copy, const unsigned char* block) {
  std::puts("call flash_erase");
  int r = flash_erase_copy(kSetupDevice, copy, kBlockSize);
  if (r != 0) return r;
  std::puts("call flash_write_buffer");
  r = flash_write_copy(kSetupDevice, copy, block, kBlockSize);
  if (r != 0) return r;
  auto back = newBlock();
  if (!back) return -1;
  r = flash_read_copy(kSetupDevice, copy, back.get(), kBlockSize);
  if (r != 0) return r;
  if (std::memcmp(back.get(), block, kBlockSize) != 0) {
    std::puts("flash verify failed");
    return -4;
  }
  return 0;
}

// Builds the block from the list (updated for `groups`) and writes it.
int writeBlock(const zelQJ_FLASH_SETUP& record, const std::vector<int>& groups) {
  std::puts("read flash");
  auto block = newBlock();
  if (!block) return -1;
  // Without a list (no block could be read) the rows not saved now keep
  // their defaults rather than vanishing from the block.
  bindRowEntries();
  for (int g : groups) updateGroup(record, g);
  size_t pos = 4;
  for (const auto& e : g_entries) {
    if (e.size() + 1 > static_cast<size_t>(kBlockSize) - 1 - pos) {
      std::puts("setup data too large for the flash block");
      return -1;
    }
    std::memcpy(block.get() + pos, e.c_str(), e.size() + 1);
    pos += e.size() + 1;
  }
  storeLe32(block.get(), crc32_nxp(block.get() + 4, kBlockSize - 4));
  // Erase nothing unless the new block has room to land.
  int copies = flash_copy_room(kSetupDevice, kBlockSize);
  if (copies < 0) return copies;
  if (copies < 2) {
    // Nowhere to keep a second copy: the one block is replaced as it always
    // was, and a power cut during the save can lose it.
    std::puts("no room for a backup block");
    return replaceCopy(0, block.get());
  }
  // One whole copy stays on the flash at every moment: the copy that does not
  // hold the only readable settings is replaced first, then the other.
  const int first = copyIsValid(0) ? 1 : 0;
  int r = replaceCopy(first, block.get());
  if (r != 0) return r;
  return replaceCopy(1 - first, block.get());
}

}  // namespace

int zelFlash_Setup_get(zelQJ_FLASH_SETUP* record) {
  std::puts("read flash");
  auto block = newBlock();
  if (!block) return -1;
  clearRowEntries();
  int r = flash_read(kSetupDevice, block.get(), kBlockSize);
  if (r != 0) {
    std::puts("flash_read error");
    return r;
  }
  if (!blockIsValid(block.get())) {
    // A save cut short leaves the backup whole.
    if (flash_read_copy(kSetupDevice, 1, block.get(), kBlockSize) == 0 &&
        blockIsValid(block.get())) {
      std::puts("setup block crc error, using the backup block");
    } else {
      std::puts("setup block crc error, using defaults");
      std::memset(block.get(), 0, kBlockSize);
    }
  }
  if (g_entries.empty()) parseEntries(block.get());
  bindRowEntries();
  for (int row = 0; row < kSetupRowCount; ++row) {
    const std::string& e = g_entries[g_rowEntry[row]];
    setupRowSetText(record, row, e.c_str() + entryKey(row).size());
  }
  return 0;
}

int zelFlash_Setup_set(zelQJ_FLASH_SETUP* record) {
  return writeBlock(*record, {0, 1, 2, 3});
}

int zelFlash_Setup_save_item(zelQJ_FLASH_SETUP* record, int group) {
  return writeBlock(*record, {group});
}

void zelFlash_Setup_uninit() {
  g_entries.clear();
  clearRowEntries();
}
