#pragma once

#include <filesystem>
#include <string>

namespace sorvelin::testing {

// Makes `path` the working directory while the object lives.
class EnteredDir {
 public:
  explicit EnteredDir(const std::string& path) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  EnteredDir(const EnteredDir&) = delete;
  EnteredDir& operator=(const EnteredDir&) = delete;
  ~EnteredDir() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

}  // namespace sorvelin::testing
