#include "qt_message_box.h"

#include <QCheckBox>
#include <QEventLoop>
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

void QtMessageBox::informationWithDetails(std::string_view text, std::string_view title,
                                          std::string_view details) {
  show(QMessageBox::Information, text, title, details);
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

bool QtMessageBox::plainAboutLineOfferingNoMore(std::string_view, std::uint64_t,
                                                std::string_view text) {
  QMessageBox box(QMessageBox::NoIcon, decode(settings::kApplicationTitle), decode(text),
                  QMessageBox::Ok, parent_);
  box.setTextFormat(Qt::PlainText);
  auto* noMore = new QCheckBox(QString::fromLatin1(kNoMoreText), &box);
  box.setCheckBox(noMore);
  exec(box);
  return noMore->isChecked();
}

void QtMessageBox::exec(QMessageBox& box) const {
  if (modality_ == Modality::kModal) {
    box.exec();
    return;
  }
  // A box over a window that stays open to input: the window manager's close of the window
  // reaches it, which a modal box would hold back.
  QEventLoop loop;
  QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
  box.setWindowModality(Qt::NonModal);
  box.show();
  loop.exec(QEventLoop::DialogExec);
}

void QtMessageBox::show(QMessageBox::Icon icon, std::string_view text, std::string_view title,
                        std::string_view details) {
  QMessageBox box(icon, decode(title), decode(text), QMessageBox::Ok, parent_);
  // Catalogue lines and file names may hold "<"; never read them as markup.
  box.setTextFormat(Qt::PlainText);
  // Qt shows details as plain text.
  if (!details.empty())
    box.setDetailedText(QString::fromUtf8(details.data(), qsizetype(details.size())));
  exec(box);
}

}  // namespace sorvelin
