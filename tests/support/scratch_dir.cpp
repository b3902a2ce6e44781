/*
 * Moves the process into a fresh temporary directory, then on destruction returns to the previous
 * one and deletes the tree. The working directory is shared by the whole process, so relative
 * names in every thread follow the move. Helpers write and read whole files as raw bytes.
 */
#include "scratch_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace sorvelin::testing {

namespace fs = std::filesystem;

ScratchWorkingDir::ScratchWorkingDir() {
  std::error_code failure;
  previous_ = fs::current_path(failure).string();
  std::string pattern = (fs::temp_directory_path(failure) / "sorvelin-test-XXXXXX").string();
  // mkdtemp() fills in the X's in place; on failure path_ stays empty, so the destructor deletes
  // nothing.
  if (!::mkdtemp(pattern.data())) {
    error_ = "cannot create a temporary directory from " + pattern;
    return;
  }
  path_ = pattern;
  if (::chdir(path_.c_str()) != 0) error_ = "cannot enter " + path_;
}

ScratchWorkingDir::~ScratchWorkingDir() {
  std::error_code ignored;
  if (!previous_.empty()) fs::current_path(previous_, ignored);
  if (!path_.empty()) removeTree(path_);
}

void removeTree(const std::string& path) {
  std::error_code ignored;
  // Tests may leave entries without permissions behind; give them back first.
  for (const auto& entry : fs::recursive_directory_iterator(
           path, fs::directory_options::skip_permission_denied, ignored)) {
    // Setting permissions follows symlinks, so a link could otherwise change a file outside the
    // tree.
    if (!entry.is_symlink(ignored))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path, ignored);
}

bool writeFileBytes(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still turns the result false.
  out.close();
  return bool(out);
}

std::optional<std::string> readFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace sorvelin::testing
