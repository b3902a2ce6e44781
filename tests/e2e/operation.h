#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_reader.h"
#include "fakes.h"
#include "import_file.h"
#include "result_message.h"

namespace sorvelin::testing {

// An operation a user starts from the window, run on real files in the working directory with
// fakes in place of the window: a conversion into a format of the program's table of import
// formats, or the search.
struct Operation {
  std::string_view option;  // its command line option without the dashes: "cdcat", "search"

  static const Operation kCdCat;
  static const Operation kDisclib;
  static const Operation kSearch;

  friend bool operator==(Operation, Operation) = default;
};
inline constexpr Operation Operation::kCdCat{"cdcat"};
inline constexpr Operation Operation::kDisclib{"disclib"};
inline constexpr Operation Operation::kSearch{"search"};

// Every operation: a conversion for each row of the table of import formats, in its order, then
// the search.
std::vector<Operation> allOperations();

// What an operation left for the user to see.
struct Outcome {
  std::vector<Message> messages;     // in the order shown
  std::vector<std::string> results;  // lines a search listed
  int selectedAfter = -2;            // selection the walk left in the catalogue list
};

// Runs `operation` over the catalogue list `names`; a search looks for `searchText`. Lines are
// held up to `maxLineBytes`, as on a machine with that much memory to spare.
Outcome runOperation(Operation operation, std::vector<std::string> names,
                     const std::string& searchText = "",
                     std::size_t maxLineBytes = machineMaxLineBytes());
// As above, for a conversion whose new import file is written as `temporary` says.
Outcome runOperation(Operation operation, std::vector<std::string> names, TemporaryFile temporary);

std::string operationName(Operation operation);
// Name of the import file the operation writes; empty for the search.
std::string importFileName(Operation operation);

}  // namespace sorvelin::testing
