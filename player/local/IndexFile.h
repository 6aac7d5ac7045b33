// The index that may accompany a local transport stream: fixed 37-byte text
// records, each naming the file offset of a piece of the data. The feeder
// follows it, one record per buffer, while a descriptor is handed in.
#pragma once
#include <cstdint>

constexpr int kIndexRecordSize = 37;

struct MediaIndexRecord {
  char kind = 0;
  uint64_t offset = 0;
  uint32_t first = 0, second = 0;
};

// Parses one record "%c %016llx %08lx %08lx\n"; false when it is malformed.
bool media_parseIndexRecord(const char* text, MediaIndexRecord& out);

class MediaIndexReader {
 public:
  // `fd` stays the caller's: it is read here, never opened or closed.
  explicit MediaIndexReader(int fd);
  // Before a data read: takes the next record and seeks `input` to the
  // offset it names, which becomes `dataPosition`. A record read short (the
  // index is still being written) is read again whole on a later pass.
  void step(int input, int64_t& dataPosition);
  bool active() const { return on_; }

 private:
  void stop() { on_ = false; }
  int fd_;
  bool on_;
  int64_t recordStart_ = 0;
};
