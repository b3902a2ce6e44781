#pragma once

#include <cstdint>

namespace sorvelin::testing {

// Resident memory of this process now, in KiB (from /proc/self/statm); 0 if unknown.
std::uint64_t residentKiB();
// The most resident memory this process has had so far, in KiB (getrusage).
std::uint64_t peakResidentKiB();

}  // namespace sorvelin::testing
