// Every call of the engine into the box (a native function, a getter or
// setter, a resolve hook) goes through guarded<f>. The engine's frames have
// no unwind data: an allocation the box cannot make inside such a call must
// not unwind through them. It becomes the engine's own "out of memory"
// error instead, which the script may catch; the engine goes on. A script
// past its memory bound is ended before its call acts on the page.
// A call that only reads the page (a getter, a lookup: guardedRead<f>)
// acts on nothing and counts nothing; a page's count costs more than such
// a call, and a script stepping past its bound between two of them is
// stopped as its own steps are, at the next interrupt check (after each
// collection, every 50 ms) or at its next call that acts. It is ended at
// once only when its page's scripts already were.
#pragma once

#include <jsapi.h>

#include <new>
#include <type_traits>

#include "browser/script/ScriptContext.h"

template <auto F, bool kReads = false>
struct GuardedCall;

template <class... Args, bool (*F)(JSContext*, Args...), bool kReads>
struct GuardedCall<F, kReads> {
  static bool call(JSContext* cx, Args... args) noexcept {
    if constexpr (std::is_same_v<decltype(F), JSNative>) {
      if (!(kReads ? scriptNotEnded() : scriptMemoryChecked(cx))) return false;
    }
    try {
      return F(cx, args...);
    } catch (const std::bad_alloc&) {
      JS_ReportOutOfMemory(cx);
      return false;
    }
  }
};

// f behind the guard, of f's own type.
template <auto F>
constexpr auto guarded = &GuardedCall<F>::call;
// The same for a native that only reads the page.
template <auto F>
constexpr auto guardedRead = &GuardedCall<F, true>::call;
