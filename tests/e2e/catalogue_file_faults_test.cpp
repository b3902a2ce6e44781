// Catalogue files that cannot be read, end to end: each is reported once by name and reason,
// and every operation goes on with the other files and ends as it would without it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "operation.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace sorvelin::testing {
namespace {

using Lines = std::vector<std::string>;

// Two readable catalogue files around the faulty "b.sorv", and an import file of each format
// left by an earlier run.
void writeCatalogues() {
  writeFile("a.sorv", "A|a1|C:\\a\\1|x\r\nno marker|here\r\n");
  writeFile("c.sorv", "C|c1|D:\\c|y");
  writeFile("import_cdcat.txt", "earlier cdcat\r\n");
  writeFile("import_disclib.txt", "earlier disclib\r\n");
}

// What each operation makes of a.sorv and c.sorv.
std::string expectedImportFile(Operation operation) {
  if (operation == Operation::kCdCat) {
    return "A\\a\\1a1;0;Jun 15 13:37 2005\r\nC\\cc1;0;Jun 15 13:37 2005\r\n";
  }
  return "\"A\"|a1|\\a\\1|x\r\n\"C\"|c1|\\c|y\r\n";
}

// Runs `operation` with "b.sorv" in the list and checks that it ended as without that file,
// after one warning that names it and gives `reason` (with where reading stopped), holding
// lines of up to `maxLineBytes`.
void expectWalkWentOn(Operation operation, const std::string& reason, bool entryLeft,
                      std::size_t maxLineBytes = machineMaxLineBytes()) {
  SCOPED_TRACE(operationName(operation));
  const Outcome outcome =
      runOperation(operation, {"a.sorv", "b.sorv", "c.sorv"}, "|", maxLineBytes);

  const Message warning{"warning", "Cannot read catalogue file \"b.sorv\"" + reason, ""};
  if (operation == Operation::kSearch) {
    EXPECT_EQ(outcome.messages, std::vector{warning});
    EXPECT_EQ(outcome.results, (Lines{"A|a1|C:\\a\\1|x", "no marker|here", "C|c1|D:\\c|y"}));
  } else {
    EXPECT_EQ(outcome.messages, (std::vector{warning, resultMessage("1")}));
    EXPECT_EQ(readFile(importFileName(operation)), expectedImportFile(operation));
  }
  EXPECT_EQ(outcome.selectedAfter, 2);

  Lines entries{"a.sorv", "c.sorv", "import_cdcat.txt", "import_disclib.txt"};
  if (entryLeft) entries.insert(entries.begin() + 1, "b.sorv");
  EXPECT_EQ(directoryEntries(), entries) << "no temporary file is left";
  // The other format's import file is not touched.
  if (operation != Operation::kCdCat) {
    EXPECT_EQ(readFile("import_cdcat.txt"), "earlier cdcat\r\n");
  }
  if (operation != Operation::kDisclib) {
    EXPECT_EQ(readFile("import_disclib.txt"), "earlier disclib\r\n");
  }
}

struct FileFault {
  const char* what;
  void (*make)();  // puts the fault where b.sorv was
  const char* reason;
  bool entryLeft;  // whether something named b.sorv stays in the directory
};

TEST(CatalogueFileFaults, EachIsReportedAndEveryOperationGoesOnWithTheOtherFiles) {
  const FileFault faults[] = {
      {"removed after the list was filled",
       [] {
         writeFile("b.sorv", "B|b1|E:\\b|");
         ASSERT_EQ(::unlink("b.sorv"), 0);
       },
       ": No such file or directory", false},
      {"replaced by a directory", [] { ASSERT_EQ(::mkdir("b.sorv", 0755), 0); }, ": Is a directory",
       true},
      // Opening a FIFO for reading would wait for a writer that never comes.
      {"replaced by a FIFO", [] { ASSERT_EQ(::mkfifo("b.sorv", 0644), 0); }, ": Invalid argument",
       true},
      {"a symbolic link to itself", [] { ASSERT_EQ(::symlink("b.sorv", "b.sorv"), 0); },
       ": Too many levels of symbolic links", true},
      {"a symbolic link to nothing", [] { ASSERT_EQ(::symlink("gone.sorv", "b.sorv"), 0); },
       ": No such file or directory", true},
  };
  for (const FileFault& fault : faults) {
    SCOPED_TRACE(fault.what);
    for (Operation operation : allOperations()) {
      TempWorkingDir dir;
      writeCatalogues();
      fault.make();
      expectWalkWentOn(operation, fault.reason, fault.entryLeft);
    }
  }
}

TEST(CatalogueFileFaults, FileWithoutReadPermissionIsReportedAndTheOperationsGoOn) {
  for (Operation operation : allOperations()) {
    TempWorkingDir dir;
    runUnprivileged([&] {
      writeCatalogues();
      writeFile("b.sorv", "B|b1|E:\\b|");
      ASSERT_EQ(::chmod("b.sorv", 0), 0);
      expectWalkWentOn(operation, ": Permission denied", true);
    });
  }
}

// A line longer than the machine can hold ends its file, not the operation: the lines before it
// count, the rest of that file is left, and the other files are read as ever.
TEST(CatalogueFileFaults, LineTooLongToHoldEndsItsFileAfterTheLinesBeforeIt) {
  for (Operation operation : allOperations()) {
    TempWorkingDir dir;
    writeCatalogues();
    // Two lines without a bar, then one longer than a block of reading and the limit.
    writeFile("b.sorv",
              "no marker\r\nnor here\r\n" + std::string(600 * 1024, 'x') + "|B|E:\\b|\r\nB|E:\\c|");
    SCOPED_TRACE(operationName(operation));
    const Outcome outcome = runOperation(operation, {"a.sorv", "b.sorv", "c.sorv"}, "|", 1000);
    // The two lines read count as unconverted; the search does not list them.
    const Message warning{"warning",
                          "Cannot read catalogue file \"b.sorv\" after line 2: Line longer than "
                          "1000 bytes",
                          ""};
    if (operation == Operation::kSearch) {
      EXPECT_EQ(outcome.messages, std::vector{warning});
      EXPECT_EQ(outcome.results, (Lines{"A|a1|C:\\a\\1|x", "no marker|here", "C|c1|D:\\c|y"}));
    } else {
      EXPECT_EQ(outcome.messages, (std::vector{warning, resultMessage("3")}));
      EXPECT_EQ(readFile(importFileName(operation)), expectedImportFile(operation));
    }
    EXPECT_EQ(outcome.selectedAfter, 2);
  }
}

}  // namespace
}  // namespace sorvelin::testing
