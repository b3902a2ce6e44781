#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result_list.h"
#include "unique_fd.h"

namespace sorvelin::bench {

// Counts the lines a search finds and their bytes, keeping none of them; or, after
// writeTo(), also writes each line followed by CR LF to a file, as grep prints the lines of
// a file with CR LF line ends.
class CountingResultList : public ResultList {
 public:
  static constexpr std::size_t kFlushSize = 256 * 1024;

  // Creates or truncates `path` for the lines to come. Fails, setting `errnum`, when it
  // cannot be created.
  bool writeTo(const std::string& path, int& errnum);
  // Writes what is pending and closes the file. Fails, setting `errnum`, when a write failed.
  bool finish(int& errnum);

  void clear() override;
  void append(std::string_view line) override;

  std::uint64_t lines() const { return lines_; }
  std::uint64_t bytes() const { return bytes_; }

 private:
  void flush();

  std::uint64_t lines_ = 0;
  std::uint64_t bytes_ = 0;
  UniqueFd fd_;
  std::string pending_;
  int writeError_ = 0;
};

}  // namespace sorvelin::bench
