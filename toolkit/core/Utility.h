// The toolkit's three small value helpers. Kept out of the other headers on
// purpose: `min` and `max` live in the global namespace.
#pragma once

template <class T>
void zelswap(T& a, T& b) {
  T t = a;
  a = b;
  b = t;
}

// Both answer the second argument when the two are equal.
template <class T>
const T& min(const T& a, const T& b) {
  return a < b ? a : b;
}

template <class T>
const T& max(const T& a, const T& b) {
  return b < a ? a : b;
}
