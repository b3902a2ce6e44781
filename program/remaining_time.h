#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace sorvelin {

// The time an operation has left, from how many bytes it had done at moments of its course, as the
// rate of its recent past gives it; none until that rate is steady. Steady means: the samples
// of the last kWindow span at least kSteadySpan, and the rate over all of them and over their
// later half differ by at most a quarter (an operation that has just sped up or slowed down, as
// when the cache runs out, gives no estimate until the new rate has held).
class RemainingTime {
 public:
  static constexpr std::chrono::milliseconds kWindow{8000};
  static constexpr std::chrono::milliseconds kSteadySpan{4000};

  // `done` bytes at `at` into the operation; `at` never goes back.
  void add(std::chrono::milliseconds at, std::uint64_t done);

  // The time left to reach `total` bytes at the steady rate, rounded up to whole seconds;
  // nullopt while the rate is not steady or nothing moves, and once `total` is reached (a file
  // that grew leaves the total too small to estimate by).
  std::optional<std::chrono::seconds> left(std::uint64_t total) const;

 private:
  struct Sample {
    std::chrono::milliseconds at;
    std::uint64_t done;
  };
  // Bytes a millisecond from `from` to `to`; 0 when they are the same moment.
  static double rate(const Sample& from, const Sample& to);

  std::deque<Sample> samples_;  // those of the last kWindow, and the one just before it
};

}  // namespace sorvelin
