// Big blocks written once, front to back (a received body, a decoded
// picture): faulting them in page by page costs more than filling them, so
// the kernel is asked for huge pages there.
#pragma once

#include <cstddef>

// Blocks from this size on are worth the hint.
constexpr size_t kHugePageWorthy = size_t{2} << 20;

// Only a hint, for the whole pages inside the block, and only for blocks of
// kHugePageWorthy bytes or more; where the kernel has no huge pages nothing
// changes.
void preferHugePages(void* data, size_t n);
