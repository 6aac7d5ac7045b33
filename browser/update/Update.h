// The firmware update: a confirmation, then a progress screen over the
// browser area whose worker thread fetches the signed version file named by
// setting row 16 "updateurl" and every file it lists, checks each against
// its SHA-256 line and leaves them, with the version file as "qjn_sh.txt",
// in "/qjnbox/update" for the next start to install. The files go into
// "/qjnbox/update.new" first, which then takes the place of "update" whole.
#pragma once

#include <atomic>
#include <cstddef>

#include "toolkit/draw/ViewPort.h"
#include "webbase/net/HTTPPackage.h"
#include "webbase/text/Buffer.h"

// What the screen and the worker are doing.
enum UpdateState : int {
  kUpdateIdle = 0,       // no update: the screen closes or the worker ended
  kUpdateOpen = 1,       // the screen is open, the worker has not started
  kUpdateScript = 2,     // the version file is being fetched
  kUpdateComplete = 3,   // the last request ended complete with status 200
  kUpdateFailed = 4,     // the last request failed
  kUpdateParsing = 5,    // the version file is being worked through
  kUpdateFile = 6,       // a listed file (or the signature) is being fetched
};

extern std::atomic<int> g_nUpdateState;
// 1 after CANCEL (or exit) during a request.
extern std::atomic<int> g_fUpdateCancel;
// The listed file being fetched; null while the version file is.
extern const char* g_pszCurDownloadFile;

// Result of parseUpdateScript.
enum : int { kUpdateOk = 0, kUpdateFail = 1, kUpdateBroken = 2 };

// The whole update on the browser thread; returns when its screen closed.
int Update();
// The installed version ("/qjnbox/qjn_sh.txt"), or null.
const char* readInstalledVersion();
// The worker; vp draws into the progress text area.
int updateThread(void* vp);
// The callback of every update request (user: the request's own record).
void updateHTTPCallBack(void* user, _HTTPPackage* package);
// Checks, fetches and writes what the version file lists: kUpdateOk,
// kUpdateFail or kUpdateBroken.
int parseUpdateScript(zelHVIEWPORT vp, const _Buffer* data, int length, const char* url);
// Reads the next meaningful line (comments, blank lines and line ends passed
// over; at most 255 characters) into line (256 bytes); returns the position
// after it. At the end of the data line is empty. remaining counts down.
const char* getUpdateLine(const char* data, int* remaining, char* line);

// Cuts name at its separators ("/", "\") and opens or makes each folder
// below the folder `base` without following links; returns the file-name
// part (inside name) and sets *folder to the descriptor of its folder (the
// caller closes it), or null when a part is refused or cannot be made.
char* makeUpdatePath(int base, char* name, int* folder);
// Creates name below `base` (never over an existing file or link), writes
// data whole and fsyncs it: 0 written, 1 failed.
int writeUpdateFile(zelHVIEWPORT vp, int base, const char* data, size_t length, const char* name);

// One progress text: (0, 0) on a new line, (-1, -1) appended to the current
// line in place of the previous appended text, else at (x, y). Also printed
// on standard output.
void printUpdateLine(zelHVIEWPORT vp, const char* text, int x, int y);
// The waiting mark at the right of the current line.
void drawUpdateSpinner(zelHVIEWPORT vp, const char* symbol);
