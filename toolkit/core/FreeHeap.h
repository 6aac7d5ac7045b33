// The C heap's free space: how much of it the box keeps for the next blocks
// and when the rest goes back to the kernel.
#pragma once

#include <cstddef>

// The free space the heap keeps at its top (the box's trim threshold), and
// the free space a left page may leave inside it before it is given back.
// Giving pages back costs system calls and every thread's TLB, and each
// page given back faults in again, cleared, for the next page's blocks:
// dear in a virtual machine, and a few megabytes are reused anyway.
inline constexpr size_t kHeapFreeKept = size_t{4} << 20;

// Gives the heap's free pages back to the kernel when more than
// kHeapFreeKept was freed since they were last given back; whether it did.
bool giveBackFreeHeap();
