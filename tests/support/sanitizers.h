#pragma once

namespace sorvelin::testing {

// Whether this build runs under AddressSanitizer (the sanitized build adds UndefinedBehavior-
// Sanitizer to it), whose bookkeeping changes what a process holds: memory, and descriptors
// that its checks open for themselves.
inline bool builtWithAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

}  // namespace sorvelin::testing
