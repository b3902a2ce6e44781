#pragma once

#include "import_format.h"
#include "message_box.h"

namespace sorvelin {

// Disclib's import format: the first field in double quotes, then the rest of the line from
// its first bar on without the drive letter and the colon. A line whose drive letter has no
// bar directly before it is reported, then written with nothing between the quoted first
// field and the path.
class DisclibFormat : public ImportFormat {
 public:
  static constexpr std::string_view kFileName = "import_disclib.txt";

  // `messages` shows the report for a line that fails the bar check.
  explicit DisclibFormat(MessageBox& messages) : messages_(messages) {}

  std::string_view fileName() const override { return kFileName; }
  bool appendImportLine(const CatalogueLine& line, std::string& out) override;

 private:
  MessageBox& messages_;
};

}  // namespace sorvelin
