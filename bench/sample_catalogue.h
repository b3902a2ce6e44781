#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvelin::bench {

// The generated catalogue the micro-benchmarks share: 64 MiB, more than any cache, made once.
const std::string& sampleCatalogue();
// Its lines without their line ends.
const std::vector<std::string_view>& sampleLines();
// It cut into runs of whole lines of at most `size` bytes each, as CatalogueReader hands
// them out.
std::vector<std::string_view> sampleRuns(std::size_t size);

}  // namespace sorvelin::bench
