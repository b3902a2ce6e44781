#include "temporary_name.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "folder_of.h"

namespace sorvelin {
namespace {

constexpr std::string_view kCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 6;
// After the import file's name: no user names a file so.
constexpr std::string_view kMark = ".sorvelin-";

}  // namespace

std::string temporaryNameOf(std::string_view name) {
  unsigned char bytes[kSuffixLength];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != sizeof bytes) {
    // Without random bytes the tries still differ, by time, process and count.
    static std::uint64_t count = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mixed =
        (static_cast<std::uint64_t>(now.tv_nsec) ^ (++count << 32)) * 0x9E3779B97F4A7C15u ^
        static_cast<std::uint64_t>(::getpid());
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(mixed);
      mixed >>= 8;
    }
  }
  // The dot goes before the file's own name, not before the folders of a path.
  const std::string_view base = baseNameOf(name);
  std::string temporary;
  temporary.reserve(1 + name.size() + kMark.size() + kSuffixLength);
  temporary.append(name.substr(0, name.size() - base.size()));
  temporary += '.';
  temporary.append(base);
  temporary.append(kMark);
  for (const unsigned char byte : bytes) temporary += kCharacters[byte % kCharacters.size()];
  return temporary;
}

bool isTemporaryNameOf(std::string_view entry, std::string_view name) {
  if (entry.size() != 1 + name.size() + kMark.size() + kSuffixLength || entry.front() != '.' ||
      entry.substr(1, name.size()) != name || entry.substr(1 + name.size(), kMark.size()) != kMark)
    return false;
  const std::string_view suffix = entry.substr(1 + name.size() + kMark.size());
  return std::all_of(suffix.begin(), suffix.end(),
                     [](char c) { return kCharacters.find(c) != std::string_view::npos; });
}

}  // namespace sorvelin
