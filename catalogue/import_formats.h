#pragma once

#include <span>
#include <string_view>

#include "import_format.h"

namespace sorvelin {

// One import format as the program offers it: the one place a format is named, from which the
// command line, the window's button and the tests take it.
struct ImportFormatEntry {
  std::string_view optionName;     // the command line's option, without its dashes: "cdcat"
  std::string_view name;           // the cataloguing program's name: "CdCat"
  std::string_view buttonCaption;  // the window's button that converts into it
  const ImportFormat& format;

  // Bare name of the import file the format writes.
  std::string_view fileName() const { return format.fileName(); }
};

// Every import format, in the order the command line lists them.
std::span<const ImportFormatEntry> importFormats();

// The format whose option is `optionName`; null when there is none.
const ImportFormatEntry* findImportFormat(std::string_view optionName);

}  // namespace sorvelin
