#include "simd_dispatch.h"

#include <hwy/detect_targets.h>

#if HWY_ARCH_X86
#include <cpuid.h>
#endif

namespace sorvelin::simd {
namespace {

// The forced target, 0 for none.
std::atomic<std::int64_t> forced{0};

#if HWY_ARCH_X86
enum class CpuidRegister { kEbx, kEcx, kEdx, kEax };

// Whether bit `bit` of `reg` of the processor's cpuid leaf `leaf`, subleaf `subleaf`, is set:
// for the extensions that not every compiler's __builtin_cpu_supports() knows by name (aes, f16c,
// vaes and avxvnni are unknown to clang 14, which builds the fuzz targets).
bool cpuidBit(unsigned leaf, unsigned subleaf, CpuidRegister reg, unsigned bit) {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid_count(leaf, subleaf, &eax, &ebx, &ecx, &edx)) return false;
  const unsigned value = reg == CpuidRegister::kEax   ? eax
                         : reg == CpuidRegister::kEbx ? ebx
                         : reg == CpuidRegister::kEcx ? ecx
                                                      : edx;
  return (value >> bit) & 1u;
}

bool hasAes() { return cpuidBit(1, 0, CpuidRegister::kEcx, 25); }
bool hasF16c() { return cpuidBit(1, 0, CpuidRegister::kEcx, 29); }
bool hasVaes() { return cpuidBit(7, 0, CpuidRegister::kEcx, 9); }
bool hasAvxVnni() { return cpuidBit(7, 1, CpuidRegister::kEax, 4); }
#endif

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
                    __builtin_cpu_supports("pclmul") && hasAes();
  const bool avx2 = sse4 && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
                    __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                    __builtin_cpu_supports("fma") && hasF16c();
  const bool avx3 = avx2 && __builtin_cpu_supports("avx512f") &&
                    __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                    __builtin_cpu_supports("avx512bw");
  const bool avx3Dl =
      avx3 && __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("avx512vbmi2") && hasVaes() && hasAvxVnni() &&
      __builtin_cpu_supports("avx512vnni") && __builtin_cpu_supports("avx512bitalg") &&
      __builtin_cpu_supports("avx512vpopcntdq");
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
