#pragma once

#include <cstdint>

namespace sorvelin {

// Bit masks of the bytes that structure catalogue lines: bit i % 64 of word i / 64 stands for
// byte i of the stretch marked.
struct StructureMasks {
  std::uint64_t* lineEnds;      // CR
  std::uint64_t* bars;          // '|'
  std::uint64_t* driveMarkers;  // ':' followed by '\'
};

}  // namespace sorvelin
