// Where the command line looks for the window program when its own file cannot be known (no
// /proc, here in a mount namespace of its own), end to end through the real sorvelin-converter:
// at the installed place alone, never in the current folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "sanitizers.h"
#include "temp_dir.h"

namespace sorvelin::testing {
namespace {

const std::string kInstalled = SORVELIN_INSTALLED_WINDOW_PROGRAM_PATH;
const std::string kMissing =
    ": No such file or directory; it comes with the package sorvelin-converter, and --cdcat, "
    "--disclib and --search need no window\n";

// A window program of the current folder's owner, which leaves "planted-ran" when it runs.
void plantWindowProgram() {
  writeFile("sorvelin-converter-window", "#!/bin/sh\n: > planted-ran\n");
  ASSERT_EQ(::chmod("sorvelin-converter-window", 0755), 0);
}

// The shell that runs the program with /proc unmounted, in a mount namespace of its own whose
// mounts are its own (made private here, since unshare cannot where / is no mount point, as in a
// chroot).
const char kWithoutProc[] =
    R"({ mount --make-rprivate / || mount --make-rprivate /proc; } 2>/dev/null && )"
    R"(umount -l /proc && ! test -e /proc/self && exec "$0" "$@")";

TEST(WindowProgramPlace, WithoutProcOnlyTheInstalledPlaceIsTriedNeverTheCurrentFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may unmount /proc in a namespace of its own";
  // The plain build runs it; the sanitized program cannot end cleanly without /proc.
  if (builtWithAddressSanitizer())
    GTEST_SKIP() << "AddressSanitizer reads its options and checks for leaks through /proc";
  if (std::system(
          ("unshare -m --propagation unchanged /bin/sh -c '" + std::string(kWithoutProc) + "' true")
              .c_str()) != 0)
    GTEST_SKIP()
        << "unmounting /proc in a mount namespace of its own needs CAP_SYS_ADMIN, and is not "
           "permitted here";
  TempWorkingDir dir;
  plantWindowProgram();
  const ProgramRun run = runConverter(
      {},
      {.environment = {"DISPLAY=:999"},
       .launcher = {"unshare", "-m", "--propagation", "unchanged", "/bin/sh", "-c", kWithoutProc}});
  EXPECT_FALSE(fileExists("planted-ran")) << "the current folder's window program ran";
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // An installed window program would run, and find no display.
  if (::access(kInstalled.c_str(), F_OK) != 0) {
    EXPECT_EQ(run.err, "sorvelin-converter: Cannot start the window program \"" + kInstalled +
                           "\"" + kMissing);
  }
}

}  // namespace
}  // namespace sorvelin::testing
