#include "remaining_time.h"

#include <cmath>

namespace sorvelin {

void RemainingTime::add(std::chrono::milliseconds at, std::uint64_t done) {
  samples_.push_back({at, done});
  // The oldest kept is the last one at or before the window's start, so that the window is
  // spanned whole once the operation has lasted that long.
  while (samples_.size() > 2 && samples_[1].at <= at - kWindow) samples_.pop_front();
}

double RemainingTime::rate(const Sample& from, const Sample& to) {
  const auto span = (to.at - from.at).count();
  if (span <= 0 || to.done < from.done) return 0;
  return double(to.done - from.done) / double(span);
}

std::optional<std::chrono::seconds> RemainingTime::left(std::uint64_t total) const {
  if (samples_.size() < 3) return std::nullopt;
  const Sample& last = samples_.back();
  const Sample& first = samples_.front();
  if (last.at - first.at < kSteadySpan || last.done >= total) return std::nullopt;
  // The sample nearest the window's middle, from which its later half is measured.
  const std::chrono::milliseconds middle = first.at + (last.at - first.at) / 2;
  const Sample* half = &first;
  for (const Sample& sample : samples_)
    if (sample.at <= middle) half = &sample;
  const double whole = rate(first, last);
  const double later = rate(*half, last);
  if (whole <= 0 || later <= 0 || std::abs(later - whole) > whole / 4) return std::nullopt;
  const double milliseconds = double(total - last.done) / later;
  return std::chrono::seconds(std::int64_t(std::ceil(milliseconds / 1000)));
}

}  // namespace sorvelin
