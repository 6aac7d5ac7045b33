// Internals of the settings store shared by its back ends: row values as
// text, defaults, save groups, and the record the rows live in.
#pragma once
#include <mutex>
#include <string>

#include "toolkit/device/Setup.h"

// The record of the hardware record, or null before the initialisation.
zelQJ_FLASH_SETUP* setupRecord();

// Held by every read and write of the record's rows.
std::mutex& setupRowsLock();

// Held by every write of the settings file or the flash block, around the
// whole write; taken before the rows' lock, never inside it.
std::mutex& setupSaveLock();

// Copies the record under the rows' lock; false before the initialisation.
bool setupSnapshot(zelQJ_FLASH_SETUP* out);

// Points g_pSetupItemAddress at `record`'s text arrays (null: clears them).
void setupBindRecord(zelQJ_FLASH_SETUP* record);

// A row's default text.
const char* setupRowDefault(int row);

// A row's value as text: addresses dotted, netmode decimal, text as stored.
std::string setupRowText(const zelQJ_FLASH_SETUP& record, int row);

// Sets a row from text: addresses with inet_addr, netmode with strtol, text
// cut to the row's size - 1.
void setupRowSetText(zelQJ_FLASH_SETUP* record, int row, const char* text);

// The rows of a save group, [first, last]; false for no such group.
bool setupGroupRows(int group, int* first, int* last);

// Rows whose values are secrets: never printed.
bool setupRowIsSecret(int row);

// File back end save of `record`: rewrites the settings file (1 saved, 0
// failed). The caller holds setupSaveLock().
int setupSaveFile(const zelQJ_FLASH_SETUP& record);
