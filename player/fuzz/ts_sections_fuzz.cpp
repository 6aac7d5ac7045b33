// The service-information search over arbitrary transport-stream bytes.
#include <cstddef>
#include <cstdint>

#include "player/local/TsSections.h"

// Feeds the whole input as one chunk, then walks the services and names each stream type; the
// results are dropped, so only a crash shows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TsSectionSearch search;
  search.feed(data, size);
  for (const TsService& s : search.services()) {
    for (const TsElementary& e : s.streams) {
      TsSectionSearch::videoName(e.streamType);
      TsSectionSearch::audioName(e.streamType);
    }
  }
  search.pesList();
  return 0;
}
