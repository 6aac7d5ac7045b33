// The memory bounds of page scripts. The engine's own limit bounds its
// collected heap only; the arrays, strings, maps and array buffers of a
// script hold most of their bytes beside it, and markup a script inserts
// becomes elements of the page. Both are measured here against bounds of
// their own.
#pragma once

#include <jsapi.h>

#include <cstddef>
#include <memory>

// What the scripts of the browser's pages may hold together in the engine:
// its collected heap and what its objects, strings and array buffers hold
// beside it.
constexpr size_t kScriptMemoryLimit = size_t{64} << 20;
// The markup the scripts may have put into their pages through innerHTML
// and still show, in page bytes: as much as one page.
constexpr size_t kInsertedMarkupLimit = size_t{2} << 20;

// The reasons printed after "script stopped: ".
constexpr const char* kScriptMemoryPassed = "memory above 64 MiB";
constexpr const char* kInsertedMarkupPassed = "inserted markup above 2 MiB";

// The engine's own count of the scripts' memory: the bytes of its collected
// heap and the bytes its cells hold beside it (array buffer contents, string
// characters, object slots and elements, map tables), which a collection
// gives back. Reading it is cheap; nothing is walked. Memory that young
// objects (the nursery's) hold beside the heap counts once they are moved
// out of the nursery.
class ScriptMemoryMeter {
 public:
  // Null when the engine cannot make it (no memory).
  static std::unique_ptr<ScriptMemoryMeter> make(JSContext* cx);

  size_t inUse();
  // After every young object is moved out of the nursery (a collection of
  // the meter's own small zone, which does that first).
  size_t inUseWithYoung();

 private:
  ScriptMemoryMeter(JSContext* cx, JSObject* info);
  size_t count(const char* name);

  JSContext* m_cx;
  JS::PersistentRootedObject m_info;
};
