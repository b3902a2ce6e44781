#include "qt_message_box.h"

#include <QString>

#include "app_settings.h"
#include "quoted_name.h"

namespace sorvelin {
namespace {

QString decode(std::string_view bytes) {
  return QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size()));
}

}  // namespace

void QtMessageBox::information(std::string_view text, std::string_view title) {
  show(QMessageBox::Information, text, title);
}

void QtMessageBox::plain(std::string_view text) {
  show(QMessageBox::NoIcon, text, settings::kApplicationTitle);
}

void QtMessageBox::warning(std::string_view text) {
  show(QMessageBox::Warning, text, settings::kApplicationTitle);
}

void QtMessageBox::error(std::string_view text) {
  show(QMessageBox::Critical, text, settings::kApplicationTitle);
}

QuotedName QtMessageBox::quotedName(std::string_view fileName) const {
  return doubleQuoted(withVisibleControls(fileName));
}

void QtMessageBox::show(QMessageBox::Icon icon, std::string_view text, std::string_view title) {
  QMessageBox box(icon, decode(title), decode(text), QMessageBox::Ok, parent_);
  // Catalogue lines and file names may hold "<"; never read them as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace sorvelin
