/*
 * Follows a companion index one fixed-size record per step and moves the data descriptor to the
 * offset named there. The reader remembers where the next record starts, so a partial read can be
 * rewound and retried, while a malformed record or an unreachable offset switches it off for good.
 */
#include "player/local/IndexFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

bool hexField(const char* text, int length, uint64_t& out) {
  out = 0;
  for (int i = 0; i < length; ++i) {
    const int c = tolower(static_cast<unsigned char>(text[i]));
    if (!isxdigit(c)) return false;
    out = out * 16 + static_cast<uint64_t>(isdigit(c) ? c - '0' : c - 'a' + 10);
  }
  return true;
}

void seekError() { printf("**** SEEK ERROR !! ****\n"); }

}  // namespace

bool media_parseIndexRecord(const char* t, MediaIndexRecord& out) {
  if (t[1] != ' ' || t[18] != ' ' || t[27] != ' ' || t[36] != '\n') return false;
  uint64_t offset = 0, first = 0, second = 0;
  // The fields go to locals first, so `out` keeps its old contents when one of them is bad.
  if (!hexField(t + 2, 16, offset) || !hexField(t + 19, 8, first) || !hexField(t + 28, 8, second)) return false;
  out.kind = t[0];
  out.offset = offset;
  out.first = static_cast<uint32_t>(first);
  out.second = static_cast<uint32_t>(second);
  return true;
}

MediaIndexReader::MediaIndexReader(int fd) : fd_(fd), on_(fd >= 0) {
  // Records are counted from where the caller left the descriptor; a failed lseek gives -1, which
  // becomes 0.
  if (on_) recordStart_ = std::max<int64_t>(0, lseek(fd_, 0, SEEK_CUR));
}

void MediaIndexReader::step(int input, int64_t& dataPosition) {
  if (!on_) return;
  char text[kIndexRecordSize];
  const ssize_t got = read(fd_, text, sizeof text);
  if (got <= 0) return;  // no further record yet
  if (got < kIndexRecordSize) {
    if (lseek(fd_, recordStart_, SEEK_SET) != recordStart_) {
      seekError();
      stop();
    }
    return;
  }
  MediaIndexRecord r;
  if (!media_parseIndexRecord(text, r)) {
    printf("Index record at %lld is malformed: index reading stopped\n", static_cast<long long>(recordStart_));
    stop();
    return;
  }
  recordStart_ += kIndexRecordSize;
  struct stat st {};
  const auto offset = static_cast<off_t>(r.offset);
  // An offset equal to the file size is accepted; the data read that follows then finds the end of
  // the file.
  if (fstat(input, &st) != 0 || offset < 0 || offset > st.st_size || lseek(input, offset, SEEK_SET) != offset) {
    // The data goes on from where it was; an index that misses is not
    // followed further.
    seekError();
    stop();
    return;
  }
  dataPosition = offset;
}
