#pragma once

#include <cstdint>
#include <string_view>

#include "result_list.h"

namespace sorvelin::bench {

// Counts the lines a search finds and their bytes, keeping none of them.
class ResultCounter : public ResultList {
 public:
  void clear() override {
    lines_ = 0;
    bytes_ = 0;
  }
  void append(std::string_view line) override {
    ++lines_;
    bytes_ += line.size();
  }

  std::uint64_t lines() const { return lines_; }
  std::uint64_t bytes() const { return bytes_; }

 private:
  std::uint64_t lines_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace sorvelin::bench
