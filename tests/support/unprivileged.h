#pragma once

#include <functional>

namespace sorvelin::testing {

// Runs `body` as a test's steps under file permissions as users meet them. Run as root, which
// may read and write whatever the permissions say, the body runs in a forked child that has
// become the unprivileged user nobody (uid and gid 65534), owns the working directory and has
// desktop folders of its own (desktopFolders()); failures there fail the calling test.
// Otherwise `body` runs right here.
void runUnprivileged(const std::function<void()>& body);

}  // namespace sorvelin::testing
