/*
 * Redirects the allocator entries of the loaded libmozjs so that its large requests can be turned
 * down while a script runs. guardEngineAllocations looks up the real functions, then has
 * dl_iterate_phdr hand loaded objects to patchLibrary until one matches; that reads the object's
 * tables and stores guard addresses over the matching entries. From then on a guard first asks
 * refuse, which weighs the thread's scope count and the shared room, and forwards what passes. The
 * real pointers must be set before the first entry is patched, since a guard may be called as soon
 * as its address is stored.
 */
#include "browser/script/EngineAllocations.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);

MallocFn g_malloc = nullptr;
CallocFn g_calloc = nullptr;
ReallocFn g_realloc = nullptr;

// SIZE_MAX stands for no limit: no request exceeds it, so nothing is refused until a room is set.
std::atomic<size_t> g_room{SIZE_MAX};
std::atomic<void (*)()> g_refused{nullptr};
// A count, not a flag, so nested scopes keep the checks on until the outermost one ends.
thread_local int t_scopes = 0;

// Requests below this always pass: the engine's small blocks (its own
// bookkeeping among them, which it cannot do without) are bounded by the
// measures after collections.
constexpr size_t kCheckedFrom = size_t{1} << 20;

// A request equal to the room passes. With a room of 0, 1048575 bytes still pass and 1048576 are
// refused.
bool refuse(size_t bytes) {
  if (t_scopes == 0 || bytes < kCheckedFrom || bytes <= g_room.load(std::memory_order_relaxed)) return false;
  if (void (*refused)() = g_refused.load()) refused();
  // Set after the callback, which could otherwise leave another errno behind.
  errno = ENOMEM;
  return true;
}

void* guardedMalloc(size_t bytes) { return refuse(bytes) ? nullptr : g_malloc(bytes); }

void* guardedCalloc(size_t count, size_t size) {
  size_t bytes = 0;
  // An overflowing product counts as the largest size, so any room below SIZE_MAX refuses it;
  // otherwise the real calloc gets the untouched factors and fails by itself.
  if (__builtin_mul_overflow(count, size, &bytes)) bytes = SIZE_MAX;
  return refuse(bytes) ? nullptr : g_calloc(count, size);
}

// A refused growth leaves the block as it was, as realloc's failure does.
void* guardedRealloc(void* block, size_t bytes) { return refuse(bytes) ? nullptr : g_realloc(block, bytes); }

#if defined(__x86_64__)
constexpr uint32_t kGlobDat = R_X86_64_GLOB_DAT;
constexpr uint32_t kJumpSlot = R_X86_64_JUMP_SLOT;
#elif defined(__aarch64__)
constexpr uint32_t kGlobDat = R_AARCH64_GLOB_DAT;
constexpr uint32_t kJumpSlot = R_AARCH64_JUMP_SLOT;
#else
constexpr uint32_t kGlobDat = 0;
constexpr uint32_t kJumpSlot = 0;
#endif

void* guardFor(const char* name) {
  if (std::strcmp(name, "malloc") == 0) return reinterpret_cast<void*>(&guardedMalloc);
  if (std::strcmp(name, "calloc") == 0) return reinterpret_cast<void*>(&guardedCalloc);
  if (std::strcmp(name, "realloc") == 0) return reinterpret_cast<void*>(&guardedRealloc);
  return nullptr;
}

// The loaded library's tables: the dynamic linker has usually turned the
// addresses in its dynamic section into absolute ones; where not, they are
// offsets from the load address.
struct Tables {
  ElfW(Addr) base = 0;
  const ElfW(Sym)* symbols = nullptr;
  const char* names = nullptr;
  const ElfW(Rela)* relocs[2] = {nullptr, nullptr};
  size_t relocBytes[2] = {0, 0};
  ElfW(Addr) relroStart = 0, relroEnd = 0;

  // With base 0x7000, 0x200 becomes 0x7200, while 0x7200 stays as it is.
  ElfW(Addr) at(ElfW(Addr) value) const { return value < base ? value + base : value; }
};

