// What the update's files share inside browser/update/.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "browser/update/Update.h"
#include "toolkit/core/Geometry.h"
#include "webbase/text/String.h"

class _HTTPJob;

namespace update {

// The version file's URL is named by this setting row.
constexpr int kUpdateUrlRow = 16;
constexpr char kMagic[] = "qjnbox-update";
constexpr size_t kMagicLength = sizeof(kMagic) - 1;
constexpr int kLineMax = 255;
// A name's hash line ("; sha256 " + 64 digits + " " + name) must fit a line.
constexpr size_t kNameMax = 181;
constexpr int kMaxRedirects = 10;
constexpr char kUserAgent[] = "QjnboxUpdate/200912 (uCLinux; pnx8935)";

// Where the progress lines go: the text area (view coordinates, inclusive),
// the line height, the top of the current line, the end of the last black
// text, and the current request's seen-data flag and spinner phase.
struct ProgressArea {
  zelRect area;
  int lineHeight = 0;
  int lineTop = 0;
  int textEnd = 0;
  int seenData = 0;
  int spinner = 0;
};
ProgressArea& progressArea();
// Serialises the progress drawing between the screen and the worker.
std::mutex& progressLock();

// The text of a data event, or empty when none is shown.
std::string dataProgressText(bool first, long long received, long long contentLength);
// Name part of a "+ " line as shown: whole, or its last 20 characters.
std::string shownName(const std::string& name);

// A listed name that may become a path below the update folder: no empty,
// "." or ".." part ("/" and "\" separate), no control character, at most
// kNameMax bytes.
bool updateNameAllowed(const std::string& name);

// The version file worked through: version, listed names with their hashes.
struct ListedFile {
  std::string name;
  std::string sha256;  // 64 lower-case hex digits, empty when no line names it
};
struct VersionFile {
  bool magic = false;
  std::string version;
  std::vector<ListedFile> files;
};
VersionFile readVersionFile(const char* data, int length);

// Ed25519 with the box's key "/qjnbox/update.pub" (64 hex digits) over the
// whole version file; signature as 128 hex digits (blanks around allowed).
bool readPublicKey(unsigned char key[32]);
bool signatureValid(const unsigned char key[32], const char* data, size_t length, const std::string& signatureHex);
std::string sha256Hex(const char* data, size_t length);
bool hexToBytes(const std::string& hex, unsigned char* out, size_t n);

// The staging folder "update.new" below "/qjnbox" and the swap.
class UpdateFolder {
 public:
  UpdateFolder() = default;
  ~UpdateFolder();
  UpdateFolder(const UpdateFolder&) = delete;
  UpdateFolder& operator=(const UpdateFolder&) = delete;

  // Opens (or makes) "/qjnbox", removes a leftover "update.new" and makes a
  // fresh one. False on any failure.
  bool open();
  int staging() const { return m_nStaging; }
  // "update.new" takes the place of "update"; the old folder is removed.
  bool commit();
  // Removes "update.new" (after a failure or a cancel).
  void discard();

 private:
  int m_nBase = -1;
  int m_nStaging = -1;
};

// Removes name below dir and all it holds, following no link.
bool removeTreeAt(int dir, const char* name);

// What one request of the update ended with (the callback's user value).
struct UpdateRequest {
  zelHVIEWPORT vp = 0;
  _HTTPPackage* kept = nullptr;  // a complete 200 body, one reference held
  bool redirected = false;
  String location;
};

// The worker's work for the version file at versionUrl: the result of
// parseUpdateScript, or kUpdateNoResult when no version file came.
constexpr int kUpdateNoResult = -1;
int runUpdate(zelHVIEWPORT vp, const char* versionUrl);

// The running request, read and changed under one lock.
void setRunningRequest(_HTTPJob* job);
// Stops the running request, if any.
void stopRunningRequest();

}  // namespace update
