/*
 * Keeps the settings in one record and gives access to it by row number, key or group. Parallel
 * tables indexed by row give each row its key, size, default and place in the record, and the row
 * helpers turn values to and from text for both loading and saving. Getters and setters touch
 * memory alone; a save copies the record under the rows' lock and then writes the copy to flash or
 * file. Code that needs both locks takes the save lock first.
 */
#include "toolkit/device/Setup.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "toolkit/device/HardwareInit.h"
#include "toolkit/device/SetupRows.h"

// The index is the row number, so the order must match the sizes, defaults and offsets below. A
// key may occur twice: "password" names rows 9 and 26.
const char* const g_szSetupKeyName[kSetupRowCount] = {
    "ipaddr",      "gatewayip",  "netmask",    "dns1",           "dns2",      "netmode",
    "httppacksize", "playername", "group",     "password",       "pincode",   "sound",
    "boot_program", "log",        "resolution", "aspectratio",   "updateurl", "epgurl",
    "magm_server", "magm_server_port", "auto_sync", "local_path", "server_path", "ftp_server",
    "ftp_server_port", "username", "password", "interval"};

// Bytes in the record. For text rows this includes the terminator, so a size of 17 holds 16
// characters, and each size must equal that of its array or copies would run into the next member.
const int g_nSetupItemSize[kSetupRowCount] = {4, 4, 4, 4, 4, 2, 7,   16,  128, 16, 17, 4, 2, 2,
                                              10, 5, 128, 128, 128, 6, 2, 128, 128, 128, 6, 16, 16, 4};

char* g_pSetupItemAddress[kSetupRowCount];

namespace {

const char* const kDefaults[kSetupRowCount] = {
    "192.168.1.100", "192.168.1.1", "255.255.255.0", "0.0.0.0", "0.0.0.0", "0",
    "1316", "root", "qjmarlovin", "7095", "9188276655431930", "80", "1", "0",
    "1920x1080", "16x9",
    "http://update.qjnbox.example/firmware/qjn1/qjn_sh.txt",
    "http://public.qjnbox.example:8000/media/ylm/ylm.xml",
    "public.qjnbox.example", "6001",
    "0", "/media/disk/", ".", "192.168.1.10", "21", "root", "7095", "no"};

#define TEXT_ROW(member) offsetof(zelQJ_FLASH_SETUP, member)
// Rows 0 to 5 are binary and are not reached through this table; their zeros just keep the index
// equal to the row number.
const size_t kTextOffset[kSetupRowCount] = {
    0, 0, 0, 0, 0, 0,
    TEXT_ROW(httppacksize), TEXT_ROW(playername), TEXT_ROW(group), TEXT_ROW(password),
    TEXT_ROW(pincode), TEXT_ROW(sound), TEXT_ROW(boot_program), TEXT_ROW(log),
    TEXT_ROW(resolution), TEXT_ROW(aspectratio), TEXT_ROW(updateurl), TEXT_ROW(epgurl),
    TEXT_ROW(magm_server), TEXT_ROW(magm_server_port), TEXT_ROW(auto_sync), TEXT_ROW(local_path),
    TEXT_ROW(server_path), TEXT_ROW(ftp_server), TEXT_ROW(ftp_server_port), TEXT_ROW(username),
    TEXT_ROW(ftp_password), TEXT_ROW(interval)};
#undef TEXT_ROW

static_assert(sizeof(zelQJ_FLASH_SETUP::interval) == 4 && sizeof(zelQJ_FLASH_SETUP::group) == 128,
              "row sizes and record arrays must agree");

// Rows are written by the control server, the setup pages and the GUI thread
// and read by every fetch; the rows' lock keeps each value whole. Saves take
// their own lock first, so one save writes the file or flash at a time, and
// hold the rows' lock only to copy the record out.
std::mutex g_rowsLock;
// Taken before g_rowsLock, never while holding it, or a save and a row access could wait for each
// other.
std::mutex g_saveLock;

bool isTextRow(int row) { return row >= 6 && row < kSetupRowCount; }

bool breaksSettingLine(char c) { return c == '"' || c == '\r' || c == '\n'; }

char* textOf(zelQJ_FLASH_SETUP* record, int row) {
  return reinterpret_cast<char*>(record) + kTextOffset[row];
}

// Valid for rows 0 to 4 alone; the record's members do not stand in row order, hence the switch.
uint32_t* addressOf(zelQJ_FLASH_SETUP* record, int row) {
  switch (row) {
    case 0: return &record->ip;
    case 1: return &record->gateway;
    case 2: return &record->netmask;
    case 3: return &record->dns1;
    default: return &record->dns2;
  }
}

// The first row, from row 0 up, whose key name begins with key's first
// keylen characters; -1 when none.
int rowOfKey(const char* key, int keylen) {
  if (!key) return -1;
  size_t len = std::strlen(key);
  // A negative keylen means the whole key, and one beyond the key's end is cut to its length.
  if (keylen >= 0 && static_cast<size_t>(keylen) < len) len = static_cast<size_t>(keylen);
  // Matching by prefix means that "dns" finds row 3, "dns1", and an empty key finds row 0. For
  // "magm_server" row 18 wins over "magm_server_port" in row 19, because it comes first.
  for (int row = 0; row < kSetupRowCount; ++row)
    if (std::strncmp(g_szSetupKeyName[row], key, len) == 0 &&
        std::strlen(g_szSetupKeyName[row]) >= len)
      return row;
  return -1;
}

}  // namespace

