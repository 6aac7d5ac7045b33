// Which version of a server's file the bytes of a staging file belong to:
// its size and modification time as the server gives them (SIZE and MDTM),
// kept beside the staging file while it is filled. A cut download resumes
// only onto bytes of the version the server has now; anything else (another
// version, a server that names none, a version never kept) is fetched from
// its start, so a staging file never holds bytes of two versions.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

class _ftpClient;

struct FileVersion {
  int64_t size = 0;
  std::string modified;  // MDTM's "YYYYMMDDhhmmss", with any fraction

  bool operator==(const FileVersion& o) const { return size == o.size && modified == o.modified; }
  bool operator!=(const FileVersion& o) const { return !(*this == o); }
};

// The version of `remotePath` on the server; none when it does not answer
// both commands with a value of their form.
std::optional<FileVersion> askFileVersion(_ftpClient& c, const std::string& remotePath);

// The version the values of SIZE and MDTM name; none when either is not of
// its form (a size of at most 18 digits, a time of 14 digits and perhaps a
// fraction).
std::optional<FileVersion> fileVersionOf(const std::string& size, const std::string& modified);

// Where the version of the staging file `stagingPath` is kept: its name
// and ".ver" (as the staging file's, a name no listed entry can have).
std::string versionFilePath(const std::string& stagingPath);

// The kept version; none when there is none or it does not read back.
std::optional<FileVersion> keptFileVersion(const std::string& stagingPath);

// Empties the staging file for a download from the file's start and keeps
// `version` for it (none: nothing kept, so nothing will be resumed). The
// old version goes first and the new one is kept only once the staging file
// is empty, so that a kill at any point leaves no version beside bytes of
// another.
void restartStaging(const std::string& stagingPath, const std::optional<FileVersion>& version);

// Removes the staging file and its version.
void removeStaging(const std::string& stagingPath);
