// What a server says of the version of a file (its answers to SIZE and
// MDTM, each when it gives one), kept beside the staging file while it is
// filled. These are hints: a resume goes on only where the bytes it
// overlaps match the staged ones (ResumeCheck.h), whatever the server
// answers; a size or time that the server names now and that differs from
// the kept one only spares that check's transfer, the file being fetched
// from its start at once. A kept version also marks the staging file as one
// this box started: a staging file without one, or with one that does not
// read back, is fetched from its start.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

class _ftpClient;

struct FileVersion {
  std::optional<int64_t> size;  // none when the server named none
  std::string modified;         // MDTM's "YYYYMMDDhhmmss", with any fraction; empty when none

  bool operator==(const FileVersion& o) const { return size == o.size && modified == o.modified; }
  bool operator!=(const FileVersion& o) const { return !(*this == o); }
  // Whether both name a size, or both a time, and they differ.
  bool differsFrom(const FileVersion& o) const;
};

// What the server says of `remotePath`: each of SIZE and MDTM that it
// answers with a value of its form.
FileVersion askFileVersion(_ftpClient& c, const std::string& remotePath);

// The version a kept text's two values name, each either "-" (not named)
// or of its form (a size of at most 18 digits, a time of 14 digits and
// perhaps a fraction); none when either is neither.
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
