#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "code_page.h"
#include "message_box.h"
#include "unconverted_lines.h"

namespace sorvelin {

// The details of a conversion's Log box: the first kShownLines lines told, each as
// "NAME:LINE: REASON: TEXT" with TEXT, decoded from the catalogues' code page, cut at
// kShownCharacters characters ("…" after a cut one), and the name and the text with their
// control characters as visible symbols; then, when more were told, one line that says how many
// more and the command `listCommand` that lists them all. Holds only what it shows, however
// many lines are told.
class LogDetails : public UnconvertedLines {
 public:
  static constexpr qsizetype kShownLines = 1000;
  static constexpr qsizetype kShownCharacters = 200;

  LogDetails(CodePage page, std::string listCommand)
      : page_(std::move(page)), listCommand_(std::move(listCommand)) {}

  void add(std::string_view fileName, std::uint64_t lineNumber, LineOutcome outcome,
           std::string_view text) override;

  // The details, a line each; empty when no line was told.
  QString text() const;

 private:
  CodePage page_;
  std::string listCommand_;
  QStringList lines_;
  std::uint64_t more_ = 0;  // lines told after the shown ones
};

// The command that lists every line a conversion into the format of the option `optionName`
// ("cdcat") leaves in the folder `folder` (bytes, as the file system names it).
std::string listUnconvertedCommand(std::string_view optionName, std::string_view folder);

// `boxes`, with the result box of a conversion (titled kResultTitle) showing the text of
// `details` behind its details button when there is any.
class DetailedLogBox : public MessageBox {
 public:
  DetailedLogBox(MessageBox& boxes, const LogDetails& details) : boxes_(boxes), details_(details) {}

  void information(std::string_view text, std::string_view title) override;
  void informationWithDetails(std::string_view text, std::string_view title,
                              std::string_view details) override {
    boxes_.informationWithDetails(text, title, details);
  }
  void plain(std::string_view text) override { boxes_.plain(text); }
  void plainAboutLine(std::string_view fileName, std::uint64_t lineNumber,
                      std::string_view text) override {
    boxes_.plainAboutLine(fileName, lineNumber, text);
  }
  void warning(std::string_view text) override { boxes_.warning(text); }
  void error(std::string_view text) override { boxes_.error(text); }
  QuotedName quotedName(std::string_view fileName) const override {
    return boxes_.quotedName(fileName);
  }

 private:
  MessageBox& boxes_;
  const LogDetails& details_;
};

}  // namespace sorvelin
