// The memory bounds of page scripts. The engine's own heap limit bounds its
// collected heap only; the arrays, strings and array buffers of a script hold
// most of their bytes beside it, and markup a script inserts becomes
// elements of the page. Both are measured here against bounds of their own.
#pragma once

#include <cstddef>

// allocatorBytesInUse: a cheap sign that the scripts' memory may have grown.
#include "toolkit/core/AllocatorUse.h"

struct JSContext;

// What the scripts of the browser's pages may hold together in the engine:
// its used collected heap and what its objects, strings and array buffers
// hold beside it.
constexpr size_t kScriptMemoryLimit = size_t{64} << 20;
// The markup the scripts may have put into their pages through innerHTML
// and still show, in page bytes: as much as one page.
constexpr size_t kInsertedMarkupLimit = size_t{2} << 20;

// Growth of the allocator (all threads) that makes the engine measure the
// scripts' memory at its next interrupt check.
constexpr size_t kScriptMemoryStep = size_t{8} << 20;

// The reasons printed after "script stopped: ".
constexpr const char* kScriptMemoryPassed = "memory above 64 MiB";
constexpr const char* kInsertedMarkupPassed = "inserted markup above 2 MiB";

// What the engine holds for the scripts now (walks its heap: called after
// a collection, not per allocation).
size_t scriptMemoryInUse(JSContext* cx);

