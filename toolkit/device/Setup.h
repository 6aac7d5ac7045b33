// The settings store: 28 rows kept in one record, loaded at start-up from a
// flash block ("/dev/mtd2") or from the settings file that "config.ini"
// names, read and written by row number or key name and saved in groups.
//
// It is loaded on the GUI thread before any application thread exists; after
// that every row read and write holds the store's lock, and saves from any
// threads are made one at a time, each of the record as it stood when it
// began.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int kSetupRowCount = 28;

// Save groups of zelSetup_Save_Item.
enum zelSetupGroup {
  zelSETUP_GROUP_SERVER = 0,   // rows 16-19
  zelSETUP_GROUP_NETWORK = 1,  // rows 0-6
  zelSETUP_GROUP_VIDEO = 2,    // rows 14-15
  zelSETUP_GROUP_GROUP = 3,    // rows 7-13
};

// The in-memory settings record. Addresses are IPv4 in network byte order.
struct zelQJ_FLASH_SETUP {
  uint32_t ip;       // row 0
  uint32_t netmask;  // row 2
  uint32_t gateway;  // row 1
  uint32_t dns1;     // row 3
  uint32_t dns2;     // row 4
  uint16_t netmode;  // row 5: 0 DHCP, 1 static, 3 none
  char httppacksize[7];
  char playername[16];
  char group[128];
  char password[16];
  char pincode[17];
  char sound[4];
  char boot_program[2];
  char log[2];
  char resolution[10];
  char aspectratio[5];
  char updateurl[128];
  char epgurl[128];
  char magm_server[128];
  char magm_server_port[6];
  char auto_sync[2];
  char local_path[128];
  char server_path[128];
  char ftp_server[128];
  char ftp_server_port[6];
  char username[16];
  char ftp_password[16];  // row 26, key "password" like row 9
  char interval[4];
};

// What the setup pages exchange with the store.
struct zelNetworkData {
  uint16_t netmode;
  uint32_t ip;
  uint32_t netmask;
  uint32_t gateway;
  uint32_t dns1;
  uint32_t dns2;
};

// Row tables.
extern const char* const g_szSetupKeyName[kSetupRowCount];
extern const int g_nSetupItemSize[kSetupRowCount];
// Per row, the record's text array (null for rows 0 to 5 and before the
// hardware initialisation has made the record).
extern char* g_pSetupItemAddress[kSetupRowCount];

// Row access. buf must hold n + 1 bytes. Results: 1 done, 0 no such text row.
// The setters also refuse (0, the row unchanged) a value holding a double
// quote, CR or LF: the settings file could not hold it on its one line.
int zelSetup_GetItem(int row, char* buf, int n);
int zelSetup_SetItem(int row, const char* text, int len);
int zelSetup_GetItemMaxLength(int row);
int zelSetup_GetItem_ByString(const char* key, int keylen, char* buf, int n);
int zelSetup_SetItem_ByString(const char* key, int keylen, const char* text, int len);
int zelSetup_HasItem_ByString(const char* key, int keylen);
int zelSetup_GetVideoData_Resolution(char* buf);
int zelSetup_SetVideoData_Resolution(const char* text);
void zelSetup_GetNetworkData(zelNetworkData* data);
void zelSetup_SetNetworkData(const zelNetworkData* data);

// Saving: 1 saved, 0 failed (zelSetup_SaveNetwork: -1 for invalid addresses).
int zelSetup_Save();
int zelSetup_Save_Item(int group);
int zelSetup_SaveServer();
int zelSetup_SaveNetwork();
int zelSetup_SaveVideo();
int zelSetup_SaveGroup();
int zelSetup_Reset();

// Reads the settings file into the record (file back end).
void zelSetup_ReadFile();

// Replaces the settings file with `length` bytes of `text`, as they are,
// through the same writer and remount lines as a save ("%s_new", then a
// rename). 1 when written in full; 0 when no settings file is configured or
// the write failed (the old file is left as it was). The record is not
// touched: zelSetup_ReadFile loads what was written.
int zelSetup_WriteFileText(const char* text, size_t length);

// Whether `text`, taken as the settings file, carries every row the settings
// file now holds (no file: none) and ends on a whole line. A text that does
// not may have been cut on its way, and in place of the file it would lose
// stored rows.
bool zelSetup_TextKeepsFileRows(const char* text, size_t length);

// Every row of `record` gets its default.
void zelSetup_LoadDefaults(zelQJ_FLASH_SETUP* record);

// Flash back end. 0 or the primitive's negative error code.
int zelFlash_Setup_get(zelQJ_FLASH_SETUP* record);
int zelFlash_Setup_set(zelQJ_FLASH_SETUP* record);
int zelFlash_Setup_save_item(zelQJ_FLASH_SETUP* record, int group);
void zelFlash_Setup_uninit();
