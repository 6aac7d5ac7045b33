// What the process's allocator has handed out, every thread's: a cheap
// measure of how much a piece of work took (the growth across it).
#pragma once

#include <cstddef>

size_t allocatorBytesInUse();
