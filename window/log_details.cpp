#include "log_details.h"

#include "diagnostic.h"
#include "message_texts.h"
#include "quoted_name.h"

namespace sorvelin {
namespace {

constexpr char16_t kEllipsis = 0x2026;

// `text` with each character that does not show made visible, as withVisibleControls() shows
// them in a name. Each one it changes, and what it puts there, is a single UTF-16 unit.
QString withVisibleControls(QString text) {
  for (QChar& c : text) c = QChar(char16_t(visibleCharacter(c.unicode())));
  return text;
}

// The first LogDetails::kShownCharacters characters of the line `bytes`, decoded from `page`,
// with "…" after them when the line holds more.
QString shownLineText(std::string_view bytes, const CodePage& page) {
  constexpr qsizetype kShown = LogDetails::kShownCharacters;
  // No character takes more than four bytes: this many hold the characters shown and one more.
  constexpr std::size_t kDecoded = 4 * (kShown + 1);
  QString text = page.decodePrefix(bytes, kDecoded);
  bool cut = bytes.size() > kDecoded;
  // Characters, a surrogate pair as one.
  qsizetype characters = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (characters == kShown) {
      text.truncate(i);
      cut = true;
      break;
    }
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    ++characters;
  }
  text = withVisibleControls(std::move(text));
  if (cut) text += QChar(kEllipsis);
  return text;
}

}  // namespace

void LogDetails::add(std::string_view fileName, std::uint64_t lineNumber, LineOutcome outcome,
                     std::string_view text) {
  if (lines_.size() == kShownLines) {
    ++more_;
    return;
  }
  const std::string_view reason = outcomeReasonText(outcome);
  lines_.append(QString::fromUtf8(sorvelin::withVisibleControls(fileName)) + QLatin1Char(':') +
                QString::number(lineNumber) + QStringLiteral(": ") +
                QString::fromLatin1(reason.data(), qsizetype(reason.size())) +
                QStringLiteral(": ") + shownLineText(text, page_));
}

QString LogDetails::text() const {
  if (lines_.isEmpty()) return {};
  QString all = lines_.join(QLatin1Char('\n'));
  if (more_ != 0) {
    all += QStringLiteral("\n… and %1 more %2; all of them are listed by: %3")
               .arg(QString::number(more_),
                    more_ == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                    QString::fromLocal8Bit(listCommand_.data(), qsizetype(listCommand_.size())));
  }
  return all;
}

std::string listUnconvertedCommand(std::string_view optionName, std::string_view folder) {
  std::string command(kProgramName);
  command += " --";
  command += optionName;
  command += " --list-unconverted ";
  command += shellQuoted(folder);
  return command;
}

void DetailedLogBox::information(std::string_view text, std::string_view title) {
  const QString details = title == kResultTitle ? details_.text() : QString();
  if (details.isEmpty()) return boxes_.information(text, title);
  const QByteArray bytes = details.toUtf8();
  boxes_.informationWithDetails(text, title,
                                std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

}  // namespace sorvelin
