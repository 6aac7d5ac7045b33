// The check a resumed download makes before it continues staged bytes. A
// resume first asks the server for the file's first kResumeOverlap bytes
// (a short transfer, stopped once they came) and compares them with the
// staged ones; then it asks (REST) for kResumeOverlap bytes before the
// staged end and compares what the server sends for them with the staged
// tail: only when both match are the bytes after them appended. Any
// difference (the file was replaced, even by one of the same size and time;
// the server took REST and sent from the file's start, or from elsewhere)
// means the staged bytes cannot be continued, and the file is fetched again
// from its start. The file's start is compared because that is where an
// edited or re-encoded media file differs first (its headers), even when
// its size and time stay. What it cannot see: a replacement of the same
// size and time that keeps both compared ranges and changes only bytes
// between them is continued, old bytes before the staged end and new ones
// after it. What a server says of a file (SIZE, MDTM) is only a hint beside
// this, so a server that answers neither is resumed, and checked, all the
// same.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int64_t kResumeOverlap = 4096;

class ResumeCheck {
 public:
  // Reads the staged bytes a resume of `staged` bytes overlaps, and the
  // file's first bytes (to tell a server that sent from the start). False
  // when no more than the overlap is staged or the bytes cannot be read:
  // the file is fetched from its start.
  bool prepare(const std::string& stagingPath, int64_t staged);
  // Reads the staged file's first kResumeOverlap bytes, for a transfer from
  // the file's start (restOffset() 0) that only compares them. False as
  // prepare().
  bool prepareHead(const std::string& stagingPath, int64_t staged);

  // Where the resumed transfer starts (REST).
  int64_t restOffset() const { return m_from; }

  // Takes the next `length` bytes the server sent: how many of them, from
  // the front, are the overlap's (compared, not to be written). After a
  // difference, all of them.
  size_t take(const char* data, size_t length);

  // Every overlapped byte came and matched: the rest continues the staged
  // bytes.
  bool held() const { return !m_differs && m_compared == m_tail.size(); }
  bool differs() const { return m_differs; }
  // Every byte of the overlap came: a difference is then known in full, and
  // the transfer need not go on.
  bool complete() const { return m_compared == m_tail.size(); }
  // What the server sent for the overlap was the file's own start: it took
  // REST and sent from the start all the same.
  bool sentFromStart() const { return m_differs && complete() && m_fromStart; }

 private:
  bool read(const std::string& stagingPath, int64_t staged, int64_t from);

  std::string m_tail;  // the staged bytes from m_from to their end
  std::string m_head;  // the staged file's first bytes, as many
  int64_t m_from = 0;
  size_t m_compared = 0;
  bool m_differs = false;
  bool m_fromStart = true;
};
