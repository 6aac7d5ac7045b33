// The memory bounds of page scripts. The engine's own limit bounds its
// collected heap only; the arrays, strings, maps and array buffers of a
// script hold most of their bytes beside it, and markup a script inserts
// becomes elements of the page. Both are measured here against bounds of
// their own, each page's scripts on their own.
#pragma once

#include <jsapi.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <js/Vector.h>

#include <utility>

#include "browser/script/ScriptShares.h"

// What the scripts of one page (a document: the top page, a frame's, an
// inline frame's) may hold in the engine: its collected heap and what its
// objects, strings and array buffers hold beside it.
constexpr size_t kScriptMemoryLimit = size_t{64} << 20;
// What the scripts of all the pages shown together may hold: past it, the
// page whose scripts hold the most is ended.
constexpr size_t kScriptMemoryTotal = size_t{128} << 20;
// The markup the scripts of one page may have put into it through
// innerHTML and still show, in page bytes: as much as one page.
constexpr size_t kInsertedMarkupLimit = size_t{2} << 20;

// The reasons printed after "script stopped: ".
constexpr const char* kScriptMemoryPassed = "memory above 64 MiB";
constexpr const char* kScriptTotalPassed = "the pages' script memory above 128 MiB";
constexpr const char* kInsertedMarkupPassed = "inserted markup above 2 MiB";

// The engine's own count of the scripts' memory: the bytes of its collected
// heap and the bytes its cells hold beside it (array buffer contents, string
// characters, object slots and elements, map tables), which a collection
// gives back; for all its zones, or for one page's zone (each page's global
// has a zone of its own). Reading it is cheap; nothing is walked. Memory
// that young objects (the nursery's) hold beside the heap counts once they
// are moved out of the nursery.
class ScriptMemoryMeter {
 public:
  // Null when the engine cannot make it (no memory).
  static std::unique_ptr<ScriptMemoryMeter> make(JSContext* cx);
  // The counter of the zone of the realm cx is in, for inUse below; null
  // when the engine cannot make it.
  static JSObject* newZoneCounter(JSContext* cx);

  // Every zone.
  size_t inUse();
  // The zone of counter.
  size_t inUse(JSObject* counter);
  // What a walk of the whole heap through the engine's memory reporter
  // (JS::CollectRuntimeStats, which first moves the young objects out)
  // finds: for each zone but the shared atoms zone, what it holds (its
  // collected heap, the blocks its cells and its realms' scripts hold, what
  // its objects hold outside the heap, the machine code of its scripts
  // and regular expressions); and what the engine holds outside every such
  // zone, by kind (ScriptShares). What the engine's code pools hold free is
  // not counted, as the kernel gives those pages only once code is written
  // there.
  struct Walk {
    // Made with the engine's allocator, which fails with no exception.
    js::Vector<std::pair<JS::Zone*, size_t>, 0, js::SystemAllocPolicy> zones;
    ScriptShares::Parts outside{};
    // What the zone holds; nothing for a zone the walk did not find.
    size_t zone(JS::Zone* zone) const;
  };
  // Nothing when the walk could not be made (no memory).
  std::optional<Walk> walk();
  // Moves every young object out of the nursery first (a collection of the
  // meter's own small zone, which does that first).
  void moveYoung();

 private:
  ScriptMemoryMeter(JSContext* cx, JSObject* info, JS::PropertyKey gcBytes, JS::PropertyKey mallocBytes);
  size_t count(JS::HandleObject info, JS::HandleId name);
  size_t call(JS::HandleObject getter);

  JSContext* m_cx;
  JS::PersistentRootedObject m_info;
  JS::PersistentRooted<JS::PropertyKey> m_gcBytes, m_mallocBytes;
  // The engine-wide counters' getters, called without a look-up of their
  // names (inUse is read at the end of every run of a page's scripts).
  JS::PersistentRootedObject m_gcGetter, m_mallocGetter;
};
