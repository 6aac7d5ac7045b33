#include "browser/script/ScriptMemory.h"

#include <js/MemoryMetrics.h>
#include <malloc.h>

namespace {

size_t blockSize(const void* p) { return malloc_usable_size(const_cast<void*>(p)); }

}  // namespace

size_t scriptMemoryInUse(JSContext* cx) {
  JS::ServoSizes sizes;
  if (!JS::AddServoSizeOf(cx, blockSize, nullptr, &sizes)) return 0;
  return sizes.gcHeapUsed + sizes.mallocHeap + sizes.nonHeap;
}
