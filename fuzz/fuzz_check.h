#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace sorvelin::fuzz {

// Stops the run with `what` when `condition` fails; libFuzzer then keeps the input. Unlike
// assert() it also holds in builds with NDEBUG.
inline void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

// Calls `onLine(std::string_view)` for each stretch of `bytes` between CRs, the empty ones
// and the one after the last CR included: fuzz inputs as lines, whatever bytes they hold.
template <class OnLine>
void forEachCrSeparated(std::string_view bytes, OnLine&& onLine) {
  std::size_t begin = 0;
  while (begin <= bytes.size()) {
    std::size_t end = bytes.find('\r', begin);
    if (end == std::string_view::npos) end = bytes.size();
    onLine(bytes.substr(begin, end - begin));
    begin = end + 1;
  }
}

// The `length` characters of `s` from position `start` (from 1).
inline std::string_view cut(std::string_view s, std::size_t start, std::size_t length) {
  check(start >= 1 && start - 1 + length <= s.size(), "cut inside the line");
  return s.substr(start - 1, length);
}

}  // namespace sorvelin::fuzz
