#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace sorvelin::testing {

// What a forked child reported and how much memory it took.
struct ChildRun {
  bool exitedNormally = false;
  std::string report;          // what the work returned
  std::size_t peakBytes = 0;   // the child's peak resident memory
  std::size_t startBytes = 0;  // resident memory of this process when the child was forked
};

// Runs `work` in a forked child, so that its peak memory is measured apart from this process's
// past; the child ends right after it and runs no destructors of this process.
ChildRun runInChild(const std::function<std::string()>& work);

}  // namespace sorvelin::testing
