// The body of an HTTP answer sent with "Transfer-Encoding: chunked": each
// chunk is a hexadecimal size line, that many bytes and a line end; a chunk
// of size 0 and the trailer lines after it end the body. Decoded as the
// bytes arrive, in whatever pieces the connection hands out.
#pragma once
#include <cstdint>
#include <string>

class HttpChunkedBody {
 public:
  // Decodes the `length` received bytes at `data` in place: the body bytes
  // they carry are moved to the front of `data` (a body byte is never
  // written ahead of where it was read). Returns the number of body bytes,
  // -1 once the framing is not understood (then `error()` says why).
  // Bytes after the end of the body are ignored.
  int decode(uint8_t* data, int length);

  // The chunk of size 0 and its trailer have been read.
  bool done() const { return state_ == State::kDone; }
  const std::string& error() const { return error_; }

 private:
  enum class State { kSize, kSizeRest, kData, kDataEnd, kTrailer, kDone, kFailed };

  bool sizeByte(uint8_t c);
  bool sizeRestByte(uint8_t c);
  bool dataEndByte(uint8_t c);
  bool trailerByte(uint8_t c);
  bool fail(const char* why);

  State state_ = State::kSize;
  uint64_t left_ = 0;     // bytes of the current chunk still to come
  int digits_ = 0;        // hexadecimal digits of the size line so far
  size_t lineBytes_ = 0;  // bytes of the current size or trailer line
  size_t trailerBytes_ = 0;
  std::string error_;
};
