#include "row_text.h"

#include <QLocale>
#include <QTextDocument>

namespace sorvelin {
namespace {

constexpr QChar kEllipsis(0x2026);

bool isCut(std::string_view bytes) { return bytes.size() > kShownRowBytes; }

}  // namespace

QString shownRowText(std::string_view bytes, const CodePage& page) {
  if (!isCut(bytes)) return page.decode(bytes);
  QString text = page.decodePrefix(bytes, kShownRowBytes);
  text += kEllipsis;
  return text;
}

QString rowToolTip(std::string_view bytes, const CodePage& page) {
  QString text = shownRowText(bytes, page);
  if (isCut(bytes)) {
    // In English, as every text of the window is, so that the figure reads the same anywhere.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    text += QStringLiteral(" (%1 bytes)").arg(english.toString(qulonglong(bytes.size())));
  }
  // A tool tip is shown as rich text when Qt::mightBeRichText() takes it for markup. Such a
  // tip is made rich text whose characters are all escaped, so it shows exactly the row's
  // characters, pre-wrap keeping blanks and line breaks; every other tip stays plain text,
  // laid out as plain text is.
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
         QStringLiteral("</p>");
}

}  // namespace sorvelin
