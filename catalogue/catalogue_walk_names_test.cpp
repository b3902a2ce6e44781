// The walk's warnings show each catalogue file name as their message box shows file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_walk.h"
#include "fakes.h"
#include "temp_dir.h"

namespace sorvelin {
namespace {

using testing::CallLog;
using testing::FakeCatalogueList;
using testing::Message;
using testing::RecordingMessageBox;
using testing::TempWorkingDir;
using testing::writeFile;

// A box that shows file names in angle brackets.
class BracketingMessageBox : public RecordingMessageBox {
 public:
  using RecordingMessageBox::RecordingMessageBox;
  QuotedName quotedName(std::string_view fileName) const override {
    return {std::string("<").append(fileName) + ">"};
  }
};

TEST(CatalogueWalkNames, WarningsShowNamesAsTheBoxDoes) {
  TempWorkingDir dir;
  // A line longer than a block of reading and the limit, after one that is not.
  writeFile("long.sorv", "short\r\n" + std::string(600 * 1024, 'x') + "\r\n");
  CallLog log;
  FakeCatalogueList list({"gone.sorv", "long.sorv"}, log);
  BracketingMessageBox messages(log);
  WalkOptions options;
  options.maxLineBytes = 1000;
  walkCatalogueRuns(
      list, -1, messages, [](std::string_view, const RunOrigin&) { return true; }, options);
  EXPECT_EQ(
      messages.shown,
      (std::vector<Message>{
          {"warning", "Cannot read catalogue file <gone.sorv>: No such file or directory", ""},
          {"warning",
           "Cannot read catalogue file <long.sorv> after line 1: Line longer than 1000 bytes",
           ""}}));
}

}  // namespace
}  // namespace sorvelin
