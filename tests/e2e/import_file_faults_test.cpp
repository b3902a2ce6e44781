// Import files that cannot be created or written, end to end: one error names the file and the
// reason, no result message claims success, whatever stood under the import file's name is
// left byte for byte as it was, and no temporary file stays behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "import_samples.h"
#include "operation.h"
#include "process_signals.h"
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

using Lines = std::vector<std::string>;

struct ImportFault {
  const char* what;
  Operation operation;
  int catalogueLines;
  void (*make)(const std::string& importFile);  // prepares the import file's place
  std::optional<rlim_t> fileSizeLimit;          // bytes, when the disk is to fill up
  const char* reason;
};

TEST(ImportFileFaults, FailedImportIsReportedAndLeavesWhatWasThere) {
  // A full disk is played by a file-size limit, which the program's signal set-up turns into
  // failing writes.
  prepareProcessSignals();
  const auto earlierFile = [](const std::string& name) { writeFile(name, kEarlierImport); };
  const ImportFault faults[] = {
      {"the Disclib import file is a directory", Operation::kDisclib, 3,
       [](const std::string& name) {
         ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
         writeFile(name + "/inside", kEarlierImport);
       },
       std::nullopt, "Is a directory"},
      // Far more than one buffer of import lines: writes fail while the walk is still going.
      {"the disk fills while Disclib lines are written", Operation::kDisclib, 20000, earlierFile,
       64 * 1024, "File too large"},
      // Less than one buffer: nothing is written before the end, where the write fails.
      {"the disk fills with the last CdCat lines", Operation::kCdCat, 2000, earlierFile, 32 * 1024,
       "File too large"},
      {"the disk has no room for a single byte", Operation::kDisclib, 1, earlierFile, 0,
       "File too large"},
  };
  for (const ImportFault& fault : faults) {
    SCOPED_TRACE(fault.what);
    TempWorkingDir dir;
    const std::string importFile = importFileName(fault.operation);
    writeFile("a.sorv", convertibleLines(fault.catalogueLines));
    fault.make(importFile);
    struct stat before;
    ASSERT_EQ(::stat(importFile.c_str(), &before), 0);

    Outcome outcome;
    {
      std::optional<FileSizeLimit> limit;
      if (fault.fileSizeLimit) limit.emplace(*fault.fileSizeLimit);
      outcome = runOperation(fault.operation, {"a.sorv"});
    }

    EXPECT_EQ(
        outcome.messages,
        (std::vector<Message>{
            {"error", "Cannot write import file \"" + importFile + "\": " + fault.reason, ""}}));
    EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", importFile})) << "no temporary file is left";
    struct stat after;
    ASSERT_EQ(::stat(importFile.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the import file's place was not replaced";
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (S_ISREG(after.st_mode)) {
      EXPECT_TRUE(readFile(importFile) == kEarlierImport);
    } else if (S_ISDIR(after.st_mode)) {
      EXPECT_TRUE(readFile(importFile + "/inside") == kEarlierImport);
    }
  }
}

// A later run that has room again replaces the earlier file: the failure left nothing that
// stands in its way.
TEST(ImportFileFaults, RunAfterAFullDiskSucceeds) {
  prepareProcessSignals();
  TempWorkingDir dir;
  writeFile("a.sorv", convertibleLines(2000));
  writeFile("import_cdcat.txt", kEarlierImport);
  {
    FileSizeLimit limit(1024);
    EXPECT_EQ(runOperation(Operation::kCdCat, {"a.sorv"}).messages.at(0).kind, "error");
  }
  EXPECT_EQ(runOperation(Operation::kCdCat, {"a.sorv"}).messages, std::vector{resultMessage("0")});
  EXPECT_TRUE(readFile("import_cdcat.txt") == convertedCdCatLines(2000));
  EXPECT_EQ(directoryEntries(), (Lines{"a.sorv", "import_cdcat.txt"}));
}

}  // namespace
}  // namespace sorvelin::testing
