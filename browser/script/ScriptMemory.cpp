#include "browser/script/ScriptMemory.h"

#include <js/GCAPI.h>
#include <js/MemoryMetrics.h>
#include <jsfriendapi.h>
#include <malloc.h>
#include <js/GlobalObject.h>
#include <js/PropertyAndElement.h>


namespace {

const JSClass kMeterGlobalClass = {"meter", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr,
                                   nullptr};

size_t usableSize(const void* block) { return block ? malloc_usable_size(const_cast<void*>(block)) : 0; }

// The engine's memory reporter's figures, with nothing of the box's own
// beside each zone or realm; each zone's and realm's figures name their
// zone.
class HeldStats : public JS::RuntimeStats {
 public:
  HeldStats() : JS::RuntimeStats(usableSize) {}
  void initExtraRealmStats(JS::Realm* realm, JS::RealmStats* stats, const JS::AutoRequireNoGC&) override {
    stats->extra = js::GetRealmZone(realm);
  }
  void initExtraZoneStats(JS::Zone* zone, JS::ZoneStats* stats, const JS::AutoRequireNoGC&) override {
    stats->extra = zone;
  }
};

// The reporter's own sums, of one zone's or realm's figures: its code pools'
// free space left out (the kernel gives those pages only once code is
// written there).
template <class Stats>
size_t held(Stats& stats) {
  JS::ServoSizes sizes;
  // The figures of one zone or realm sum as the totals' do.
  stats.isTotals = true;
  stats.addToServoSizes(&sizes);
  stats.isTotals = false;
  return sizes.gcHeapUsed + sizes.gcHeapUnused + sizes.gcHeapAdmin + sizes.mallocHeap + sizes.nonHeap;
}

size_t zoneHeld(JS::ZoneStats& zone) { return held(zone) - zone.code.unused; }

}  // namespace

std::unique_ptr<ScriptMemoryMeter> ScriptMemoryMeter::make(JSContext* cx) {
  JS::RealmOptions options;
  JS::RootedObject global(cx,
                          JS_NewGlobalObject(cx, &kMeterGlobalClass, nullptr, JS::DontFireOnNewGlobalHook, options));
  if (!global) return nullptr;
  JSAutoRealm realm(cx, global);
  JS::RootedObject info(cx, js::gc::NewMemoryInfoObject(cx));
  if (!info) return nullptr;
  // The counters' names as the engine's own keys, made once: a page's count
  // is read before each call of its scripts into the box, and a name given
  // as text is looked up in the engine's table of names at every read.
  JSString* gcBytes = JS_AtomizeAndPinString(cx, "gcBytes");
  JSString* mallocBytes = JS_AtomizeAndPinString(cx, "mallocBytes");
  if (!gcBytes || !mallocBytes) return nullptr;
  // The collection of one zone alone that moveYoung and the pages' counts
  // ask for (the engine collects every zone each time otherwise).
  JS_SetGCParameter(cx, JSGC_PER_ZONE_GC_ENABLED, 1);
  std::unique_ptr<ScriptMemoryMeter> meter(new ScriptMemoryMeter(
      cx, info, JS::PropertyKey::fromPinnedString(gcBytes), JS::PropertyKey::fromPinnedString(mallocBytes)));
  JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> gc(cx), malloc(cx);
  if (!JS_GetOwnPropertyDescriptorById(cx, info, meter->m_gcBytes, &gc) || gc.isNothing() || !gc->getter() ||
      !JS_GetOwnPropertyDescriptorById(cx, info, meter->m_mallocBytes, &malloc) || malloc.isNothing() ||
      !malloc->getter())
    return nullptr;
  meter->m_gcGetter = gc->getter();
  meter->m_mallocGetter = malloc->getter();
  return meter;
}

JSObject* ScriptMemoryMeter::newZoneCounter(JSContext* cx) {
  // The engine's info object reads the zone of the realm its getters are
  // called in: one made in the page's realm and read there counts that
  // page's zone.
  JS::RootedObject info(cx, js::gc::NewMemoryInfoObject(cx));
  JS::RootedValue zone(cx);
  if (!info || !JS_GetProperty(cx, info, "zone", &zone) || !zone.isObject()) return nullptr;
  return &zone.toObject();
}

