// Every call of the engine into the box (a native function, a getter or
// setter, a resolve hook) goes through guarded<f>. The engine's frames have
// no unwind data: an allocation the box cannot make inside such a call must
// not unwind through them. It becomes the engine's own "out of memory"
// error instead, which the script may catch; the engine goes on. A script
// past its memory bound is ended before its call acts on the page.
#pragma once

#include <jsapi.h>

#include <new>
#include <type_traits>

#include "browser/script/ScriptContext.h"

template <auto F>
struct GuardedCall;

template <class... Args, bool (*F)(JSContext*, Args...)>
struct GuardedCall<F> {
  static bool call(JSContext* cx, Args... args) noexcept {
    if constexpr (std::is_same_v<decltype(F), JSNative>) {
      if (!scriptMemoryChecked(cx)) return false;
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