std::mutex& setupRowsLock() { return g_rowsLock; }

std::mutex& setupSaveLock() { return g_saveLock; }

// Lets callers do slow work, such as shell commands or file writes, on a copy that no setter can
// change halfway.
bool setupSnapshot(zelQJ_FLASH_SETUP* out) {
  zelQJ_FLASH_SETUP* record = setupRecord();
  if (!record) return false;
  std::lock_guard<std::mutex> rows(g_rowsLock);
  *out = *record;
  return true;
}

zelQJ_FLASH_SETUP* setupRecord() {
  zelSysData* sys = zeldrv_getSysData();
  return sys ? &sys->setup : nullptr;
}

// The pointers lead into the record itself, so it must be bound again with null before the record
// is freed.
void setupBindRecord(zelQJ_FLASH_SETUP* record) {
  for (int row = 0; row < kSetupRowCount; ++row)
    g_pSetupItemAddress[row] = (record && isTextRow(row)) ? textOf(record, row) : nullptr;
}

const char* setupRowDefault(int row) { return kDefaults[row]; }

bool setupRowIsSecret(int row) { return row == 9 || row == 10 || row == 26; }

// Both ends of the range are inclusive; for an unknown group the outputs stay untouched.
bool setupGroupRows(int group, int* first, int* last) {
  static const int kRange[4][2] = {{16, 19}, {0, 6}, {14, 15}, {7, 13}};
  if (group < 0 || group > 3) return false;
  *first = kRange[group][0];
  *last = kRange[group][1];
  return true;
}

std::string setupRowText(const zelQJ_FLASH_SETUP& record, int row) {
  // The shared helpers take a mutable record; nothing is written through this pointer.
  auto* r = const_cast<zelQJ_FLASH_SETUP*>(&record);
  if (row < 5) {
    unsigned char b[4];
    std::memcpy(b, addressOf(r, row), 4);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return text;
  }
  if (row == 5) return std::to_string(record.netmode);
  const char* t = textOf(r, row);
  // The row's size bounds the scan, so an array without a terminator is not read past its end.
  return std::string(t, strnlen(t, static_cast<size_t>(g_nSetupItemSize[row])));
}

// Takes no lock: the caller holds the rows' lock or is the only user of the record. A text too
// long for its row is cut to fit.
void setupRowSetText(zelQJ_FLASH_SETUP* record, int row, const char* text) {
  if (row < 5) {
    *addressOf(record, row) = inet_addr(text);
  } else if (row == 5) {
    record->netmode = static_cast<uint16_t>(std::strtol(text, nullptr, 10));
  } else {
    // One byte is kept for the terminator: "1920x1080" has 9 characters and just fills the 10
    // bytes of row 14.
    size_t n = strnlen(text, static_cast<size_t>(g_nSetupItemSize[row] - 1));
    char* t = textOf(record, row);
    std::memcpy(t, text, n);
    t[n] = '\0';
  }
}

// Does not lock either, because zelSetup_Reset calls it with the rows' lock already held and a
// std::mutex cannot be locked twice by one thread.
void zelSetup_LoadDefaults(zelQJ_FLASH_SETUP* record) {
  for (int row = 0; row < kSetupRowCount; ++row) setupRowSetText(record, row, kDefaults[row]);
}

int zelSetup_GetItem(int row, char* buf, int n) {
  zelQJ_FLASH_SETUP* record = setupRecord();
  if (!isTextRow(row) || !record || !buf) return 0;
  // The smaller of the row's capacity and n wins. For row 14, n = 9 copies up to 9 characters and
  // the terminator makes 10; a negative n gives an empty string.
  size_t max = static_cast<size_t>(g_nSetupItemSize[row] - 1);
  if (n < 0) n = 0;
  if (static_cast<size_t>(n) < max) max = static_cast<size_t>(n);
  std::lock_guard<std::mutex> rows(g_rowsLock);
  const char* t = textOf(record, row);
  size_t len = strnlen(t, max);
  std::memcpy(buf, t, len);
  buf[len] = '\0';
  return 1;
}

