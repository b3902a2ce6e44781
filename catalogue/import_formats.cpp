/*
 * Holds one constant object of each format in a static table, which is handed out whole or
 * searched by option name.
 */
#include "import_formats.h"

#include "cdcat_format.h"
#include "disclib_format.h"

namespace sorvelin {
namespace {

const CdCatFormat kCdCat;
const DisclibFormat kDisclib;

const ImportFormatEntry kFormats[] = {
    {"cdcat", "CdCat", "Convert to CdCat Importfile", kCdCat},
    {"disclib", "Disclib", "Convert to Disclib Importfile", kDisclib},
};

}  // namespace

std::span<const ImportFormatEntry> importFormats() { return kFormats; }

// Matches exactly, so "CDCAT" gives null; the pointer leads into the static table and is never the
// caller's to free.
const ImportFormatEntry* findImportFormat(std::string_view optionName) {
  for (const ImportFormatEntry& entry : kFormats)
    if (entry.optionName == optionName) return &entry;
  return nullptr;
}

}  // namespace sorvelin
