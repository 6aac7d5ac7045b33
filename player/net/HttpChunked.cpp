#include "player/net/HttpChunked.h"

#include <cstring>

namespace {
// A chunk of up to 2^60 bytes: more digits could only overflow the count.
constexpr int kMaxSizeDigits = 15;
// A size line with its extensions, a trailer line, and all trailer lines.
constexpr size_t kMaxLine = 4096;
constexpr size_t kMaxTrailer = 64 * 1024;

int hexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool HttpChunkedBody::fail(const char* why) {
  state_ = State::kFailed;
  error_ = why;
  return false;
}

bool HttpChunkedBody::sizeByte(uint8_t c) {
  const int v = hexValue(c);
  if (v >= 0) {
    if (++digits_ > kMaxSizeDigits) return fail("chunk size too large");
    left_ = left_ << 4 | static_cast<uint64_t>(v);
    ++lineBytes_;
    return true;
  }
  if (digits_ == 0) return fail("chunk size line without a size");
  state_ = State::kSizeRest;
  return sizeRestByte(c);
}

// After the size: blanks and extensions up to the line end.
bool HttpChunkedBody::sizeRestByte(uint8_t c) {
  if (++lineBytes_ > kMaxLine) return fail("chunk size line too long");
  if (c != '\n') return true;
  digits_ = 0;
  lineBytes_ = 0;
  state_ = left_ == 0 ? State::kTrailer : State::kData;
  return true;
}

// The line end after a chunk's data; a bare LF is taken as well.
bool HttpChunkedBody::dataEndByte(uint8_t c) {
  if (c == '\r' && lineBytes_ == 0) {
    lineBytes_ = 1;
    return true;
  }
  if (c != '\n') return fail("chunk not followed by a line end");
  lineBytes_ = 0;
  state_ = State::kSize;
  return true;
}

// Trailer lines up to the empty one that ends the body.
bool HttpChunkedBody::trailerByte(uint8_t c) {
  if (++trailerBytes_ > kMaxTrailer) return fail("chunked trailer too long");
  if (c == '\n') {
    if (lineBytes_ == 0) state_ = State::kDone;
    lineBytes_ = 0;
    return true;
  }
  if (c != '\r' && ++lineBytes_ > kMaxLine) return fail("chunked trailer line too long");
  return true;
}

int HttpChunkedBody::decode(uint8_t* data, int length) {
  if (state_ == State::kFailed) return -1;
  int out = 0;
  int at = 0;
  while (at < length && state_ != State::kDone) {
    if (state_ == State::kData) {
      const uint64_t room = static_cast<uint64_t>(length - at);
      const int n = static_cast<int>(left_ < room ? left_ : room);
      memmove(data + out, data + at, static_cast<size_t>(n));
      out += n;
      at += n;
      left_ -= static_cast<uint64_t>(n);
      if (left_ == 0) state_ = State::kDataEnd;
      continue;
    }
    const uint8_t c = data[at++];
    bool ok = true;
    switch (state_) {
      case State::kSize: ok = sizeByte(c); break;
      case State::kSizeRest: ok = sizeRestByte(c); break;
      case State::kDataEnd: ok = dataEndByte(c); break;
      case State::kTrailer: ok = trailerByte(c); break;
      default: break;
    }
    if (!ok) return -1;
  }
  return out;
}
