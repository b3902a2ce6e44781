#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvelin {

// Title of the message that ends a conversion.
inline constexpr std::string_view kResultTitle = "Log";
// Shown for a Disclib line whose drive letter has no bar before it.
inline constexpr std::string_view kBarCheckFailedText = "Komischer Fehler";

// A file name as a message shows it, quotes included (see MessageBox::quotedName).
struct QuotedName {
  std::string text;
};
// "<name>": how a message shows a file name unless its box shows names otherwise.
QuotedName doubleQuoted(std::string_view name);

// " <count> Entry not converted".
std::string conversionResultText(std::uint64_t unconverted);
// An errnum of the program's own beside the system's errno values: a catalogue file that is a
// symbolic link whose owner is neither the user running the program nor the owner of the file it
// leads to, and which is not followed, as the kernel's fs.protected_symlinks would not.
inline constexpr int kLinkNotFollowed = -1;

// Cannot read catalogue file <name>: <reason>, the reason of `errnum` (an errno, or
// kLinkNotFollowed).
std::string cannotReadCatalogueText(const QuotedName& name, int errnum);
// Cannot read catalogue file <name> after line <linesRead>: <reason>, the place left out when
// no line was read.
std::string cannotReadCatalogueText(const QuotedName& name, std::uint64_t linesRead,
                                    std::string_view reason);
// The reason for a line that outgrew the limit: "Line longer than <maxBytes> bytes".
std::string lineTooLongText(std::uint64_t maxBytes);
// Cannot write import file "<name>": <reason>
std::string cannotWriteImportText(std::string_view name, int errnum);
std::string cannotWriteImportText(std::string_view name, std::string_view reason);
// The reason an import file that could only be overwritten in place is not: the file has other
// names, whose file would change too.
inline constexpr std::string_view kOtherHardLinksText =
    "the file has other hard links, and writing it in place would change them too";
// Cannot write to the temporary folder <folder>: <reason>, for a failure while an import file
// to be written in place is put together there.
std::string cannotWriteTemporaryFolderText(const QuotedName& folder, int errnum);
// Cannot write import file "<name>": <reason> (the file may be incomplete), for a failure while
// the earlier file was being overwritten in place.
std::string cannotFinishImportText(std::string_view name, int errnum);
// The reason a catalogue file that is also where the search results go is not read.
inline constexpr std::string_view kInputIsOutputText = "input file is also the output";
// Cannot read folder <name>: <reason>, for a folder whose catalogue files cannot be listed.
std::string cannotReadFolderText(const QuotedName& name, int errnum);

}  // namespace sorvelin
