// A flag or counter that one thread writes while others poll it. Every
// access is atomic, so a poll always sees the latest store; unlike a bare
// std::atomic it can be copied (the copy reads the value), so the records
// that hold it stay resettable by assignment.
#pragma once
#include <atomic>

template <class T>
class SharedWord {
 public:
  constexpr SharedWord(T value = T{}) noexcept : value_(value) {}  // NOLINT: a word in place of a T
  SharedWord(const SharedWord& other) noexcept : value_(other.load()) {}
  SharedWord& operator=(const SharedWord& other) noexcept {
    store(other.load());
    return *this;
  }
  SharedWord& operator=(T value) noexcept {
    store(value);
    return *this;
  }
  operator T() const noexcept { return load(); }  // NOLINT: reads like the plain word it replaces

  T load() const noexcept { return value_.load(); }
  void store(T value) noexcept { value_.store(value); }
  T operator++() noexcept { return ++value_; }
  T operator++(int) noexcept { return value_++; }
  T operator--() noexcept { return --value_; }
  T operator--(int) noexcept { return value_--; }
  T operator+=(T d) noexcept { return value_ += d; }
  T operator-=(T d) noexcept { return value_ -= d; }

 private:
  std::atomic<T> value_;
};
