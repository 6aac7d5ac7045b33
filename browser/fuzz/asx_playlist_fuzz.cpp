// The playlist reader and the name resolvers over arbitrary bytes: the
// first byte picks whether file references may play. Whatever is sent has a
// media link code and a text, at most once per playlist.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "browser/media/AsxPlaylist.h"
#include "browser/media/MediaFiles.h"

namespace {

void require(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool fileRefs = data[0] & 1;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  (void)tagAsxName2ID(text.data(), static_cast<long>(text.size()));
  (void)brIsAsx(text.c_str(), -1);
  (void)brgetMediaFileType(text.c_str());
  int sent = 0;
  const int result =
      readAsx(String(text.data(), 0, static_cast<long>(text.size())), fileRefs ? "file:///setup/a.asx" : "http://127.0.0.1/a.asx",
              fileRefs, [&](const char* play, long code) {
                require(play && *play);
                require((code >= 50 && code <= 56) || code == 60);
                require(code != 55 || fileRefs);
                ++sent;
              });
  require(result == 0 || result == -1);
  require(sent <= 1);
  return 0;
}
