#pragma once

#include <cstdint>
#include <string_view>

#include "message_texts.h"

namespace sorvelin {

// Modal message boxes with one OK button. Each call returns when the user has dismissed the
// box. Texts are bytes in the system's code page.
class MessageBox {
 public:
  virtual ~MessageBox() = default;

  // Information icon and the given title.
  virtual void information(std::string_view text, std::string_view title) = 0;
  // As information(), with `details` (UTF-8, one item a line) behind a button that shows them,
  // where the box has one; a box without shows information() alone.
  virtual void informationWithDetails(std::string_view text, std::string_view title,
                                      std::string_view details) {
    (void)details;
    information(text, title);
  }
  // No icon; the box bears the program's application title.
  virtual void plain(std::string_view text) = 0;
  // As plain(), about line `lineNumber` (from 1) of the catalogue file `fileName`; a box may
  // leave the place unsaid.
  virtual void plainAboutLine(std::string_view fileName, std::uint64_t lineNumber,
                              std::string_view text) {
    (void)fileName;
    (void)lineNumber;
    plain(text);
  }
  // Warning icon and the application title: a problem the operation went on after.
  virtual void warning(std::string_view text) = 0;
  // Error icon and the application title: a problem that ended the operation.
  virtual void error(std::string_view text) = 0;
  // How this box shows the file name `fileName` inside a text: by default between double
  // quotes.
  virtual QuotedName quotedName(std::string_view fileName) const { return doubleQuoted(fileName); }
};

}  // namespace sorvelin
