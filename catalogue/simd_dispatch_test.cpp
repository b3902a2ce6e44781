#include "simd_dispatch.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "line_scan_kernels.h"

namespace sorvelin {
namespace {

class SimdDispatch : public ::testing::Test {
 protected:
  void TearDown() override { forceKernelTarget(0); }
};

// The kernels run on the target forced, each of those they were built for in turn, and on the
// best of them again once none is forced.
TEST_F(SimdDispatch, KernelsRunOnTheTargetForcedAndOnTheBestOtherwise) {
  const std::vector<std::int64_t> targets = kernelTargets();
  ASSERT_FALSE(targets.empty());
  for (const std::int64_t target : targets) {
    forceKernelTarget(target);
    EXPECT_STREQ(kernelTargetName(), hwy::TargetName(target));
    EXPECT_EQ(kernelTargets(), std::vector<std::int64_t>{target});
  }
  forceKernelTarget(0);
  EXPECT_EQ(kernelTargets(), targets);
  EXPECT_STREQ(kernelTargetName(), hwy::TargetName(targets.front()));
}

// The targets offered are those the processor runs among those built, best first, down to the
// fallback, which runs anywhere.
TEST_F(SimdDispatch, OffersTheProcessorsTargetsBestFirstDownToTheFallback) {
  const std::vector<std::int64_t> targets = kernelTargets();
  ASSERT_FALSE(targets.empty());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(hwy::TargetName(targets[i]));
    EXPECT_NE(targets[i] & simd::processorTargets(), 0);
    EXPECT_NE(targets[i] & HWY_TARGETS, 0);
    if (i > 0) {
      EXPECT_GT(targets[i], targets[i - 1]) << "better targets come first";
    }
  }
  // The fallback is the last of the targets built.
  EXPECT_EQ(targets.back(), std::int64_t(std::bit_floor(std::uint64_t(HWY_TARGETS))));
}

// The processor's check never takes a target that the SIMD library's own check (linked into
// this test only) refuses, and on x86 it leaves out none that it takes, among the targets built.
TEST_F(SimdDispatch, ProcessorCheckAgreesWithTheSimdLibrarys) {
  const std::int64_t ours = simd::processorTargets();
  const std::int64_t library = hwy::SupportedTargets();
  for (std::int64_t bits = HWY_TARGETS; bits != 0; bits &= bits - 1) {
    const std::int64_t target = bits & -bits;
    SCOPED_TRACE(hwy::TargetName(target));
    EXPECT_EQ(ours & target & ~library, 0) << "taken, though the processor lacks it";
#if HWY_ARCH_X86
    // The library may take AVX3_DL, for which this program asks one extension more; elsewhere
    // only the static target is taken.
    if (target != HWY_AVX3_DL) {
      EXPECT_EQ(ours & target, library & target) << "left out";
    }
#endif
  }
}

}  // namespace
}  // namespace sorvelin
