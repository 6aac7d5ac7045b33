// The session-description reader and the URL splitter over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "player/fuzz/FuzzStubs.h"
#include "player/net/SdpParser.h"
#include "player/net/Stream.h"

// Turns the bytes into one string for both parsers and aborts when a result breaks a rule: a true
// return must go with at least one media entry, and no checked field may outgrow the input beyond
// its allowance.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SdpDescription d;
  const bool ok = sdp_parse(text, d);
  if (ok != !d.media.empty()) abort();
  for (const SdpMedia& m : d.media) {
    if (m.control.size() > size || m.mime.size() > size + 6) abort();
  }
  const StreamUrlParts p = stream_splitUrl(text);
  if (p.port < 0 || p.port > 65535 || p.host.size() > size || p.path.empty()) abort();
  return 0;
}