ScriptMemoryMeter::ScriptMemoryMeter(JSContext* cx, JSObject* info, JS::PropertyKey gcBytes, JS::PropertyKey mallocBytes)
    : m_cx(cx),
      m_info(cx, info),
      m_gcBytes(cx, gcBytes),
      m_mallocBytes(cx, mallocBytes),
      m_gcGetter(cx),
      m_mallocGetter(cx) {}

size_t ScriptMemoryMeter::count(JS::HandleObject info, JS::HandleId name) {
  JS::RootedValue bytes(m_cx);
  if (!JS_GetPropertyById(m_cx, info, name, &bytes) || !bytes.isNumber()) {
    JS_ClearPendingException(m_cx);
    return 0;
  }
  return static_cast<size_t>(bytes.toNumber());
}

size_t ScriptMemoryMeter::inUse() {
  JSAutoRealm realm(m_cx, m_info);
  // The getters read the engine's counters of every zone.
  return call(m_gcGetter) + call(m_mallocGetter);
}

size_t ScriptMemoryMeter::call(JS::HandleObject getter) {
  JS::RootedValue fun(m_cx, JS::ObjectValue(*getter)), bytes(m_cx);
  if (!JS::Call(m_cx, m_info, fun, JS::HandleValueArray::empty(), &bytes) || !bytes.isNumber()) {
    JS_ClearPendingException(m_cx);
    return 0;
  }
  return static_cast<size_t>(bytes.toNumber());
}

size_t ScriptMemoryMeter::inUse(JSObject* counter) {
  // The zone's collected heap is read directly; what its cells hold beside
  // it only through the counter.
  const size_t heap = static_cast<size_t>(js::GetGCHeapUsageForObjectZone(counter));
  JS::RootedObject zone(m_cx, counter);
  JSAutoRealm realm(m_cx, zone);
  return heap + count(zone, m_mallocBytes);
}

size_t ScriptMemoryMeter::Walk::zone(JS::Zone* zone) const {
  for (const auto& [z, bytes] : zones)
    if (z == zone) return bytes;
  return 0;
}

std::optional<ScriptMemoryMeter::Walk> ScriptMemoryMeter::walk() {
  // Anonymised, the reporter walks the heap at about the cost of
  // JS::AddServoSizeOf: it hashes no string's characters.
  HeldStats stats;
  if (!JS::CollectRuntimeStats(m_cx, &stats, nullptr, true)) return std::nullopt;
  Walk walk;
  for (JS::ZoneStats& zone : stats.zoneStatsVector) {
    auto* z = static_cast<JS::Zone*>(zone.extra);
    if (JS::IsAtomsZone(z))
      walk.outside[ScriptShares::kNames] += zoneHeld(zone);
    else if (!walk.zones.emplaceBack(z, zoneHeld(zone)))
      return std::nullopt;
  }
  for (JS::RealmStats& realm : stats.realmStatsVector) {
    auto* z = static_cast<JS::Zone*>(realm.extra);
    for (auto& [zone, bytes] : walk.zones)
      if (zone == z) bytes += held(realm);
  }
  // What the runtime holds for all zones: the code it shares (bytecode,
  // sources and the caches of their texts), the atoms' table, and its
  // working memory (the compiler's, the young objects' buffers).
  const JS::RuntimeSizes& runtime = stats.runtime;
  JS::ServoSizes sources;
  runtime.scriptSourceInfo.addToServoSizes(&sources);
  const size_t code = runtime.scriptData + runtime.sharedImmutableStringsCache + runtime.uncompressedSourceCache +
                      sources.mallocHeap;
  JS::ServoSizes all;
  runtime.addToServoSizes(&all);
  walk.outside[ScriptShares::kCode] = code;
  walk.outside[ScriptShares::kNames] += runtime.atomsTable + runtime.atomsMarkBitmaps;
  const size_t named = code + runtime.atomsTable + runtime.atomsMarkBitmaps;
  walk.outside[ScriptShares::kOther] = all.mallocHeap > named ? all.mallocHeap - named : 0;
  return walk;
}

void ScriptMemoryMeter::moveYoung() {
  JS::PrepareZoneForGC(m_cx, JS::GetObjectZone(m_info));
  JS::NonIncrementalGC(m_cx, JS::GCOptions::Normal, JS::GCReason::API);
}
