#include "simd_dispatch.h"

#include <hwy/detect_targets.h>

namespace sorvelin::simd {
namespace {

// The forced target, 0 for none.
std::atomic<std::int64_t> forced{0};

}  // namespace

std::int64_t processorTargets() {
  // The static target is what the whole program was compiled for; it runs wherever it does.
  // Elsewhere than on x86 it is the only one taken.
  std::int64_t targets = HWY_STATIC_TARGET | HWY_EMU128 | HWY_SCALAR;
#if HWY_ARCH_X86
  __builtin_cpu_init();
  // A target runs where the processor has every extension its code is compiled with (Highway's
  // HWY_TARGET_STR); each target's include those of the one before. The compiler's checks
  // include the operating system's saving of the registers they use.
  const bool ssse3 = __builtin_cpu_supports("sse2") && __builtin_cpu_supports("sse3") &&
                     __builtin_cpu_supports("ssse3");
  const bool sse4 = ssse3 && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") &&
                    __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("aes");
  const bool avx2 = sse4 && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
                    __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                    __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
  const bool avx3 = avx2 && __builtin_cpu_supports("avx512f") &&
                    __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                    __builtin_cpu_supports("avx512bw");
  const bool avx3Dl =
      avx3 && __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("vaes") &&
      __builtin_cpu_supports("avxvnni") && __builtin_cpu_supports("avx512vnni") &&
      __builtin_cpu_supports("avx512bitalg") && __builtin_cpu_supports("avx512vpopcntdq");
  if (ssse3) targets |= HWY_SSSE3;
  if (sse4) targets |= HWY_SSE4;
  if (avx2) targets |= HWY_AVX2;
  if (avx3) targets |= HWY_AVX3;
  if (avx3Dl) targets |= HWY_AVX3_DL;
#endif
  return targets;
}

void forceTarget(std::int64_t target) {
  forced.store(target);
  detail::chosenPlaces.store(0);  // chosen again at the next call of a kernel
}

std::vector<std::int64_t> usableTargets(std::int64_t compiled) {
  const std::int64_t target = forced.load();
  std::vector<std::int64_t> usable;
  // Better targets have lower bits.
  for (std::int64_t bits = (target != 0 ? target : processorTargets()) & compiled; bits != 0;
       bits &= bits - 1)
    usable.push_back(bits & -bits);
  return usable;
}

namespace detail {

std::atomic<std::int64_t> chosenPlaces{0};

std::int64_t choosePlaces() {
  const std::int64_t target = forced.load();
  // The fallback's place is always among them, so that some place is chosen.
  const std::int64_t places = HWY_CHOSEN_TARGET_SHIFT(target != 0 ? target : processorTargets()) |
                              HWY_CHOSEN_TARGET_MASK_SCALAR;
  chosenPlaces.store(places);
  return places;
}

}  // namespace detail
}  // namespace sorvelin::simd
