// One request of the script engine that alone would take the scripts past
// their memory bound is refused before a byte of it is touched. The engine
// builds a long string, an array buffer or a parser's stack in a single
// block and looks at nothing while it fills it, so measuring after a
// collection sees such a block only once it is all there (a string of
// 500 M two-byte characters is 1 GB before its script can be stopped).
//
// The engine's library reaches malloc, calloc and realloc through its own
// table of addresses; guardEngineAllocations points those entries at the
// guards, which pass every request on to the allocator the process uses
// (glibc's, or the sanitizer's in the test build) unless the calling thread
// runs a script and the request is larger than the room left. A refused
// request is the engine's ordinary "out of memory": the script gets its
// error, and the run is stopped at its next interrupt check.
#pragma once

#include <cstddef>

// Points the engine library's allocator entries at the guards (once; later
// calls answer the first result). False when the library or its entries
// were not found: the bound is then measured after collections only.
bool guardEngineAllocations();

// The most one request of the engine may take while a script runs: the
// bound less what the engine held at its last measure after a collection
// (garbage would lower it for a moment only). Requests below 1 MiB always
// pass; many requests together are bounded by the measures.
void setEngineAllocationRoom(size_t bytes);
size_t engineAllocationRoom();

// Called on the script's thread for every refused request (it must not
// allocate through the engine).
void setEngineAllocationRefused(void (*refused)());

// Requests of the engine on this thread are checked while a scope lives.
class EngineAllocationScope {
 public:
  EngineAllocationScope();
  ~EngineAllocationScope();
  EngineAllocationScope(const EngineAllocationScope&) = delete;
  EngineAllocationScope& operator=(const EngineAllocationScope&) = delete;
};
