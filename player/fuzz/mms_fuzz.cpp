// The readers of what an MMS server sends, over any bytes: the header phase
// (header packets, command messages, pings), the ASF header walk over what
// it collected and over the raw input, and media packet reads until a read
// fails or the stream ends. Nothing may read or write out of bounds; every
// packet handed over fits its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "player/net/AsfHeader.h"
#include "player/net/MmsServerUnit.h"

namespace {

class MemoryLink : public mms::ServerLink {
 public:
  MemoryLink(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool readExact(uint8_t* out, size_t n) override {
    if (n > size_ - offset_) return false;
    for (size_t i = 0; i < n; ++i) out[i] = data_[offset_ + i];
    offset_ += n;
    return true;
  }
  void answerPing() override {}

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first bytes choose the header buffer's size and the packet length.
  const size_t capacity = static_cast<size_t>(data[0]) * 16;
  const size_t packetLength = static_cast<size_t>(data[1]) * 16;
  data += 2;
  size -= 2;

  mms::walkAsfHeader(data, size);

  MemoryLink link(data, size);
  std::vector<uint8_t> header(capacity);
  const size_t length = mms::readAsfHeader(link, header.data(), capacity);
  if (length > capacity) abort();
  mms::walkAsfHeader(header.data(), length);

  std::vector<uint8_t> buffer(2048);
  for (int i = 0; i < 64; ++i) {
    int64_t location = -1;
    const int n = mms::readMediaPacket(link, buffer.data(), buffer.size(), packetLength, &location);
    if (n > static_cast<int>(buffer.size())) abort();
    if (n == mms::kMmsEndOfStream || n == mms::kMmsReadFailed) break;
  }
  return 0;
}
