#pragma once

// The program's own choice, at run time, of the SIMD target that a kernel file's functions run
// on, from those Highway compiled it for: the processor's features are checked here, so that
// the SIMD library's shared part, whose load-time setup every run would pay, is not linked.
//
// A kernel file includes this after <hwy/highway.h>; in its once-compiled part (HWY_ONCE) it
// makes a table of each per-target function with SORVELIN_SIMD_EXPORT(Name) and calls the
// chosen one with SORVELIN_SIMD_DISPATCH(Name)(arguments).

#include <hwy/base.h>
#include <hwy/targets.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorvelin::simd {

// The Highway targets (HWY_* bits) whose instructions this processor and its operating system
// run, the fallback target included.
std::int64_t processorTargets();
// Makes every kernel run on `target` (one HWY_* bit of processorTargets()) from now on, or on
// the best the processor runs again with 0. For tests and benchmarks, which compare targets.
void forceTarget(std::int64_t target);
// Those of the targets `compiled` (HWY_* bits) that the kernels may run on now, best first.
std::vector<std::int64_t> usableTargets(std::int64_t compiled);

namespace detail {

// The targets the kernels may run on now, as the bits of table places (see tableIndex); 0
// until the first choice.
extern std::atomic<std::int64_t> chosenPlaces;
// Chooses the targets of chosenPlaces from the processor's; returns them.
std::int64_t choosePlaces();

// The place, in a table of SORVELIN_SIMD_EXPORT, of the best target that may run among
// `compiled`, the places that the kernel file's targets fill.
inline std::size_t tableIndex(std::int64_t compiled) {
  std::int64_t places = chosenPlaces.load(std::memory_order_relaxed);
  if (places == 0) places = choosePlaces();
  return hwy::Num0BitsBelowLS1Bit_Nonzero64(static_cast<std::uint64_t>(places & compiled));
}

}  // namespace detail
}  // namespace sorvelin::simd

// The table of NAME's per-target versions, in Highway's order of table places: place 0 unused
// (it holds the fallback), one place per dynamic target, the fallback last.
#define SORVELIN_SIMD_TABLE(NAME) HWY_CONCAT(NAME, SimdTargets)
#define SORVELIN_SIMD_EXPORT(NAME)                                       \
  static decltype(&HWY_STATIC_DISPATCH(NAME)) const SORVELIN_SIMD_TABLE( \
      NAME)[HWY_MAX_DYNAMIC_TARGETS + 2] = {                             \
      HWY_CHOOSE_FALLBACK(NAME), HWY_CHOOSE_TARGET_LIST(NAME), HWY_CHOOSE_FALLBACK(NAME)}
// NAME's version for the best target that this processor runs among those of this file.
#define SORVELIN_SIMD_DISPATCH(NAME)                                 \
  (*(SORVELIN_SIMD_TABLE(NAME)[::sorvelin::simd::detail::tableIndex( \
      HWY_CHOSEN_TARGET_SHIFT(HWY_TARGETS) | HWY_CHOSEN_TARGET_MASK_SCALAR)]))
