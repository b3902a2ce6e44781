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
    if (i > 0) EXPECT_GT(targets[i], targets[i - 1]) << "better targets come first";
  }
  // The fallback is the last of the targets built.
  EXPECT_EQ(targets.back(), std::int64_t(std::bit_floor(std::uint64_t(HWY_TARGETS))));
}

// The processor's check agrees with the SIMD library's own on every target built here (the
// library is linked into this test only): the kernels never take a target the processor lacks,
// nor leave out one it has.
TEST_F(SimdDispatch, ProcessorCheckAgreesWithTheSimdLibrarys) {
  // The library may take a target for which this program asks one extension more.
  const std::int64_t compared = HWY_TARGETS & ~std::int64_t{HWY_AVX3_DL};
  for (std::int64_t bits = compared; bits != 0; bits &= bits - 1) {
    const std::int64_t target = bits & -bits;
    SCOPED_TRACE(hwy::TargetName(target));
    EXPECT_EQ(simd::processorTargets() & target, hwy::SupportedTargets() & target);
  }
  EXPECT_EQ(simd::processorTargets() & HWY_AVX3_DL & ~hwy::SupportedTargets(), 0);
}

}  // namespace
}  // namespace sorvelin
