// Catalogue files that are symbolic links, end to end: the real sorvelin-converter follows one
// only when it belongs to the user running it or to the owner of what it points to, so that
// nobody who may write in the folder leads the user's conversion to a file of a third.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace sorvelin::testing {
namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;

const std::string kLineA = "A|a|C:\\a|1|d\r\n";
const std::string kSecretLine = "S|secret|C:\\s|1|d\r\n";
const std::string kCdCatA = "A\\aa;0;Jun 15 13:37 2005\r\n";
const std::string kCdCatSecret = "S\\ssecret;0;Jun 15 13:37 2005\r\n";
const std::string kNotFollowed =
    "sorvelin-converter: Cannot read catalogue file \"x.sorv\": Symbolic link not followed: it "
    "belongs to neither the user running the program nor the owner of what it points to\n";

TEST(CatalogueLinks, LinkIsFollowedOnlyWhenItsOwnerIsTheUserOrTheTargetsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make links of other users";
  struct Case {
    const char* what;
    uid_t linkOwner;
    uid_t targetOwner;
    mode_t targetMode;
    bool asNobody;  // converted by uid 65534, else by root
    bool followed;
  };
  const Case cases[] = {
      {"another user's link to a private file of root's, converted by root", kNobody, kRoot, 0600,
       false, false},
      {"root's own link, converted by root", kRoot, kRoot, 0600, false, true},
      {"a user's link to the user's own file, converted by root", kNobody, kNobody, 0600, false,
       true},
      {"root's link to the user's file, converted by the user", kRoot, kNobody, 0644, true, false},
      {"root's link to root's readable file, converted by the user", kRoot, kRoot, 0644, true,
       true},
      {"the user's own link to root's readable file", kNobody, kRoot, 0644, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkingDir dir;
    writeFile("a.sorv", kLineA);
    writeFile("secret.data", kSecretLine);
    ASSERT_EQ(::chown("secret.data", c.targetOwner, c.targetOwner), 0);
    ASSERT_EQ(::chmod("secret.data", c.targetMode), 0);
    ASSERT_EQ(::symlink("secret.data", "x.sorv"), 0);
    ASSERT_EQ(::lchown("x.sorv", c.linkOwner, c.linkOwner), 0);
    const auto expectRuns = [&] {
      const ProgramRun conversion = runConverter({"--cdcat"});
      EXPECT_EQ(conversion.status, c.followed ? 0 : 1);
      EXPECT_EQ(conversion.out, " 0 Entry not converted\n");
      EXPECT_EQ(conversion.err, c.followed ? "" : kNotFollowed);
      EXPECT_EQ(readFile("import_cdcat.txt"), c.followed ? kCdCatA + kCdCatSecret : kCdCatA);
      const ProgramRun search = runConverter({"--search", ""});
      EXPECT_EQ(search.status, c.followed ? 0 : 1);
      EXPECT_EQ(search.out, c.followed ? kLineA + kSecretLine : kLineA);
      EXPECT_EQ(search.err, c.followed ? "" : kNotFollowed);
    };
    if (c.asNobody) {
      runUnprivileged(expectRuns);
    } else {
      expectRuns();
    }
  }
}

}  // namespace
}  // namespace sorvelin::testing
