// JSON.parse of the page scripts with a bound on nesting. The engine's own
// parser keeps a stack entry with a vector of its own for every open array
// or object and checks no interrupt while it reads: '[' repeated ten
// million times held the browser's thread for 20 s and took gigabytes.
// Text nested deeper than kMaxJsonDepth is refused with an error the script
// may catch, before the engine's parser sees it.
#pragma once

#include <jsapi.h>

#include <cstddef>

constexpr size_t kMaxJsonDepth = 1000;

// The deepest nesting of arrays and objects in text, brackets inside JSON
// strings not counted; stops counting once it passes limit.
template <class Char>
size_t jsonNesting(const Char* text, size_t length, size_t limit);

// Puts the bounded parse in the place of JSON.parse in the global's realm
// (the current one); false with the engine's error when it cannot.
bool boundJsonParse(JSContext* cx, JS::HandleObject global);