int zelSetup_SetItem(int row, const char* text, int len) {
  zelQJ_FLASH_SETUP* record = setupRecord();
  if (!isTextRow(row) || !record || !text) return 0;
  // Rows come from the control server and the setup pages; a quote or a
  // line end would end the value's line in the settings file and let the
  // rest become lines of their own.
  size_t given = len < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(len));
  // Looks at the whole text given, before any cutting, so a forbidden character refuses the value
  // even where it lies beyond what the row could hold.
  if (std::find_if(text, text + given, breaksSettingLine) != text + given) return 0;
  size_t max = static_cast<size_t>(g_nSetupItemSize[row] - 1);
  if (len >= 0 && static_cast<size_t>(len) < max) max = static_cast<size_t>(len);
  size_t n = strnlen(text, max);
  std::lock_guard<std::mutex> rows(g_rowsLock);
  char* t = textOf(record, row);
  std::memcpy(t, text, n);
  t[n] = '\0';
  return 1;
}

// The size for text rows counts the terminator, so the longest text is one character shorter.
int zelSetup_GetItemMaxLength(int row) {
  if (row < 0 || row >= kSetupRowCount) return 0;
  return g_nSetupItemSize[row];
}

int zelSetup_GetItem_ByString(const char* key, int keylen, char* buf, int n) {
  int row = rowOfKey(key, keylen);
  return row < 0 ? 0 : zelSetup_GetItem(row, buf, n);
}

int zelSetup_SetItem_ByString(const char* key, int keylen, const char* text, int len) {
  int row = rowOfKey(key, keylen);
  return row < 0 ? 0 : zelSetup_SetItem(row, text, len);
}

int zelSetup_HasItem_ByString(const char* key, int keylen) {
  int row = rowOfKey(key, keylen);
  return (row >= 0 && g_nSetupItemSize[row] != 0) ? 1 : 0;
}

int zelSetup_GetVideoData_Resolution(char* buf) { return zelSetup_GetItem(14, buf, 9); }

int zelSetup_SetVideoData_Resolution(const char* text) { return zelSetup_SetItem(14, text, -1); }

void zelSetup_GetNetworkData(zelNetworkData* data) {
  zelQJ_FLASH_SETUP* r = setupRecord();
  if (!r || !data) return;
  // One lock covers all six values, so address, netmask and gateway come from the same
  // configuration.
  std::lock_guard<std::mutex> rows(g_rowsLock);
  *data = {r->netmode, r->ip, r->netmask, r->gateway, r->dns1, r->dns2};
}

// Changes the record in memory without checking the addresses; zelSetup_SaveNetwork checks and
// stores them, and zelSetup_RunNetwork applies them.
void zelSetup_SetNetworkData(const zelNetworkData* data) {
  zelQJ_FLASH_SETUP* r = setupRecord();
  if (!r || !data) return;
  std::lock_guard<std::mutex> rows(g_rowsLock);
  r->netmode = data->netmode;
  r->ip = data->ip;
  r->netmask = data->netmask;
  r->gateway = data->gateway;
  r->dns1 = data->dns1;
  r->dns2 = data->dns2;
}

namespace {

// One save at a time, of the record as it stood when the save began.
// group < 0: every group.
int saveRecord(int group) {
  // Held from before the snapshot until the write ends. Otherwise a save with an older copy could
  // finish last and overwrite newer values.
  std::lock_guard<std::mutex> save(g_saveLock);
  zelSysData* sys = zeldrv_getSysData();
  zelQJ_FLASH_SETUP record;
  if (!sys || !setupSnapshot(&record)) return 0;
  // The file back end gets the whole record and ignores the group, since it rewrites the file as
  // one piece.
  if (sys->flash != 1) return setupSaveFile(record);
  int r = group < 0 ? zelFlash_Setup_set(&record) : zelFlash_Setup_save_item(&record, group);
  // The flash functions report 0 for success, while the store's callers expect 1.
  return r == 0 ? 1 : 0;
}

}  // namespace

int zelSetup_Save() { return saveRecord(-1); }

int zelSetup_Save_Item(int group) { return saveRecord(group); }

int zelSetup_SaveServer() { return zelSetup_Save_Item(zelSETUP_GROUP_SERVER); }
int zelSetup_SaveVideo() { return zelSetup_Save_Item(zelSETUP_GROUP_VIDEO); }
int zelSetup_SaveGroup() { return zelSetup_Save_Item(zelSETUP_GROUP_GROUP); }

int zelSetup_Reset() {
  zelQJ_FLASH_SETUP* record = setupRecord();
  if (!record) return 0;
  {
    // The inner block releases the rows' lock before the save, which takes it again for its
    // snapshot and would otherwise deadlock.
    std::lock_guard<std::mutex> rows(g_rowsLock);
    zelSetup_LoadDefaults(record);
  }
  return zelSetup_Save();
}
