// The C heap's free space: how much of it the box keeps for the next blocks
// and when the rest goes back to the kernel.
#pragma once

#include <cstddef>

// The free space the heap keeps at its top (the box's trim threshold), and
// the blocks a left page may leave free inside it before they are given
// back. Giving pages back costs system calls and every thread's TLB, and
// each page given back faults in again, cleared, for the next page's
// blocks: dear in a virtual machine, and a few megabytes are reused anyway.
inline constexpr size_t kHeapFreeKept = size_t{4} << 20;

// Notes the heap's bytes in use before a page goes and frees its blocks.
void noteHeapInUse();

// Gives the heap's free pages back to the kernel when its bytes in use fell
// by more than kHeapFreeKept since the last note (what went, less what
// came since); whether it did.
bool giveBackFreedHeap();
