#pragma once

#include <cstdint>

namespace sorvelin::testing {

// Resident memory of this process now, in KiB (from /proc/self/statm); 0 if unknown.
std::uint64_t residentKiB();
// The most resident memory this process has had since it started or since
// restartPeakResident() last succeeded, in KiB.
std::uint64_t peakResidentKiB();
// Starts the peak anew from the resident memory now, so that a measurement is not charged
// with what came before it; false where the kernel does not let the process do so (the
// peak then goes on from the start).
bool restartPeakResident();

}  // namespace sorvelin::testing