bool readTables(const dl_phdr_info* info, Tables& t) {
  t.base = info->dlpi_addr;
  const ElfW(Dyn)* dynamic = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_DYNAMIC) dynamic = reinterpret_cast<const ElfW(Dyn)*>(t.base + ph.p_vaddr);
    if (ph.p_type == PT_GNU_RELRO) {
      t.relroStart = t.base + ph.p_vaddr;
      t.relroEnd = t.relroStart + ph.p_memsz;
    }
  }
  if (!dynamic) return false;
  for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
    switch (d->d_tag) {
      case DT_SYMTAB: t.symbols = reinterpret_cast<const ElfW(Sym)*>(t.at(d->d_un.d_ptr)); break;
      case DT_STRTAB: t.names = reinterpret_cast<const char*>(t.at(d->d_un.d_ptr)); break;
      case DT_RELA: t.relocs[0] = reinterpret_cast<const ElfW(Rela)*>(t.at(d->d_un.d_ptr)); break;
      case DT_RELASZ: t.relocBytes[0] = d->d_un.d_val; break;
      case DT_JMPREL: t.relocs[1] = reinterpret_cast<const ElfW(Rela)*>(t.at(d->d_un.d_ptr)); break;
      case DT_PLTRELSZ: t.relocBytes[1] = d->d_un.d_val; break;
      default: break;
    }
  }
  // Relocation tables may be missing; patchLibrary skips a null one.
  return t.symbols && t.names;
}

// Writes one entry; a read-only (RELRO) page is opened for the write only.
bool patch(const Tables& t, ElfW(Addr) slot, void* value) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // mprotect needs a page-aligned address: with 4096-byte pages, slot 0x5018 gives 0x5000.
  const uintptr_t first = slot & ~(page - 1);
  const bool relro = slot >= t.relroStart && slot < t.relroEnd;
  if (relro && mprotect(reinterpret_cast<void*>(first), page, PROT_READ | PROT_WRITE) != 0) return false;
  // Atomic, so a thread calling through the entry meanwhile reads either the old or the new
  // address whole.
  __atomic_store_n(reinterpret_cast<void**>(slot), value, __ATOMIC_SEQ_CST);
  if (relro) mprotect(reinterpret_cast<void*>(first), page, PROT_READ);
  return true;
}

int patchLibrary(dl_phdr_info* info, size_t, void* done) {
  // Returning 0 continues the walk over the loaded objects; 1 ends it at the first match, even
  // when its tables can't be read.
  if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libmozjs")) return 0;
  Tables t;
  if (!readTables(info, t)) return 1;
  int patched = 0;
  for (int k = 0; k < 2; ++k) {
    if (!t.relocs[k]) continue;
    const size_t count = t.relocBytes[k] / sizeof(ElfW(Rela));
    for (size_t i = 0; i < count; ++i) {
      const ElfW(Rela)& r = t.relocs[k][i];
      const auto type = static_cast<uint32_t>(ELF64_R_TYPE(r.r_info));
      // On other architectures both constants are 0, which would match empty relocations; the test
      // for 0 keeps those from being patched.
      if (type == 0 || (type != kGlobDat && type != kJumpSlot)) continue;
      void* guard = guardFor(t.names + t.symbols[ELF64_R_SYM(r.r_info)].st_name);
      if (guard && patch(t, t.base + r.r_offset, guard)) ++patched;
    }
  }
  *static_cast<bool*>(done) = patched > 0;
  return 1;
}

}  // namespace

bool guardEngineAllocations() {
  static std::once_flag once;
  static bool guarded = false;
  // Concurrent first callers wait here until patching has finished, so each reads the final
  // result.
  std::call_once(once, [] {
    // The allocator every other part of the process uses.
    g_malloc = reinterpret_cast<MallocFn>(dlsym(RTLD_DEFAULT, "malloc"));
    g_calloc = reinterpret_cast<CallocFn>(dlsym(RTLD_DEFAULT, "calloc"));
    g_realloc = reinterpret_cast<ReallocFn>(dlsym(RTLD_DEFAULT, "realloc"));
    // Leaves the result false with nothing patched, and later calls don't try again.
    if (!g_malloc || !g_calloc || !g_realloc) return;
    dl_iterate_phdr(patchLibrary, &guarded);
  });
  return guarded;
}

void setEngineAllocationRoom(size_t bytes) { g_room.store(bytes); }
size_t engineAllocationRoom() { return g_room.load(); }

void setEngineAllocationRefused(void (*refused)()) { g_refused.store(refused); }

EngineAllocationScope::EngineAllocationScope() { ++t_scopes; }
EngineAllocationScope::~EngineAllocationScope() { --t_scopes; }
