#pragma once

#include <string>
#include <string_view>

#include "import_buffer.h"
#include "unique_fd.h"

namespace sorvelin {

// An import file written through a temporary file beside it. The file of that name is replaced
// only by commit(), once every byte has been written; until then an earlier file stays exactly
// as it was, and an import file that is never committed leaves nothing behind.
class ImportFile {
 public:
  static constexpr std::size_t kFlushSize = 256 * 1024;

  ImportFile() = default;
  ImportFile(const ImportFile&) = delete;
  ImportFile& operator=(const ImportFile&) = delete;
  // Removes the temporary file unless commit() succeeded.
  ~ImportFile();

  // Starts a new import file `name` in the working directory. Fails, setting `errnum`, when
  // the temporary file cannot be created or a file of that name exists and cannot be written.
  bool create(std::string_view name, int& errnum);

  // Where the next import line is built; what it holds is written out by endLine() and
  // commit(), long pieces at once.
  ImportBuffer& buffer() { return buffer_; }
  // Ends the line in buffer() with CR LF and writes the buffer out once it is large.
  // Returns false once a write has failed; later calls write nothing.
  bool endLine();

  // Writes what is pending, closes the file and moves it over the file of its name.
  bool commit(int& errnum);

 private:
  bool writePending();
  void write(std::string_view bytes);
  void discard();

  std::string name_;
  std::string tempName_;
  UniqueFd fd_;
  std::string pending_;
  ImportBuffer buffer_{pending_, [this](std::string_view bytes) { write(bytes); }};
  int writeError_ = 0;
};

}  // namespace sorvelin
